#pragma once
// Tests that ask the heap for impossible sizes include this: the address
// sanitizer would end the process on such a request instead of letting the
// allocator answer null, and the answer is what those tests check. Inline:
// the test files of one folder link into one executable, and several of
// them include this.
#include <sstream>
#include <string>

#ifdef __SANITIZE_ADDRESS__
extern "C" inline __attribute__((used, visibility("default"))) const char *__asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

namespace OrvanelTest {

// Captured stderr without the sanitizer's own warning lines ("==pid==...").
inline std::string withoutSanitizerLines(const std::string &text) {
    std::istringstream lines(text);
    std::string kept;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("==", 0) == 0) continue;
        kept += line;
        if (!lines.eof()) kept += '\n';
    }
    return kept;
}

}  // namespace OrvanelTest
