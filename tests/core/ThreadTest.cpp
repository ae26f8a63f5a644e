#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <pthread.h>
#include <thread>
#include <sys/resource.h>

#include "core/Thread.h"
#include "core/Time.h"
#include "core/platform/ThreadOs.h"

using namespace Orvanel;

namespace {

// Polls pred for up to two seconds.
bool waitUntil(const std::function<bool()> &pred) {
    uint64_t limit = Time::getMicroseconds() + 2000000;
    while (!pred()) {
        if (Time::getMicroseconds() > limit) return false;
        Thread::sleep(1);
    }
    return true;
}

// A worker that passes one wait per step the test allows, counting passes,
// until running is cleared.
class SteppedThread : public Thread {
public:
    ~SteppedThread() override { stop(); }
    std::atomic<int> allowed{0};
    std::atomic<int> passes{0};

protected:
    void process() override {
        while (isRunning()) {
            while (allowed.load() <= passes.load() && isRunning()) Thread::sleep(1);
            if (!isRunning()) break;
            wait();
            passes++;
        }
    }
};

// Runs a function once on the worker.
class FunctionThread : public Thread {
public:
    explicit FunctionThread(std::function<void(FunctionThread *)> body) : body(std::move(body)) {}
    ~FunctionThread() override { stop(); }
    std::function<void(FunctionThread *)> body;
    std::atomic<bool> entered{false};
    std::atomic<bool> done{false};

protected:
    void process() override {
        entered = true;
        body(this);
        done = true;
    }
};

}  // namespace

TEST(Thread, WaitLoopIsWokenBySignalAndEndedByStop) {
    SteppedThread thread;
    EXPECT_EQ(thread.start(), 1);
    EXPECT_EQ(thread.start(), 0) << "a running thread starts nothing";
    // Constructed signalled and signalled again by start: the first wait passes.
    thread.allowed = 1;
    ASSERT_TRUE(waitUntil([&] { return thread.passes == 1; }));
    // The worker is at its gate, not waiting: three signals now count as one.
    thread.signal();
    thread.signal();
    thread.signal();
    thread.allowed = 3;
    ASSERT_TRUE(waitUntil([&] { return thread.passes == 2 && thread.isWaiting(); }));
    Thread::sleep(30);
    EXPECT_EQ(thread.passes, 2);
    EXPECT_TRUE(thread.isWaiting());
    thread.signal();
    ASSERT_TRUE(waitUntil([&] { return thread.passes == 3; }));
    EXPECT_EQ(thread.stop(), 1);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(thread.isFinished());
    EXPECT_EQ(thread.getID(), 0);
    EXPECT_EQ(thread.stop(), 0) << "stopping a stopped thread";
}

// The signal state seen from waiters on another thread: signalled when
// constructed, kept when nobody waits, and several signals count as one.
TEST(Thread, SignalWithoutWaiterIsKept) {
    SteppedThread thread;
    std::atomic<int> passed{0};
    auto waitOnce = [&] {
        thread.wait();
        passed++;
    };
    std::thread first(waitOnce);
    first.join();
    EXPECT_EQ(passed, 1) << "constructed signalled";
    thread.signal();
    thread.signal();
    std::thread second([&] {
        waitOnce();
        waitOnce();
    });
    ASSERT_TRUE(waitUntil([&] { return passed == 2 && thread.isWaiting(); }));
    Thread::sleep(30);
    EXPECT_EQ(passed, 2) << "two signals before the wait pass it once";
    thread.signal();
    second.join();
    EXPECT_EQ(passed, 3);
    EXPECT_FALSE(thread.isWaiting());
}

TEST(Thread, ProcessThatReturnsEndsRunning) {
    FunctionThread thread([](FunctionThread *) {});
    EXPECT_EQ(thread.start(), 1);
    ASSERT_TRUE(waitUntil([&] { return thread.isFinished() != 0; }));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.stop(), 0) << "not running any more";
    // It can run again.
    thread.done = false;
    EXPECT_EQ(thread.start(), 1);
    ASSERT_TRUE(waitUntil([&] { return thread.done.load(); }));
}

