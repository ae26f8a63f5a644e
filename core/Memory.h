#pragma once
// Process-wide allocator behind the global allocation operators (being built).
#include <cstdint>

namespace Orvanel {
class Memory {
public:
    static int init();
    static void *allocate(uint64_t size);
    static void deallocate(void *ptr);
};
}  // namespace Orvanel
