#pragma once
// The operating-system calls of the foundation: thread identity, yielding,
// the processor pause step and the aligned heap.
#include <cstddef>
#include <cstdint>

namespace Orvanel {

class Os {
public:
    // Kernel id of the calling thread; unique among the live threads of the process.
    static int getThreadId();

    // One processor spin-wait hint (no system call).
    static void cpuPause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    // The yield step of every spin loop: a pause, then the processor is offered
    // to any other ready thread.
    static void yieldThread();

    // Heap block of size bytes at the given power-of-two alignment; null on failure.
    static void *alignedAllocate(size_t size, size_t alignment);
    static void alignedFree(void *ptr);
};

}  // namespace Orvanel
