#pragma once
// A scratch directory of script files for tests that load or run whole
// scripts; removed with everything in it when the object goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <ftw.h>
#include <unistd.h>

namespace ScriptFilesTest {

class ScriptFiles {
public:
    ScriptFiles() {
        char pattern[] = "/tmp/orvanel-scripts-XXXXXX";
        const char *made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        if (made) dir = made;
    }
    ~ScriptFiles() {
        if (!dir.empty())
            nftw(dir.c_str(), [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16,
                 FTW_DEPTH | FTW_PHYS);
    }
    ScriptFiles(const ScriptFiles &) = delete;
    ScriptFiles &operator=(const ScriptFiles &) = delete;

    // Writes the bytes as they are (NULs included) and answers the full path.
    std::string write(const std::string &name, const std::string &bytes) {
        std::string path = this->path(name);
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << path;
        return path;
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }

    std::string dir;
};

}  // namespace ScriptFilesTest
