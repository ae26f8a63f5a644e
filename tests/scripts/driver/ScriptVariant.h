// A variant of a test script: a copy of the script's whole directory in a
// scratch directory of the same name, with one line appended to the
// script's copy (or none: every run works on a copy, so what a script
// writes beside itself never lands in the source tree). The script keeps its file name, its line numbers and the
// files beside it, so the same expectations judge the variant's run.
#pragma once

#include <string>

namespace Orvanel {

class ScriptVariant {
public:
    // The line that runs a script with its code as compiled.
    static constexpr const char *NO_OPTIMIZE = "#pragma no_optimize";

    // Copies directory into a new scratch directory and, unless line is
    // empty, appends "\n" + line + "\n" to the copy of fileName. ok() tells whether it worked; error()
    // says why not.
    ScriptVariant(const std::string &directory, const std::string &fileName, const std::string &line);
    // Removes the scratch directory with everything in it.
    ~ScriptVariant();
    ScriptVariant(const ScriptVariant &) = delete;
    ScriptVariant &operator=(const ScriptVariant &) = delete;

    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    // The copy of the script's directory: the variant runs there.
    const std::string &directory() const { return copy_; }

private:
    std::string root_;  // the scratch directory, holding the copy
    std::string copy_;
    std::string error_;
};

} // namespace Orvanel
