#pragma once
// A fixture with a fresh folder under /tmp for each test, removed after it
// (made writable first, so a test may take its write bits away), and the
// small helpers the file tests read and write through. The folder's path is
// resolved, so it compares equal to what the system reports for it.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace OrvanelTest {

class ScratchFolderTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvanel-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        char resolved[PATH_MAX];
        ASSERT_NE(realpath(pattern, resolved), nullptr);
        dir = resolved;
    }
    void TearDown() override {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        std::filesystem::remove_all(dir);
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }
    void put(const std::string &name, const std::string &content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string contents(const std::string &name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir;
};

}  // namespace OrvanelTest
