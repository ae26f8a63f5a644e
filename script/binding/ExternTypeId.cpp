#include "script/binding/ExternTypeId.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>

namespace Orvanel {

namespace {

// Starts at 0 before any code runs (constant initialisation).
std::atomic<int> nextTypeId{0};

}  // namespace

int ExternTypeId::take_next_id() { return nextTypeId.fetch_add(1, std::memory_order_relaxed); }

const char *ExternTypeId::demangle(const char *raw) {
    int status = 0;
    // The demangled text comes from malloc and stays for the process: each
    // type asks once and keeps the pointer in its own static.
    char *readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    if (status != 0 || !readable) {
        free(readable);
        return raw;
    }
    return readable;
}

}  // namespace Orvanel
