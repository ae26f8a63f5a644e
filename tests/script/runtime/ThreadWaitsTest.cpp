// Dropping the call chains that a gone thread left in the waits list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/runtime/Interpreter.h"

namespace Orvanel {
namespace {

std::vector<int> contents(const IntStack &waits) {
    std::vector<int> values;
    for (int i = 0; i < waits.size(); i++) values.push_back(waits[i]);
    return values;
}

// Chains are (address, thread) pairs ended by -1; thread -1 is no thread.
TEST(ThreadWaitsTest, OnlyCompleteChainsNamingTheThreadGo) {
    struct Case {
        std::vector<int> waits;
        int thread;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {{}, 0, {}},
        {{10, 0, 11, 0, -1}, 0, {}},
        {{10, 0, -1, 20, 1, -1, 30, 0, -1}, 0, {20, 1, -1}},
        {{10, 1, -1, 20, -1, -1}, 0, {10, 1, -1, 20, -1, -1}},
        // A thread index -1 of the main chain is no terminator.
        {{10, -1, 11, -1, -1, 20, 2, -1}, 2, {10, -1, 11, -1, -1}},
        // A chain still missing its -1 stays, whatever it names.
        {{10, 3, -1, 20, 3}, 3, {20, 3}},
        {{10, 1, -1, 20, 3, 21, 3}, 3, {10, 1, -1, 20, 3, 21, 3}},
    };
    for (const Case &c : cases) {
        Interpreter interpreter;
        for (int value : c.waits) interpreter.waits.append(value);
        interpreter.dropThreadWaits(c.thread);
        EXPECT_EQ(contents(interpreter.waits), c.expected) << "thread " << c.thread << ", " << c.waits.size();
    }
}

}  // namespace
}  // namespace Orvanel
