#include "core/Thread.h"

#include "core/platform/Os.h"
#include "core/platform/ThreadOs.h"

namespace Orvanel {

namespace {

// Nice offsets of the priorities -3 .. 3 from the nice value of the thread
// that started the worker (which the worker inherits): a priority is a
// thread's standing within its program, so a program started under `nice`
// sees its workers at 0 and may set them back to 0 without privilege.
constexpr int NICE_OF_PRIORITY[7] = {19, 10, 5, 0, -5, -10, -20};

int clampPriority(int priority) { return priority > 3 ? 3 : (priority < -3 ? -3 : priority); }

// The system takes nice values from -20 to 19 only.
int niceOf(int baseNice, int priority) {
    const int nice = baseNice + NICE_OF_PRIORITY[clampPriority(priority) + 3];
    return nice > 19 ? 19 : (nice < -20 ? -20 : nice);
}

// A nice value that none of the priorities gives (set from outside) reads as 0.
int priorityOfNice(int baseNice, int nice) {
    for (int i = 0; i < 7; i++) {
        if (niceOf(baseNice, i - 3) == nice) return i - 3;
    }
    return 0;
}

}  // namespace

Thread::Thread() = default;

// Wakes the worker, asks it to end when it still runs, and waits for it.
// Nothing is killed: a worker that ignores the running flag is waited for.
Thread::~Thread() {
    signal();
    if (running.load()) {
        running.store(0);
        finished.store(0);
        signal();
        join();
    }
    running.store(0);
    // A worker that has left process() may still be on its way out.
    join();
}

// Running is set before the thread exists so that the worker sees it; it is
// cleared again when no thread could be made, leaving the object startable.
int Thread::start(uint64_t stackSize) {
    if (running.load()) return 0;
    join();
    running.store(1);
    finished.store(0);
    threadId.store(0);
    if (!ThreadOs::getNice(Os::getThreadId(), &baseNice)) baseNice = 0;
    uint64_t newHandle = 0;
    if (!ThreadOs::create(stackSize, &Thread::threadProc, this, &newHandle)) {
        running.store(0);
        return 0;
    }
    handle = newHandle;
    hasHandle = true;
    // The priority is set on the worker's kernel id: wait until it is known
    // (or the worker is already done).
    while (threadId.load() == 0 && !finished.load()) pause();
    if (priority != 0) setPriority(priority);
    signal();
    return 1;
}

void *Thread::threadProc(void *self) {
    Thread *thread = static_cast<Thread *>(self);
    thread->finished.store(0);
    thread->threadId.store(Os::getThreadId());
    if (thread->affinityMask != 0) ThreadOs::setCurrentAffinity(thread->affinityMask);
    thread->process();
    thread->running.store(0);
    thread->finished.store(1);
    thread->threadId.store(0);
    return nullptr;
}

void Thread::join() {
    if (!hasHandle) return;
    ThreadOs::join(handle);
    hasHandle = false;
    handle = 0;
}

int Thread::stop() {
    if (!running.load()) return 0;
    running.store(0);
    finished.store(0);
    signal();
    join();
    return finished.load();
}

void Thread::signal() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        blocked.exchange(0);
    }
    condition.notify_one();
}

// Loops on the condition: wake-ups without a signal go back to sleep.
void Thread::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    waiting.store(1);
    condition.wait(lock, [this] { return blocked.load() == 0; });
    blocked.store(1);
    waiting.store(0);
}

// Answers 1 without a worker (the value is applied at start), else whether
// the system took the value: raising a priority needs privilege here.
int Thread::setPriority(int value) {
    priority = value;
    int tid = threadId.load();
    if (!hasHandle || tid == 0) return 1;
    return ThreadOs::setNice(tid, niceOf(baseNice, value)) ? 1 : 0;
}

int Thread::getPriority() {
    int tid = threadId.load();
    if (!hasHandle || tid == 0) return priority;
    int nice = 0;
    if (!ThreadOs::getNice(tid, &nice)) return priority;
    // Priorities at the edges can share a clamped nice value: the one set
    // last is kept when the value still matches it.
    priority = nice == niceOf(baseNice, priority) ? clampPriority(priority) : priorityOfNice(baseNice, nice);
    return priority;
}

int Thread::getCurrentID() { return Os::getThreadId(); }

void Thread::sleep(uint32_t milliseconds) { ThreadOs::sleepMilliseconds(milliseconds); }

void Thread::pause() { Os::yieldThread(); }

static int typeIdCounter = 0x7F000000;

int nextTypeId() { return typeIdCounter++; }

}  // namespace Orvanel