TEST(Thread, FailedStartLeavesObjectStartable) {
    FunctionThread thread([](FunctionThread *) {});
    // No system can give a stack of 2^62 bytes.
    EXPECT_EQ(thread.start(uint64_t(1) << 62), 0);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.stop(), 0);
    EXPECT_EQ(thread.start(256 * 1024), 1);
    ASSERT_TRUE(waitUntil([&] { return thread.done.load(); }));
}

TEST(Thread, TinyStackIsRaisedToTheMinimum) {
    FunctionThread thread([](FunctionThread *) {});
    EXPECT_EQ(thread.start(1), 1);
    ASSERT_TRUE(waitUntil([&] { return thread.done.load(); }));
}

TEST(Thread, PriorityWithoutThreadIsStored) {
    FunctionThread thread([](FunctionThread *) {});
    for (int p : {5, -7, 2, 0}) {
        EXPECT_EQ(thread.setPriority(p), 1);
        EXPECT_EQ(thread.getPriority(), p);
    }
}

// Priorities are offsets from the nice value of the thread that starts the
// worker: lowering needs no privilege from any starting value, neither does
// going back to 0, and the lowest ones share the clamped nice value 19.
void lowerAndReadBack() {
    std::atomic<bool> release{false};
    FunctionThread thread([&](FunctionThread *) {
        while (!release) Thread::sleep(1);
    });
    errno = 0;
    const int baseNice = getpriority(PRIO_PROCESS, 0);
    const auto niceAt = [&](int offset) { return std::min(19, std::max(-20, baseNice + offset)); };
    // Applied by start itself.
    thread.setPriority(-1);
    ASSERT_EQ(thread.start(), 1);
    ASSERT_NE(thread.getID(), 0);
    struct Case {
        int priority;
        int offset;
    };
    // From high to low.
    const Case cases[] = {{-1, 5}, {-2, 10}, {-3, 19}, {-9, 19}, {0, 0}};
    for (const Case &c : cases) {
        if (c.priority != -1) {
            EXPECT_EQ(thread.setPriority(c.priority), 1) << c.priority;
        }
        int nice = 0;
        ASSERT_TRUE(ThreadOs::getNice(thread.getID(), &nice));
        EXPECT_EQ(nice, niceAt(c.offset)) << c.priority;
        EXPECT_EQ(thread.getPriority(), c.priority < -3 ? -3 : c.priority);
    }
    // Raising may be refused; either way the reading is what the system holds.
    int raised = thread.setPriority(5);
    int nice = 0;
    ASSERT_TRUE(ThreadOs::getNice(thread.getID(), &nice));
    EXPECT_EQ(nice, raised ? niceAt(-20) : baseNice);
    EXPECT_EQ(thread.getPriority(), raised ? 3 : 0);
    // A nice value that no priority gives reads as 0.
    if (raised && niceAt(7) < 19) {
        ASSERT_TRUE(ThreadOs::setNice(thread.getID(), niceAt(7)));
        EXPECT_EQ(thread.getPriority(), 0);
    }
    release = true;
    EXPECT_EQ(thread.stop(), 1);
    // The caller's own nice value is untouched.
    errno = 0;
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), baseNice);
}

TEST(Thread, LoweringPrioritiesReadsBack) {
    lowerAndReadBack();
    // Started from a thread with a higher nice value, as in a program run under `nice`.
    std::thread niced([] {
        errno = 0;
        const int own = getpriority(PRIO_PROCESS, 0);
        ASSERT_EQ(setpriority(PRIO_PROCESS, 0, std::min(19, own + 5)), 0);
        lowerAndReadBack();
    });
    niced.join();
}

TEST(Thread, AffinityMask) {
    uint64_t allowed = ThreadOs::getCurrentAffinity();
    ASSERT_NE(allowed, 0u);
    uint64_t lowest = allowed & (~allowed + 1);
    struct Case {
        uint64_t mask;
        uint64_t expected;
    };
    const Case cases[] = {{0, allowed}, {lowest, lowest}};
    for (const Case &c : cases) {
        std::atomic<uint64_t> seen{0};
        FunctionThread thread([&](FunctionThread *) { seen = ThreadOs::getCurrentAffinity(); });
        thread.setAffinityMask(c.mask);
        ASSERT_EQ(thread.start(), 1);
        ASSERT_TRUE(waitUntil([&] { return thread.done.load(); }));
        EXPECT_EQ(seen.load(), c.expected) << c.mask;
    }
}

