#pragma once
// Helpers of the Json and Vesk tests: captured error output and files of
// given bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace JsonVeskTest {

// What the action printed on stderr (Log::error's stream).
inline std::string captureErrors(const std::function<void()> &action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// A file of the given bytes in the test's temporary directory, removed at the end.
class TempFile {
public:
    explicit TempFile(const std::string &bytes) {
        path = testing::TempDir() + "orvanel-document-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        FILE *file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    ~TempFile() { unlink(path.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const char *get() const { return path.c_str(); }
    std::string read() const {
        std::string text;
        FILE *file = fopen(path.c_str(), "rb");
        if (!file) return text;
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        fclose(file);
        return text;
    }

private:
    static inline int counter = 0;
    std::string path;
};

}  // namespace JsonVeskTest
