// A fresh empty directory for one run of a test script: made under the
// system's temporary directory, filled with the script's "// file:" texts,
// and removed with everything in it when the object goes, whatever became
// of the run (a time-out included).
#pragma once

#include <string>
#include <vector>

#include "tests/scripts/driver/ScriptExpectations.h"

namespace Orvanel {

class RunDirectory {
public:
    RunDirectory();
    ~RunDirectory();
    RunDirectory(const RunDirectory &) = delete;
    RunDirectory &operator=(const RunDirectory &) = delete;

    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    const std::string &path() const { return path_; }

    // Writes each file's text and a newline, in order: a repeated name
    // appends, a name with '/' gets its subdirectories.
    bool writeFiles(const std::vector<ScriptFile> &files);
    // Copies the script file here under the same file name.
    bool copyScript(const std::string &scriptPath, const std::string &fileName);

private:
    std::string path_;
    std::string error_;
};

} // namespace Orvanel
