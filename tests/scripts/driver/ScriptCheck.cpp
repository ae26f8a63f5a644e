/*
 * Compares a finished run with what its script expects and words each mismatch for the reader.
 * checkRun first rules out runs that were killed or never started, then checks stdout, stderr and
 * the exit code independently, so one run can give up to three failures. Stdout has to match line
 * by line, while stderr only has to contain the expected lines in order.
 */
#include "tests/scripts/driver/ScriptCheck.h"

#include "tests/scripts/driver/Text.h"

namespace Orvanel {

namespace {

const char *const endOfStdout = "<end of stdout>";
const char *const endOfStderr = "<end of stderr>";

// The suffix matters when the texts are equal and the missing newline is the only difference.
std::string shownLine(const TextLine &line) {
    std::string shown = quoted(line.text);
    if (!line.terminated)
        shown += " (no newline at the end)";
    return shown;
}

void checkStdout(const ScriptExpectations &e, const std::string &out, std::vector<ScriptFailure> &failures) {
    std::vector<TextLine> actual = splitLines(out);
    const std::vector<ExpectedLine> &expected = e.stdoutLines;
    for (size_t i = 0; i < expected.size() || i < actual.size(); i++) {
        std::string number = std::to_string(i + 1);
        if (i >= actual.size()) {
            failures.push_back({expected[i].line, "stdout line " + number + " is missing",
                                quoted(expected[i].text), endOfStdout});
            return;
        }
        if (i >= expected.size()) {
            if (expected.empty())
                failures.push_back({0, "stdout should be empty", endOfStdout, shownLine(actual[i])});
            else
                failures.push_back({expected.back().line, "unexpected stdout line " + number + " after the last expected one",
                                    endOfStdout, shownLine(actual[i])});
            return;
        }
        // An expected line includes its newline, so a last "ok" without one fails.
        if (actual[i].text != expected[i].text || !actual[i].terminated) {
            failures.push_back({expected[i].line, "stdout line " + number + " differs", quoted(expected[i].text),
                                shownLine(actual[i])});
            return;
        }
    }
}

void checkStderr(const ScriptExpectations &e, const std::string &err, std::vector<ScriptFailure> &failures) {
    std::vector<TextLine> actual = splitLines(err);
    if (e.stderrLines.empty()) {
        if (!actual.empty())
            failures.push_back({0, "stderr should be empty", endOfStderr, shownLine(actual[0])});
        return;
    }
    size_t next = 0;
    for (const ExpectedLine &expected : e.stderrLines) {
        size_t found = next;
        while (found < actual.size() && actual[found].text != expected.text)
            found++;
        if (found == actual.size()) {
            std::string shown = next < actual.size() ? shownLine(actual[next]) : endOfStderr;
            failures.push_back({expected.line, "expected stderr line not found (searched from stderr line " +
                                                   std::to_string(next + 1) + ")",
                                quoted(expected.text), shown});
            return;
        }
        // Moving past the match means that a line expected twice must also appear twice.
        next = found + 1;
    }
}

} // namespace

std::vector<ScriptFailure> checkRun(const ScriptExpectations &expectations, const ChildResult &result,
                                    const ChildRequest &request) {
    std::vector<ScriptFailure> failures;
    std::string expectedExit = "exit code " + std::to_string(expectations.exitCode);
    if (result.end != ChildResult::End::Exited && result.end != ChildResult::End::Signalled) {
        // Output cut short by a kill, or never produced: comparing it says nothing.
        failures.push_back({0, "the interpreter did not finish", expectedExit, describeEnd(result, request)});
        return failures;
    }
    checkStdout(expectations, result.out, failures);
    checkStderr(expectations, result.err, failures);
    // The end is tested as well, since code holds a signal number after a signal: signal 9 must
    // not pass for exit code 9.
    if (result.end != ChildResult::End::Exited || result.code != expectations.exitCode)
        failures.push_back({expectations.exitLine, "exit code differs", expectedExit, describeEnd(result, request)});
    return failures;
}

std::string formatFailure(const std::string &scriptPath, const ScriptFailure &failure) {
    std::string text = scriptPath;
    if (failure.line > 0)
        text += ":" + std::to_string(failure.line);
    text += ": " + failure.what + "\n";
    text += "  expected: " + failure.expected + "\n";
    text += "  actual:   " + failure.actual + "\n";
    return text;
}

} // namespace Orvanel
