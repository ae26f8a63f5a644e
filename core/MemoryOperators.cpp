// The global allocation operators, replaced by the pooled allocator. new
// answers null on failure instead of throwing (code is built with
// -fcheck-new). The align_val_t forms stay with the runtime as a matched set.
#include <cstddef>
#include <new>

#include "core/Memory.h"

void *operator new(std::size_t size) { return Orvanel::Memory::allocate(size); }
void *operator new[](std::size_t size) { return Orvanel::Memory::allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return Orvanel::Memory::allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return Orvanel::Memory::allocate(size); }

void operator delete(void *ptr) noexcept { Orvanel::Memory::deallocate(ptr); }
void operator delete[](void *ptr) noexcept { Orvanel::Memory::deallocate(ptr); }
void operator delete(void *ptr, std::size_t) noexcept { Orvanel::Memory::deallocate(ptr); }
void operator delete[](void *ptr, std::size_t) noexcept { Orvanel::Memory::deallocate(ptr); }
void operator delete(void *ptr, const std::nothrow_t &) noexcept { Orvanel::Memory::deallocate(ptr); }
void operator delete[](void *ptr, const std::nothrow_t &) noexcept { Orvanel::Memory::deallocate(ptr); }
