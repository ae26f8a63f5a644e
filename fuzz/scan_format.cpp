// Hostile texts and formats for the system's scanf engine: the bytes up to
// the first NUL are the text, the rest the format. Every conversion gets a
// target of its own as large as the text (a string field is at most that
// long), so only the engine's own reads and writes are tested; a format with
// more conversions than targets is skipped.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/String.h"

using Orvanel::String;

namespace {

constexpr int TARGETS = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find('\0');
    const std::string text = input.substr(0, split);
    const std::string format = split == std::string::npos ? "%d %s %f" : std::string(input.c_str() + split + 1);
    if (std::count(format.begin(), format.end(), '%') > TARGETS) return 0;
    // Each target holds a field of the whole text, its NUL, and an 8-byte number.
    std::vector<std::vector<char>> targets(TARGETS, std::vector<char>(text.size() + 9, 0));
    void *t[TARGETS];
    for (int i = 0; i < TARGETS; i++) t[i] = targets[i].data();
    String::sscanf(text.c_str(), format.c_str(), t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10],
                   t[11]);
    return 0;
}
