// Runs a program in a directory with a time limit and captures what it writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Orvanel {

struct ChildRequest {
    std::vector<std::string> argv;  // argv[0] is the program path (not searched in PATH)
    std::string directory;          // working directory of the child; empty: inherit
    double timeoutSeconds = 60;
    size_t maxOutputBytes = 16u << 20;  // per stream
    // "NAME=VALUE" entries the child gets on top of the driver's environment
    // (an entry replaces the variable of that name).
    std::vector<std::string> environment;
};

struct ChildResult {
    enum class End {
        Exited,       // code: exit status
        Signalled,    // code: signal number
        TimedOut,     // killed at the time limit
        OutputLimit,  // killed for writing more than maxOutputBytes
        StartFailed,  // startError says why
    };
    End end = End::StartFailed;
    int code = 0;
    std::string out;
    std::string err;
    std::string startError;
};

// The child gets stdin from /dev/null, default signal dispositions and its own
// process group, which is killed on a time-out, on too much output and after
// the child ends (so no stray grandchild outlives the test). Always reaps.
ChildResult runChild(const ChildRequest &request);

// "exit code N", "terminated by signal N (NAME)", "timed out after S s", ...
std::string describeEnd(const ChildResult &result, const ChildRequest &request);

} // namespace Orvanel
