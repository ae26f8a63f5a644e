/*
 * Wraps pthread, priority, affinity and clock calls so that callers see only integers and success
 * flags. A thread handle is its pthread_t cast to 64 bits: create stores it and join casts it
 * back, so one handle may be joined only once. The nice calls take a kernel thread id instead, and
 * the affinity calls act on whichever thread makes them.
 */
#include "core/platform/ThreadOs.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Orvanel {
namespace ThreadOs {

static_assert(sizeof(pthread_t) <= sizeof(uint64_t), "pthread_t must fit a handle");

bool create(uint64_t stackSize, Entry entry, void *arg, uint64_t *handle) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = true;
    if (stackSize != 0) {
        // Below PTHREAD_STACK_MIN the attribute is refused; a tiny request
        // still deserves a thread.
        uint64_t size = stackSize < (uint64_t)PTHREAD_STACK_MIN ? (uint64_t)PTHREAD_STACK_MIN : stackSize;
        ok = pthread_attr_setstacksize(&attr, (size_t)size) == 0;
    }
    pthread_t thread;
    if (ok) ok = pthread_create(&thread, &attr, entry, arg) == 0;
    pthread_attr_destroy(&attr);
    // The new thread may already be running here, so entry must not count on finding *handle
    // filled in.
    if (ok) *handle = (uint64_t)thread;
    return ok;
}

void join(uint64_t handle) { pthread_join((pthread_t)handle, nullptr); }

bool setNice(int tid, int nice) { return setpriority(PRIO_PROCESS, (id_t)tid, nice) == 0; }

bool getNice(int tid, int *nice) {
    // -1 is a valid nice value: errno tells a failure apart.
    errno = 0;
    int value = getpriority(PRIO_PROCESS, (id_t)tid);
    if (value == -1 && errno != 0) return false;
    *nice = value;
    return true;
}

// CPUs from 64 up cannot be named and are dropped from the thread's set. Mask 0 gives an empty
// set, which the system refuses, so the answer is false.
bool setCurrentAffinity(uint64_t mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < 64; i++) {
        if (mask & (uint64_t(1) << i)) CPU_SET(i, &set);
    }
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

uint64_t getCurrentAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pthread_getaffinity_np(pthread_self(), sizeof(set), &set) != 0) return 0;
    uint64_t mask = 0;
    for (int i = 0; i < 64; i++) {
        if (CPU_ISSET(i, &set)) mask |= uint64_t(1) << i;
    }
    return mask;
}

void sleepMilliseconds(uint32_t ms) {
    // 2500 ms becomes 2 s and 500000000 ns. An interrupted nanosleep writes the unslept rest back
    // into left, so the loop never starts the span over.
    timespec left = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

uint64_t counter() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
}

uint64_t counterFrequency() { return 1000000000ull; }

}  // namespace ThreadOs
}  // namespace Orvanel
