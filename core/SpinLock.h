#pragma once
// Short critical sections: a one-byte spin lock with a fixed back-off, and a
// re-entrant form that remembers its owner thread. Both are constant-initialised
// and have no destructor, so they can guard statics used before main and after
// static destruction (the allocator's pools).
#include <cstdint>

namespace Orvanel {

class SpinLock {
public:
    constexpr SpinLock() = default;
    // A copy is a free lock: the held state belongs to the original's section.
    constexpr SpinLock(const SpinLock &) {}
    constexpr SpinLock &operator=(const SpinLock &) { return *this; }

    // The first try is inline: an uncontended acquisition is one read and one swap.
    void lock() {
        if (!tryAcquire()) lockContended();
    }
    // A release store is all an unlock needs: it publishes the critical
    // section to the next acquirer; a full-barrier exchange costs ~40% of a
    // small allocate/free pair for no extra guarantee.
    void unlock() { __atomic_store_n(&state, 0, __ATOMIC_RELEASE); }
    // One try: whether the lock was free and is now taken.
    bool tryLock() { return tryAcquire(); }
    bool isLocked() const { return __atomic_load_n(&state, __ATOMIC_RELAXED) != 0; }

    // Back-off after failed pass number pass: that many pause instructions,
    // or -1 for a thread yield.
    static constexpr int backoffPauses(int pass) {
        return pass <= 9 ? 1 : pass <= 19 ? 50 : pass <= 21 ? 100 : -1;
    }
    // The pass number sticks at 22, so every later failed pass yields.
    static constexpr int nextPass(int pass) { return pass < 22 ? pass + 1 : 22; }

private:
    bool tryAcquire() {
        if (__atomic_load_n(&state, __ATOMIC_RELAXED) != 0) return false;
        uint8_t expected = 0;
        return __atomic_compare_exchange_n(&state, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
    }
    void lockContended();

    uint8_t state = 0;
};

class RecursiveSpinLock {
public:
    static constexpr int64_t NO_OWNER = INT64_MAX;

    constexpr RecursiveSpinLock() = default;
    constexpr RecursiveSpinLock(const RecursiveSpinLock &) {}
    constexpr RecursiveSpinLock &operator=(const RecursiveSpinLock &) { return *this; }

    void lock();
    void unlock();

    int64_t getOwner() const { return __atomic_load_n(&owner, __ATOMIC_RELAXED); }
    int getDepth() const { return depth; }

private:
    int64_t owner = NO_OWNER;
    int depth = 0;  // re-entries beyond the first acquisition
    SpinLock spin;
};

// Holds a lock for the rest of the scope, also when it is left by an exception.
template <class Lock>
class ScopedLock {
public:
    explicit ScopedLock(Lock *lock) : held(lock) { held->lock(); }
    ~ScopedLock() { held->unlock(); }
    ScopedLock(const ScopedLock &) = delete;
    ScopedLock &operator=(const ScopedLock &) = delete;

private:
    Lock *held;
};

using SpinLockGuard = ScopedLock<SpinLock>;
using RecursiveSpinLockGuard = ScopedLock<RecursiveSpinLock>;

}  // namespace Orvanel
