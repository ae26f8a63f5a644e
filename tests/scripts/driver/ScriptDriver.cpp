// Runs one test script through the interpreter and checks the expectations
// written in its comments. Usage:
//   orvanel_script_driver [--timeout SECONDS] [--max-output BYTES] [--also-run-with LINE] INTERPRETER SCRIPT
// Every run works in a scratch copy of the script's directory; with
// --also-run-with, the script runs a second time with LINE appended to its
// copy and must pass both runs. Each run gets a fresh
// empty directory of its own, named in TEST_TMPDIR and removed afterwards.
// Exit status: 0 passed, 1 failed, 2 the script or the command line is malformed.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/scripts/driver/ChildProcess.h"
#include "tests/scripts/driver/PortLock.h"
#include "tests/scripts/driver/RunDirectory.h"
#include "tests/scripts/driver/ScriptCheck.h"
#include "tests/scripts/driver/ScriptExpectations.h"
#include "tests/scripts/driver/ScriptVariant.h"

using namespace Orvanel;

namespace {

constexpr int Passed = 0;
constexpr int Failed = 1;
constexpr int Malformed = 2;

// Enough of a long output to see what went wrong without flooding the log.
constexpr size_t dumpLimit = 8192;

int usage(const char *message) {
    std::fprintf(stderr, "script driver: %s\nusage: orvanel_script_driver [--timeout SECONDS] "
                         "[--max-output BYTES] [--also-run-with LINE] INTERPRETER SCRIPT\n", message);
    return Malformed;
}

bool readFile(const std::string &path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

std::string absolutePath(const std::string &path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) == nullptr)
        return path;
    return std::string(cwd) + "/" + path;
}

void dump(const char *name, const std::string &text) {
    if (text.empty())
        return;
    std::printf("--- %s (%zu bytes) ---\n", name, text.size());
    std::fwrite(text.data(), 1, text.size() < dumpLimit ? text.size() : dumpLimit, stdout);
    if (text.size() > dumpLimit)
        std::printf("\n--- (cut after %zu bytes) ---", dumpLimit);
    if (text.back() != '\n' || text.size() > dumpLimit)
        std::printf("\n");
}

// Runs the request and reports what broke; true when the run passed.
bool runAndReport(const std::string &scriptPath, const ScriptExpectations &expectations,
                  const ChildRequest &request, const std::string &label) {
    ChildResult result = runChild(request);
    std::vector<ScriptFailure> failures = checkRun(expectations, result, request);
    if (failures.empty())
        return true;
    if (!label.empty())
        std::printf("%s: failed in the run %s\n", scriptPath.c_str(), label.c_str());
    for (const ScriptFailure &failure : failures)
        std::fputs(formatFailure(scriptPath, failure).c_str(), stdout);
    std::string command;
    for (const std::string &arg : request.argv)
        command += (command.empty() ? "" : " ") + arg;
    std::printf("ran: %s (in %s)\n", command.c_str(), request.directory.c_str());
    dump("stdout", result.out);
    dump("stderr", result.err);
    return false;
}

// Runs once in a fresh temporary directory holding the script's files; with
// "// tempdir" the interpreter works there, on a copy of the script (same
// file name, so messages keep their names and lines).
bool runWithTemporaryDirectory(const std::string &scriptPath, const ScriptExpectations &expectations,
                               ChildRequest request, const std::string &label) {
    RunDirectory temporary;
    const std::string &fileName = request.argv[1];
    bool ready = temporary.ok() && temporary.writeFiles(expectations.files);
    if (ready && expectations.tempdir) {
        ready = temporary.copyScript(request.directory + "/" + fileName, fileName);
        request.directory = temporary.path();
    }
    if (!ready) {
        std::printf("%s: cannot prepare the run%s: %s\n", scriptPath.c_str(),
                    label.empty() ? "" : (" " + label).c_str(), temporary.error().c_str());
        return false;
    }
    request.environment.push_back("TEST_TMPDIR=" + temporary.path());
    return runAndReport(scriptPath, expectations, request, label);
}

// Runs the script in a scratch copy of its directory, with appendedLine
// (if any) added to the script's copy.
bool runOnCopy(const std::string &scriptPath, const ScriptExpectations &expectations, ChildRequest request,
               const std::string &appendedLine, const std::string &label) {
    ScriptVariant variant(request.directory, request.argv[1], appendedLine);
    if (!variant.ok()) {
        std::printf("%s: cannot prepare the run%s: %s\n", scriptPath.c_str(),
                    label.empty() ? "" : (" " + label).c_str(), variant.error().c_str());
        return false;
    }
    request.directory = variant.directory();
    return runWithTemporaryDirectory(scriptPath, expectations, request, label);
}

} // namespace

int main(int argc, char **argv) {
    // Report lines go to a pipe that the reader may close: fail, never die.
    std::signal(SIGPIPE, SIG_IGN);
    ChildRequest request;
    std::string appendedLine;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        char *end = nullptr;
        errno = 0;
        if (std::strcmp(argv[i], "--timeout") == 0) {
            request.timeoutSeconds = std::strtod(argv[i + 1], &end);
            if (*end != 0 || errno != 0 || !(request.timeoutSeconds > 0) || request.timeoutSeconds > 86400)
                return usage("--timeout wants seconds between 0 and 86400");
        } else if (std::strcmp(argv[i], "--max-output") == 0) {
            unsigned long long bytes = std::strtoull(argv[i + 1], &end, 10);
            if (*end != 0 || errno != 0 || argv[i + 1][0] == '-' || bytes == 0)
                return usage("--max-output wants a positive byte count");
            request.maxOutputBytes = static_cast<size_t>(bytes);
        } else if (std::strcmp(argv[i], "--also-run-with") == 0) {
            appendedLine = argv[i + 1];
            if (appendedLine.empty() || appendedLine.find('\n') != std::string::npos)
                return usage("--also-run-with wants one non-empty line");
        } else {
            return usage("unknown option");
        }
    }
    if (argc - i != 2)
        return usage("wants an interpreter and a script");
    std::string interpreter = absolutePath(argv[i]);
    std::string scriptPath = argv[i + 1];

    std::string script;
    if (!readFile(scriptPath, script)) {
        std::printf("%s: cannot read the script: %s\n", scriptPath.c_str(), std::strerror(errno));
        return Malformed;
    }
    ScriptExpectations expectations = parseExpectations(script);
    if (expectations.malformed()) {
        for (const ScriptProblem &problem : expectations.problems)
            std::printf("%s:%d: malformed script: %s\n", scriptPath.c_str(), problem.line, problem.message.c_str());
        return Malformed;
    }

    // The interpreter gets the bare file name and runs beside the script.
    size_t slash = scriptPath.rfind('/');
    request.directory = slash == std::string::npos ? "." : slash == 0 ? "/" : scriptPath.substr(0, slash);
    request.argv = {interpreter, slash == std::string::npos ? scriptPath : scriptPath.substr(slash + 1)};
    request.argv.insert(request.argv.end(), expectations.args.begin(), expectations.args.end());

    // Both runs work on copies of the script's directory: files the script
    // writes beside itself stay out of the source tree.
    PortLock ports(scriptPath);
    bool passed = runOnCopy(scriptPath, expectations, request, "", "");
    if (!appendedLine.empty())
        passed = runOnCopy(scriptPath, expectations, request, appendedLine,
                           "with \"" + appendedLine + "\" appended") &&
                 passed;
    if (!passed)
        return Failed;
    std::printf("%s: passed\n", scriptPath.c_str());
    return Passed;
}
