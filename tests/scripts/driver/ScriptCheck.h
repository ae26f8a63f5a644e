// Judges what an interpreter run produced against a script's expectations.
#pragma once

#include <string>
#include <vector>

#include "tests/scripts/driver/ChildProcess.h"
#include "tests/scripts/driver/ScriptExpectations.h"

namespace Orvanel {

// One broken expectation. line 0: the script has no line to point at (an
// implicit expectation: empty output, exit code 0, the run itself).
struct ScriptFailure {
    int line;
    std::string what;
    std::string expected;
    std::string actual;
};

// stdout must equal the expected lines, each plus "\n"; the expected stderr
// lines must each match a whole stderr line, in order (other stderr lines
// may stand between them); with none, stderr must be empty. The exit code
// must match. Reports at most one failure per stream, the first one.
std::vector<ScriptFailure> checkRun(const ScriptExpectations &expectations, const ChildResult &result,
                                    const ChildRequest &request);

// "PATH:LINE: what\n  expected: ...\n  actual:   ...\n"
std::string formatFailure(const std::string &scriptPath, const ScriptFailure &failure);

} // namespace Orvanel
