/*
 * Gives a run its own copy of the script's directory for as long as the object lives. The
 * constructor makes a scratch root, copies the directory below it and may append a line; the first
 * step that fails sets error_ and ends the work.
 */
#include "tests/scripts/driver/ScriptVariant.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Orvanel {

namespace fs = std::filesystem;

ScriptVariant::ScriptVariant(const std::string &directory, const std::string &fileName, const std::string &line) {
    std::string pattern = (fs::temp_directory_path() / "orvanel-script-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "cannot make a scratch directory";
        return;
    }
    // Set only now, so the destructor removes nothing when mkdtemp failed, but does clear away a
    // half-finished copy.
    root_ = pattern;
    std::error_code failure;
    fs::path source = fs::absolute(directory, failure).lexically_normal();
    std::string name = source.filename().string();
    // "." becomes an absolute path ending in "/", whose filename is empty; the parent path then
    // yields the name.
    if (name.empty())
        name = source.parent_path().filename().string();
    copy_ = (fs::path(root_) / (name.empty() ? "scripts" : name)).string();
    // Links are copied as links: nothing outside the directory is followed.
    fs::copy(source, copy_, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failure);
    if (failure) {
        error_ = "cannot copy " + source.string() + ": " + failure.message();
        return;
    }
    if (line.empty())
        return;
    std::ofstream out(fs::path(copy_) / fileName, std::ios::binary | std::ios::app);
    out << "\n" << line << "\n";
    if (!out)
        error_ = "cannot append to the copy of " + fileName;
}

ScriptVariant::~ScriptVariant() {
    if (root_.empty())
        return;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

} // namespace Orvanel
