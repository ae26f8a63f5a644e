#include "core/InterpreterLock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Orvanel {

std::atomic<int> InterpreterLock::users{0};

namespace {

// The ticket lock. Made on first use and never destroyed: a worker may
// still let go of it while static objects are torn down.
struct Tickets {
    std::mutex mutex;
    std::condition_variable turn;
    uint64_t next = 0;     // the ticket the next arrival draws
    uint64_t serving = 0;  // the ticket that holds the lock
    std::atomic<int> waiting{0};

    void lock() {
        std::unique_lock<std::mutex> guard(mutex);
        const uint64_t ticket = next++;
        if (ticket == serving) return;
        waiting.fetch_add(1, std::memory_order_relaxed);
        turn.wait(guard, [&] { return serving == ticket; });
        waiting.fetch_sub(1, std::memory_order_relaxed);
    }
    void unlock() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            serving++;
        }
        turn.notify_all();
    }
};

Tickets &tickets() {
    static Tickets *lock = new Tickets;
    return *lock;
}

std::atomic<InterpreterLock::Hook> saveHook{nullptr}, restoreHook{nullptr};

thread_local bool held = false;
thread_local int stepsLeft = InterpreterLock::TURN_STEPS;

}  // namespace

void InterpreterLock::setHooks(Hook save, Hook restore) {
    saveHook.store(save);
    restoreHook.store(restore);
}

bool InterpreterLock::isHeld() { return held; }

bool InterpreterLock::acquire(bool restore) {
    if (held || !isActive()) return false;
    tickets().lock();
    held = true;
    if (!restore) return true;
    if (Hook hook = restoreHook.load()) hook();
    return true;
}

void InterpreterLock::release() {
    if (!held) return;
    if (Hook save = saveHook.load()) save();
    held = false;
    tickets().unlock();
}

// The count goes up before the lock is taken, so that the take is real;
// the caller is the one thread that runs script code while there is no
// worker, so nobody else can hold it.
void InterpreterLock::addUser() {
    users.fetch_add(1);
    acquire(false);
}

// Whoever drops the last worker runs script code, so it holds the lock (or
// has let it go for a join): once the count is 0 nobody takes it again.
void InterpreterLock::removeUser() {
    if (users.fetch_sub(1) == 1) release();
}

bool InterpreterLock::stepActive() {
    if (--stepsLeft > 0) return false;
    stepsLeft = TURN_STEPS;
    if (!held || tickets().waiting.load(std::memory_order_relaxed) == 0) return false;
    release();
    acquire();
    return true;
}

}  // namespace Orvanel
