/*
 * Makes a uniquely named temporary directory, fills it with script files and deletes it on
 * destruction. Failures are kept as text in error_, so the caller has to check ok() after
 * construction before writing anything.
 */
#include "tests/scripts/driver/RunDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Orvanel {

namespace fs = std::filesystem;

RunDirectory::RunDirectory() {
    std::error_code failure;
    std::string pattern = (fs::temp_directory_path(failure) / "orvanel-run-XXXXXX").string();
    // mkdtemp replaces the X characters inside pattern itself, so afterwards pattern holds the
    // real name.
    if (failure || mkdtemp(pattern.data()) == nullptr) {
        error_ = "cannot make a temporary directory";
        return;
    }
    // Set only on success: an empty path_ tells the destructor that there is nothing to remove.
    path_ = pattern;
}

RunDirectory::~RunDirectory() {
    if (path_.empty())
        return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

bool RunDirectory::writeFiles(const std::vector<ScriptFile> &files) {
    for (const ScriptFile &file : files) {
        const fs::path target = fs::path(path_) / file.name;
        std::error_code failure;
        fs::create_directories(target.parent_path(), failure);
        std::ofstream out(target, std::ios::binary | std::ios::app);
        out << file.text << "\n";
        if (failure || !out) {
            error_ = "cannot write " + file.name + " (line " + std::to_string(file.line) + ")";
            return false;
        }
    }
    return true;
}

bool RunDirectory::copyScript(const std::string &scriptPath, const std::string &fileName) {
    std::error_code failure;
    // Without overwrite_existing, a file of that name left by writeFiles would make the copy fail.
    fs::copy_file(scriptPath, fs::path(path_) / fileName, fs::copy_options::overwrite_existing, failure);
    if (failure) {
        error_ = "cannot copy " + scriptPath + ": " + failure.message();
        return false;
    }
    return true;
}

} // namespace Orvanel
