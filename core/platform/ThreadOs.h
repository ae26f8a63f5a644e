#pragma once
// Linux side of threads and the monotonic clock: pthreads, nice values,
// CPU affinity, sleeping. Nothing above core/platform/ calls these directly.
#include <cstdint>

namespace Orvanel {
namespace ThreadOs {

using Entry = void *(*)(void *);

// Starts entry(arg) on a new thread; stackSize 0 keeps the system default,
// anything else is raised to the smallest size the system accepts.
// Answers false (and leaves *handle alone) when no thread was made.
bool create(uint64_t stackSize, Entry entry, void *arg, uint64_t *handle);
// Waits for the thread to end and releases it; the handle is gone after.
void join(uint64_t handle);

// Nice value of one thread (by kernel id).
bool setNice(int tid, int nice);
bool getNice(int tid, int *nice);

// Binds the calling thread to the CPUs whose bits are set (bit i = CPU i).
bool setCurrentAffinity(uint64_t mask);
// CPUs the calling thread may run on, as a mask of the first 64.
uint64_t getCurrentAffinity();

// Sleeps the whole span, resuming after signal interruptions.
void sleepMilliseconds(uint32_t ms);

// Monotonic counter and its ticks per second.
uint64_t counter();
uint64_t counterFrequency();

}  // namespace ThreadOs
}  // namespace Orvanel
