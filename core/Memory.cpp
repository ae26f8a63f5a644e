#include "core/Memory.h"

#include <cstdlib>

namespace Orvanel {
// Placeholder until the pooled allocator lands.
int Memory::init() { return 1; }
void *Memory::allocate(uint64_t size) { return std::malloc(size ? size : 1); }
void Memory::deallocate(void *ptr) { std::free(ptr); }
}  // namespace Orvanel
