/*
 * Checks thread ids and aligned allocation against what the kernel and the pointer values
 * themselves say. Thread ids are compared with the gettid system call in the main thread, in
 * several worker threads and in a forked child.
 */
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "core/platform/Os.h"
#include "tests/core/HeapFailures.h"

using Orvanel::Os;

TEST(Os, ThreadIdIsTheKernelIdAndDiffersBetweenThreads) {
    const int self = Os::getThreadId();
    EXPECT_EQ(self, static_cast<int>(syscall(SYS_gettid)));
    EXPECT_EQ(Os::getThreadId(), self) << "stable within a thread";
    constexpr int THREADS = 4;
    std::vector<int> ids(THREADS);
    std::vector<int> kernelIds(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        // The loop variable is captured by value because it changes while threads start. The
        // vectors already have their full size, so each thread writes its own slot without
        // locking.
        threads.emplace_back([&, t] {
            ids[t] = Os::getThreadId();
            kernelIds[t] = static_cast<int>(syscall(SYS_gettid));
            Os::yieldThread();
        });
    }
    for (std::thread &thread : threads) thread.join();
    std::set<int> distinct(ids.begin(), ids.end());
    distinct.insert(self);
    // Four worker ids plus that of the main thread make five distinct values.
    EXPECT_EQ(distinct.size(), size_t(THREADS + 1));
    EXPECT_EQ(ids, kernelIds);
}

TEST(Os, AlignedBlocksHaveTheirAlignment) {
    struct Case {
        size_t size;
        size_t alignment;
    } cases[] = {{1, 16}, {0x40000, 16}, {100, 64}, {5000, 4096}, {17, 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.alignment);
        void *block = Os::alignedAllocate(c.size, c.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u);
        // Writes the whole block, so a memory checker would notice one that is shorter than
        // requested.
        std::memset(block, 0xA5, c.size);
        Os::alignedFree(block);
    }
    Os::alignedFree(nullptr);
}

TEST(Os, ImpossibleAlignedSizeFails) {
    // Adding 15 to round up would wrap around to 10, and a tiny block would pass for a huge one.
    EXPECT_EQ(Os::alignedAllocate(SIZE_MAX - 4, 16), nullptr) << "rounding up must not wrap";
    EXPECT_EQ(Os::alignedAllocate(SIZE_MAX / 2, 16), nullptr);
}

// A forked child must not answer with the parent's cached id.
TEST(Os, ForkedChildHasItsOwnThreadId) {
    // Asking before the fork gives any cached id the chance to be copied into the child.
    const int parent = Os::getThreadId();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int id = Os::getThreadId();
        // _exit leaves without running the parent's exit handlers or flushing its copied output
        // buffers. The verdict travels in the exit code.
        _exit(id != parent && id == static_cast<int>(syscall(SYS_gettid)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
