#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/InterpreterLock.h"

using Orvanel::InterpreterLock;

namespace {

// The hooks count per thread what they saved and restored.
thread_local int saves = 0;
thread_local int restores = 0;
void countSave() { saves++; }
void countRestore() { restores++; }

// Holds a worker's place for the life of a test: the calling thread takes
// the lock with it and lets it go with the last one.
class LockUser {
public:
    LockUser() { InterpreterLock::addUser(); }
    ~LockUser() { InterpreterLock::removeUser(); }
};

// Steps until the lock went round once, which it does only when another
// thread waits for it.
void stepUntilHandedOver() {
    while (!InterpreterLock::step()) std::this_thread::yield();
}

}  // namespace

// Without a user nothing is taken anywhere; the first user's thread holds
// it, the last one's lets it go.
TEST(InterpreterLockTest, OnlyUsersLock) {
    ASSERT_FALSE(InterpreterLock::isActive());
    EXPECT_FALSE(InterpreterLock::acquire());
    EXPECT_FALSE(InterpreterLock::isHeld());
    {
        InterpreterLock::Released released;
        EXPECT_FALSE(InterpreterLock::isHeld());
    }
    EXPECT_FALSE(InterpreterLock::step());
    {
        LockUser first;
        EXPECT_TRUE(InterpreterLock::isActive());
        EXPECT_TRUE(InterpreterLock::isHeld());
        {
            LockUser second;
            EXPECT_TRUE(InterpreterLock::isHeld());
        }
        EXPECT_TRUE(InterpreterLock::isHeld());
    }
    EXPECT_FALSE(InterpreterLock::isActive());
    EXPECT_FALSE(InterpreterLock::isHeld());
}

// Threads that each hold the lock for a job add to a plain counter, giving
// their turn away at steps or letting the lock go for a wait between two
// additions: no addition is lost.
TEST(InterpreterLockTest, HoldersExcludeEachOther) {
    LockUser user;
    int counter = 0;
    constexpr int THREADS = 4, ROUNDS = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&counter, t] {
            InterpreterLock::Held held;
            for (int i = 0; i < ROUNDS; i++) {
                counter = counter + 1;
                if (t % 2 == 0) {
                    InterpreterLock::step();
                } else if (i % 1000 == 0) {
                    InterpreterLock::Released released;
                    std::this_thread::yield();
                }
            }
        });
    }
    {
        InterpreterLock::Released released;
        for (std::thread &thread : threads) thread.join();
    }
    EXPECT_EQ(counter, THREADS * ROUNDS);
}

// A hand-over saves the leaving thread's state and restores the coming
// one's, in that thread; a job's start restores nothing (it starts afresh),
// and a thread waiting its turn runs before the giver goes on.
TEST(InterpreterLockTest, HandOverRunsHooks) {
    InterpreterLock::setHooks(countSave, countRestore);
    {
        LockUser user;
        std::atomic<int> ran{0};
        int workerSaves = -1, workerRestores = -1;
        std::thread worker([&] {
            {
                InterpreterLock::Held held;
                ran = 1;
            }
            workerSaves = saves;
            workerRestores = restores;
        });
        saves = restores = 0;
        stepUntilHandedOver();
        EXPECT_EQ(ran.load(), 1);
        EXPECT_EQ(saves, 1);
        EXPECT_EQ(restores, 1);
        {
            InterpreterLock::Released released;
            worker.join();
        }
        EXPECT_EQ(workerSaves, 1);
        EXPECT_EQ(workerRestores, 0);
        EXPECT_EQ(saves, 2);
        EXPECT_EQ(restores, 2);
    }
    InterpreterLock::setHooks(nullptr, nullptr);
}

// Short native work keeps the lock; long work lets it go.
TEST(InterpreterLockTest, LongWorkLetsGo) {
    LockUser user;
    {
        InterpreterLock::ReleasedFor shortWork(InterpreterLock::LONG_WORK - 1);
        EXPECT_TRUE(InterpreterLock::isHeld());
    }
    {
        InterpreterLock::ReleasedFor longWork(InterpreterLock::LONG_WORK);
        EXPECT_FALSE(InterpreterLock::isHeld());
    }
    EXPECT_TRUE(InterpreterLock::isHeld());
}
