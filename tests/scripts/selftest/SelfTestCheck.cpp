// Runs the script driver on one fixture and checks the driver's verdict.
// Usage: orvanel_script_selftest DRIVER STAND_IN FIXTURE
// The fixture states what the driver must do, in lines of its own:
//   //! driver exit: N              the driver's exit status (required)
//   //! driver says: LINE           a whole line of the driver's output, in order
//   //! driver never says: TEXT     text that must not appear in the output
//   //! driver options: ...         options put before the interpreter
//   //! driver interpreter: PATH    run PATH instead of the stand-in
// "{script}" in a LINE stands for the fixture path given to the driver.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scripts/driver/ChildProcess.h"
#include "tests/scripts/driver/Text.h"

using namespace Orvanel;

namespace {

struct Verdict {
    int exitStatus = -1;
    std::vector<std::string> says;
    std::vector<std::string> neverSays;
    std::vector<std::string> options;
    std::string interpreter;
};

bool field(std::string_view line, std::string_view name, std::string &value) {
    std::string prefix = "//! driver " + std::string(name) + ":";
    if (line.substr(0, prefix.size()) != prefix)
        return false;
    line.remove_prefix(prefix.size());
    if (!line.empty() && line[0] == ' ')
        line.remove_prefix(1);
    value = std::string(line);
    return true;
}

std::string replaceAll(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

int fail(const std::string &why, const std::string &output) {
    std::printf("self-test failed: %s\n--- driver output ---\n%s", why.c_str(), output.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc != 4) {
        std::fputs("usage: orvanel_script_selftest DRIVER STAND_IN FIXTURE\n", stderr);
        return 2;
    }
    std::string fixture = argv[3];
    std::ifstream in(fixture, std::ios::binary);
    if (!in) {
        std::printf("cannot read %s\n", fixture.c_str());
        return 2;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();

    Verdict verdict;
    verdict.interpreter = argv[2];
    for (TextLine line : splitLines(text)) {
        std::string value;
        if (field(line.text, "exit", value))
            verdict.exitStatus = std::atoi(value.c_str());
        else if (field(line.text, "says", value))
            verdict.says.push_back(replaceAll(value, "{script}", fixture));
        else if (field(line.text, "never says", value))
            verdict.neverSays.push_back(value);
        else if (field(line.text, "options", value))
            verdict.options = splitBlanks(value);
        else if (field(line.text, "interpreter", value))
            verdict.interpreter = value;
    }
    if (verdict.exitStatus < 0 || verdict.says.empty()) {
        std::printf("%s: a fixture needs '//! driver exit:' and at least one '//! driver says:'\n", fixture.c_str());
        return 2;
    }

    ChildRequest request;
    request.argv.push_back(argv[1]);
    request.argv.insert(request.argv.end(), verdict.options.begin(), verdict.options.end());
    request.argv.push_back(verdict.interpreter);
    request.argv.push_back(fixture);
    request.timeoutSeconds = 60;
    ChildResult result = runChild(request);
    std::string output = result.out + result.err;
    if (result.end != ChildResult::End::Exited || result.code != verdict.exitStatus)
        return fail("driver ended with " + describeEnd(result, request) + ", expected exit code " +
                        std::to_string(verdict.exitStatus),
                    output);
    std::vector<TextLine> lines = splitLines(output);
    size_t next = 0;
    for (const std::string &expected : verdict.says) {
        while (next < lines.size() && lines[next].text != expected)
            next++;
        if (next == lines.size())
            return fail("missing line (in this order): " + quoted(expected), output);
        next++;
    }
    for (const std::string &banned : verdict.neverSays) {
        if (output.find(banned) != std::string::npos)
            return fail("unwanted text: " + quoted(banned), output);
    }
    std::printf("%s: the driver behaved as expected\n", fixture.c_str());
    return 0;
}
