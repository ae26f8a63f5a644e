// The expectations a test script carries in its comments:
//   // expect: TEXT         one stdout line, in file order
//   // expect error: TEXT   one whole stderr line, in order
//   // exit: N              the exit code, 0..255 (default 0)
//   // args: A B ...        arguments after the file name, split on blanks
//   // file: NAME=TEXT      TEXT and a newline go into NAME in the run's
//                           temporary directory before the run (a repeated
//                           NAME appends; '/' makes subdirectories)
//   // tempdir              the run happens in the temporary directory, on a
//                           copy of the script under its own name
// A directive may stand after code on the same line; its text runs to the end
// of the line (one blank after the colon is dropped, a "\r" at the end too).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Orvanel {

struct ExpectedLine {
    int line;  // 1-based line of the directive in the script
    std::string text;
};

// A fault in the directives themselves: the script cannot be judged.
struct ScriptProblem {
    int line;
    std::string message;
};

// One "// file:" line: NAME is relative, without "..".
struct ScriptFile {
    int line;
    std::string name;
    std::string text;
};

struct ScriptExpectations {
    std::vector<ExpectedLine> stdoutLines;
    std::vector<ExpectedLine> stderrLines;
    int exitCode = 0;
    int exitLine = 0;  // 0: no "// exit:" directive, exit code 0 expected
    std::vector<std::string> args;
    int argsLine = 0;
    std::vector<ScriptFile> files;
    bool tempdir = false;
    int tempdirLine = 0;
    std::vector<ScriptProblem> problems;

    bool malformed() const { return !problems.empty(); }
};

ScriptExpectations parseExpectations(std::string_view script);

} // namespace Orvanel
