#include "core/platform/Os.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

namespace Orvanel {

namespace {
// gettid is a system call; the id is cached per thread (0 = not read yet).
thread_local int cachedThreadId = 0;

// A forked child runs on a new thread id but inherits the parent's cache.
[[maybe_unused]] const int forgetIdInChild = pthread_atfork(nullptr, nullptr, [] { cachedThreadId = 0; });
}  // namespace

int Os::getThreadId() {
    int id = cachedThreadId;
    if (id == 0) {
        id = static_cast<int>(gettid());
        cachedThreadId = id;
    }
    return id;
}

void Os::yieldThread() {
    cpuPause();
    sched_yield();
}

void *Os::alignedAllocate(size_t size, size_t alignment) {
    // aligned_alloc wants a size that is a multiple of the alignment.
    size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    if (rounded < size) return nullptr;
    return std::aligned_alloc(alignment, rounded);
}

void Os::alignedFree(void *ptr) { std::free(ptr); }

}  // namespace Orvanel
