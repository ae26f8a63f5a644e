/*
 * Checks a spin lock and a recursive spin lock: the backoff schedule, the state after lock and
 * unlock, copying, waiting, mutual exclusion and release through guards. Exclusion is tested by
 * letting several threads run a deliberately non-atomic increment under the lock and counting the
 * updates that got lost. Whether a lock is free again is often tested by taking it on another
 * thread, because a recursive lock would let its own thread in even while still held. Those
 * threads run under a time limit, so a lock left held ends the program instead of blocking the
 * run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/SpinLock.h"
#include "core/platform/Os.h"

using Orvanel::RecursiveSpinLock;
using Orvanel::RecursiveSpinLockGuard;
using Orvanel::SpinLock;
using Orvanel::SpinLockGuard;
using namespace std::chrono_literals;

namespace {

// Runs fn on another thread, which must finish at once; a stuck thread ends
// the test program rather than hanging it.
template <class Fn>
bool finishesOnOtherThread(Fn fn) {
    // Atomic because this thread polls it while the other one sets it. Capturing it by reference
    // works because the function either joins the thread or ends the process.
    std::atomic<bool> done{false};
    std::thread thread([&] {
        fn();
        done = true;
    });
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    if (!done) {
        ADD_FAILURE() << "the other thread is stuck";
        // Joining would wait for ever and destroying a joinable std::thread calls std::terminate,
        // so the process ends here without running destructors.
        std::_Exit(1);
    }
    thread.join();
    return true;
}

// Several threads increment a plain counter under the lock; any lost update
// means two threads were inside at once.
template <class Lock, class Enter>
long hammer(Lock &lock, Enter enter) {
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 50000;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < ROUNDS; i++) enter(lock, [&] {
                    // Read and write are separate steps, with a yield between them on rounds 0,
                    // 97, 194 and so on, so a second thread inside the lock is likely to overwrite
                    // an update.
                    long seen = counter;
                    if (i % 97 == 0) std::this_thread::yield();
                    counter = seen + 1;
                });
        });
    }
    for (std::thread &thread : threads) thread.join();
    // Four threads of 50000 rounds should reach 200000. The result is 0 when nothing was lost and
    // negative when updates were overwritten.
    return counter - long(THREADS) * ROUNDS;
}

}  // namespace

TEST(SpinLock, BackoffScheduleEndsInYieldingForGood) {
    // The rows sit on both sides of each change: 9 and 10, 19 and 20, 21 and 22. The pass number
    // stops at 22, so even 1000 leads back to 22 and a long wait cannot overflow it.
    struct Case {
        int pass;
        int pauses;  // -1: thread yield
        int next;
    } cases[] = {{0, 1, 1},     {9, 1, 10},     {10, 50, 11},  {19, 50, 20}, {20, 100, 21},
                 {21, 100, 22}, {22, -1, 22},   {1000, -1, 22}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pass);
        EXPECT_EQ(SpinLock::backoffPauses(c.pass), c.pauses);
        EXPECT_EQ(SpinLock::nextPass(c.pass), c.next);
    }
}

TEST(SpinLock, IsOneByteAndConstantInitialised) {
    // constinit makes compilation fail if a lock needed run-time initialisation.
    static constinit SpinLock spin;
    static constinit RecursiveSpinLock recursive;
    EXPECT_EQ(sizeof(SpinLock), 1u);
    EXPECT_FALSE(spin.isLocked());
    EXPECT_EQ(recursive.getOwner(), INT64_MAX);
    EXPECT_EQ(recursive.getDepth(), 0);
}

TEST(SpinLock, UnlockOfAFreeLockLeavesItFree) {
    SpinLock spin;
    spin.unlock();
    EXPECT_FALSE(spin.isLocked());
    spin.lock();
    EXPECT_TRUE(spin.isLocked());
    // The second unlock must not be remembered: the lock has a state, not a count.
    spin.unlock();
    spin.unlock();
    EXPECT_FALSE(spin.isLocked());
    EXPECT_TRUE(finishesOnOtherThread([&] {
        spin.lock();
        spin.unlock();
    }));
}

TEST(SpinLock, CopyOfAHeldLockIsFree) {
    SpinLock spin;
    spin.lock();
    // Copying and assigning take over no held state, so the new lock needs no unlock.
    SpinLock copy(spin);
    EXPECT_FALSE(copy.isLocked());
    SpinLock assigned;
    assigned = spin;
    EXPECT_FALSE(assigned.isLocked());
    spin.unlock();
}

TEST(SpinLock, WaiterGetsTheLockWhenASleepingHolderReleasesIt) {
    SpinLock spin;
    std::atomic<bool> held{false};
    std::thread holder([&] {
        spin.lock();
        // Set after lock(), so the main thread cannot get in first.
        held = true;
        std::this_thread::sleep_for(150ms);
        spin.unlock();
    });
    while (!held) std::this_thread::yield();
    // The holder may already have slept for a while by now, hence the bound of 100 ms for a sleep
    // of 150 ms.
    auto start = std::chrono::steady_clock::now();
    // Long past pass 22 the waiter is yielding on every pass; it still wins.
    spin.lock();
    auto waited = std::chrono::steady_clock::now() - start;
    spin.unlock();
    holder.join();
    EXPECT_GE(waited, 100ms);
}

TEST(SpinLock, ExcludesConcurrentHolders) {
    SpinLock spin;
    long lost = hammer(spin, [](SpinLock &lock, auto body) {
        SpinLockGuard guard(&lock);
        body();
    });
    EXPECT_EQ(lost, 0);
}

TEST(RecursiveSpinLock, NestedLocksByOneThreadReleaseAfterAsManyUnlocks) {
    RecursiveSpinLock lock;
    const int64_t self = Orvanel::Os::getThreadId();
    for (int depth = 0; depth < 3; depth++) {
        lock.lock();
        EXPECT_EQ(lock.getOwner(), self);
        // Depth counts the extra locks, so three nested locks show 0, 1 and 2. A single hold and a
        // free lock both show 0, and the owner tells them apart.
        EXPECT_EQ(lock.getDepth(), depth);
    }
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        lock.lock();
        acquired = true;
        lock.unlock();
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(acquired) << "another thread must wait while the owner holds it";
    for (int depth = 2; depth >= 0; depth--) {
        EXPECT_EQ(lock.getDepth(), depth);
        // Still false before the last unlock too, since the lock is freed by the third one.
        EXPECT_FALSE(acquired);
        lock.unlock();
    }
    waiter.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(lock.getOwner(), RecursiveSpinLock::NO_OWNER);
    EXPECT_EQ(lock.getDepth(), 0);
    EXPECT_TRUE(finishesOnOtherThread([&] {
        lock.lock();
        lock.unlock();
    }));
}

TEST(RecursiveSpinLock, OwnerIsTheLockingThread) {
    RecursiveSpinLock lock;
    int64_t seen = 0;
    int64_t id = 0;
    EXPECT_TRUE(finishesOnOtherThread([&] {
        lock.lock();
        seen = lock.getOwner();
        id = Orvanel::Os::getThreadId();
        lock.unlock();
    }));
    // Both plain variables can be read here because the helper has joined the thread that wrote
    // them.
    EXPECT_EQ(seen, id);
    EXPECT_NE(id, Orvanel::Os::getThreadId());
    EXPECT_EQ(lock.getOwner(), RecursiveSpinLock::NO_OWNER);
}

TEST(RecursiveSpinLock, GuardReleasesWhenAnExceptionLeavesTheScope) {
    RecursiveSpinLock lock;
    try {
        // Unwinding destroys inner and then outer before the handler runs, which undoes both
        // levels.
        RecursiveSpinLockGuard outer(&lock);
        RecursiveSpinLockGuard inner(&lock);
        EXPECT_EQ(lock.getDepth(), 1);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(lock.getOwner(), RecursiveSpinLock::NO_OWNER);
    EXPECT_EQ(lock.getDepth(), 0);
    EXPECT_TRUE(finishesOnOtherThread([&] { RecursiveSpinLockGuard guard(&lock); }));
}

TEST(RecursiveSpinLock, ExcludesConcurrentHoldersWhileReentered) {
    RecursiveSpinLock recursive;
    long lost = hammer(recursive, [](RecursiveSpinLock &lock, auto body) {
        RecursiveSpinLockGuard outer(&lock);
        RecursiveSpinLockGuard inner(&lock);
        body();
    });
    EXPECT_EQ(lost, 0);
}