TEST(Thread, WorkerKnowsItsId) {
    std::atomic<int> inside{0};
    FunctionThread thread([&](FunctionThread *) { inside = Thread::getCurrentID(); });
    ASSERT_EQ(thread.start(), 1);
    ASSERT_TRUE(waitUntil([&] { return thread.done.load(); }));
    EXPECT_NE(inside.load(), 0);
    EXPECT_NE(inside.load(), Thread::getCurrentID());
}

TEST(Thread, DestroyingFinishedWorkerIsSilent) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    {
        FunctionThread thread([](FunctionThread *) {});
        ASSERT_EQ(thread.start(), 1);
        ASSERT_TRUE(waitUntil([&] { return thread.isFinished() != 0; }));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The worker ignores the running flag: destruction waits until it returns.
class StubbornThread : public Thread {
public:
    std::atomic<bool> entered{false};
    std::atomic<bool> *done;
    explicit StubbornThread(std::atomic<bool> *done) : done(done) {}

protected:
    // Touches nothing of this subclass once destruction may have begun.
    void process() override {
        std::atomic<bool> *flag = done;
        entered = true;
        Thread::sleep(300);
        *flag = true;
    }
};

TEST(Thread, DestroyingRunningWorkerWaitsForIt) {
    std::atomic<bool> done{false};
    auto *thread = new StubbornThread(&done);
    ASSERT_EQ(thread->start(), 1);
    ASSERT_TRUE(waitUntil([&] { return thread->entered.load(); }));
    // The worker still sleeps here; only a join makes its end visible now.
    EXPECT_FALSE(done.load());
    delete thread;
    EXPECT_TRUE(done.load());
}

extern "C" void ignoreSignal(int) {}

TEST(Thread, SleepResumesAfterInterruption) {
    struct sigaction action = {};
    struct sigaction old = {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no automatic restart: nanosleep sees EINTR
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    std::atomic<uint64_t> slept{0};
    FunctionThread thread([&](FunctionThread *) {
        uint64_t start = Time::getMicroseconds();
        Thread::sleep(150);
        slept = Time::getMicroseconds() - start;
    });
    ASSERT_EQ(thread.start(), 1);
    ASSERT_TRUE(waitUntil([&] { return thread.entered.load(); }));
    Thread::sleep(20);
    // Interrupt the worker through its kernel id.
    int tid = thread.getID();
    if (tid != 0) tgkill(getpid(), tid, SIGUSR1);
    ASSERT_TRUE(waitUntil([&] { return thread.done.load(); }));
    EXPECT_GE(slept.load(), 145000u);
    sigaction(SIGUSR1, &old, nullptr);
}

TEST(Time, MicrosecondsNeverDecreaseAndFollowSleep) {
    uint64_t last = Time::getMicroseconds();
    for (int i = 0; i < 100000; i++) {
        uint64_t now = Time::getMicroseconds();
        ASSERT_GE(now, last);
        last = now;
    }
    uint64_t before = Time::getMicroseconds();
    Thread::sleep(30);
    uint64_t elapsed = Time::getMicroseconds() - before;
    EXPECT_GE(elapsed, 30000u);
    EXPECT_LT(elapsed, 2000000u);
}

TEST(Time, StartsNearZero) {
    // Microseconds since the first call in this process: far below an hour.
    EXPECT_LT(Time::getMicroseconds(), 3600ull * 1000000);
}

TEST(TypeId, CountsUpFromItsBase) {
    // Nothing linked into this program takes an id before main.
    EXPECT_EQ(nextTypeId(), 0x7F000000);
    EXPECT_EQ(nextTypeId(), 0x7F000001);
    EXPECT_EQ(nextTypeId(), 0x7F000002);
}
