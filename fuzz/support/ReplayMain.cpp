// Replays saved fuzz inputs through a target's LLVMFuzzerTestOneInput: each
// argument is a file or a directory of files (a missing directory is empty).
// A crash or sanitizer report fails the test; the inputs run in name order so
// a failure is reproducible. Like the fuzzer's malloc limit, one allocation
// above ALLOCATION_CAP fails the replay too: a reader that lets a hostile
// header size its buffers is caught here, not only in a long fuzz run.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REPLAY_SANITIZED 1
#endif
#endif


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// The fuzzer runs with -malloc_limit_mb=256.
constexpr size_t ALLOCATION_CAP = size_t(256) << 20;

// The input being replayed, for the message; set before any input runs.
const char *currentInput = "(before the first input)";

}  // namespace

#ifdef REPLAY_SANITIZED
// The sanitizer's allocator refuses any one allocation above the cap with
// a report that fails the replay (ASAN_OPTIONS may still override it); the
// input is named when the report is made.
extern "C" const char *__asan_default_options() {
    return "max_allocation_size_mb=256:allocator_may_return_null=0";
}
extern "C" void __asan_on_error() {
    char message[512];
    int length = snprintf(message, sizeof(message), "replay: failed on %s\n", currentInput);
    if (length > 0) {
        ssize_t written = write(2, message, std::min(size_t(length), sizeof(message) - 1));
        (void)written;
    }
}
#else
// Without a sanitizer the C allocator's entries are replaced here and pass on
// to glibc's own; operator new ends in malloc too (core/Memory.cpp).
namespace {
// Called from inside the allocator: no allocation, only write(2).
void checkAllocation(size_t size) {
    if (size <= ALLOCATION_CAP) return;
    char message[512];
    int length = snprintf(message, sizeof(message), "replay: %s allocates %zu bytes, more than the %zu MB cap\n",
                          currentInput, size, ALLOCATION_CAP >> 20);
    if (length > 0) {
        ssize_t written = write(2, message, std::min(size_t(length), sizeof(message) - 1));
        (void)written;
    }
    abort();
}

}  // namespace

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *ptr, size_t size);
void *__libc_memalign(size_t alignment, size_t size);

void *malloc(size_t size) {
    checkAllocation(size);
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) {
    size_t total;
    if (!__builtin_mul_overflow(count, size, &total)) checkAllocation(total);
    return __libc_calloc(count, size);
}
void *realloc(void *ptr, size_t size) {
    checkAllocation(size);
    return __libc_realloc(ptr, size);
}
void *memalign(size_t alignment, size_t size) {
    checkAllocation(size);
    return __libc_memalign(alignment, size);
}
void *aligned_alloc(size_t alignment, size_t size) {
    checkAllocation(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void **result, size_t alignment, size_t size) {
    checkAllocation(size);
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    void *block = __libc_memalign(alignment, size);
    if (!block) return 12;  // ENOMEM
    *result = block;
    return 0;
}
}
#endif

int main(int argc, char **argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; i++) {
        fs::path arg(argv[i]);
        std::error_code error;
        if (fs::is_directory(arg, error)) {
            for (const auto &entry : fs::directory_iterator(arg))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (fs::is_regular_file(arg, error)) {
            inputs.push_back(arg);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto &path : inputs) {
        std::ifstream file(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.eof() && file.fail()) {
            std::fprintf(stderr, "replay: can't read %s\n", path.c_str());
            return 1;
        }
        currentInput = path.c_str();
        // An empty vector has no data pointer; the engine passes a valid one.
        static const uint8_t empty = 0;
        LLVMFuzzerTestOneInput(bytes.empty() ? &empty : reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
    currentInput = "(after the last input)";
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
