// The operand stack: push raises then writes, pop reads then lowers, slots
// keep their values until overwritten, bound tests only where the policy asks
// for them (the machine's stack does).
#include "script/runtime/Stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// Defines the user-class members that values reach.
#include "tests/script/values/support/RuntimeDouble.h"

namespace Orvanel {
namespace {

TEST(Stack, PushRaisesThenWritesAndPopReadsThenLowers) {
    Stack<int, 8, short, StackErrorHandlerEmpty> stack;
    EXPECT_EQ(stack.getTop(), -1);
    EXPECT_TRUE(stack.empty());
    stack.push(10);
    stack.push(20);
    stack.push(30);
    EXPECT_EQ(stack.getTop(), 2);
    EXPECT_EQ(stack.size(), 3);
    EXPECT_EQ(stack.top(), 30);
    EXPECT_EQ(stack.get(1), 20);
    EXPECT_EQ(stack[0], 10);

    int &popped = stack.pop();
    EXPECT_EQ(popped, 30);
    EXPECT_EQ(stack.getTop(), 1);
    // The popped slot is still readable until the next push overwrites it.
    EXPECT_EQ(&popped, &stack[2]);
    EXPECT_EQ(stack[2], 30);
    stack.push(40);
    EXPECT_EQ(popped, 40);

    // push() claims the next slot as it stands.
    stack.drop(2);
    EXPECT_EQ(stack.getTop(), 0);
    int &claimed = stack.push();
    EXPECT_EQ(claimed, 20);
    EXPECT_EQ(stack.getTop(), 1);

    stack.setTop(2);
    EXPECT_EQ(stack.top(), 40);
    stack.clear();
    EXPECT_EQ(stack.getTop(), -1);
    EXPECT_EQ(stack[0], 10);
}

TEST(Stack, HasRoomCountsTheFreeSlots) {
    Stack<int, 4, short, StackErrorHandlerEmpty> stack;
    EXPECT_TRUE(stack.hasRoom(4));
    EXPECT_FALSE(stack.hasRoom(5));
    EXPECT_FALSE(stack.hasRoom(-1));
    stack.push(1);
    stack.push(2);
    stack.push(3);
    EXPECT_TRUE(stack.hasRoom(1));
    EXPECT_FALSE(stack.hasRoom(2));
    stack.push(4);
    EXPECT_FALSE(stack.hasRoom(1));
    EXPECT_TRUE(stack.hasRoom(0));
}

// A policy that tests the bounds is told of each way out before the slot is touched.
struct ThrowingPolicy {
    static constexpr bool CHECKS = true;
    static void overflow() { throw "overflow"; }
    static void underflow() { throw "underflow"; }
};

TEST(Stack, ACheckingPolicyHearsOfOverflowAndUnderflow) {
    Stack<int, 1, short, ThrowingPolicy> stack;
    stack.push(1);
    EXPECT_THROW(stack.push(2), const char *);
    EXPECT_EQ(stack.getTop(), 0);
    EXPECT_EQ(stack.pop(), 1);
    EXPECT_THROW(stack.pop(), const char *);
    EXPECT_EQ(stack.getTop(), -1);
}

// The machine keeps the top in a local copy: every change it makes shows in
// the stack at once (an error or a nested run sees the right top), a change
// made through the stack itself shows in the copy only after reload(), and
// the bounds are those of the stack.
TEST(Stack, ALocalTopWritesThroughAndReloadsWhatOthersChanged) {
    Stack<int, 4, short, ThrowingPolicy> stack;
    Stack<int, 4, short, ThrowingPolicy>::Local local(stack);
    local.push(1);
    local.push() = 2;
    EXPECT_EQ(stack.getTop(), 1);
    EXPECT_EQ(stack.top(), 2);
    EXPECT_TRUE(local.holds(2));
    EXPECT_FALSE(local.holds(3));
    EXPECT_TRUE(local.hasRoom(2));
    EXPECT_FALSE(local.hasRoom(3));

    stack.push(3);
    EXPECT_EQ(local.getTop(), 1);
    local.reload();
    EXPECT_EQ(local.getTop(), 2);
    EXPECT_EQ(local.top(), 3);
    EXPECT_EQ(local.get(2), 1);

    local.drop(-1);  // over the slot above, as it stands
    EXPECT_EQ(stack.getTop(), 3);
    EXPECT_THROW(local.push(5), const char *);
    EXPECT_EQ(stack.getTop(), 3);
    local.drop(2);
    EXPECT_EQ(local.pop(), 2);
    EXPECT_EQ(local.pop(), 1);
    EXPECT_EQ(stack.getTop(), -1);
    EXPECT_THROW(local.pop(), const char *);
    EXPECT_EQ(stack.getTop(), -1);
    local.setTop(1);
    EXPECT_EQ(stack.size(), 2);
    EXPECT_EQ(&local.whole(), &stack);
}

TEST(Stack, TheMachineStackHoldsValuesAsCopies) {
    auto stack = std::make_unique<VariableStack>();
    EXPECT_EQ(VariableStack::CAPACITY, 4096);
    Variable text;
    text.setString("value");
    stack->push(text);
    text.setString("changed");
    EXPECT_STREQ(stack->top().getStringSafe(), "value");

    // Every slot can be filled: the 16-bit top reaches 4095.
    for (int i = 1; i < VariableStack::CAPACITY; i++) stack->push().setInt(i);
    EXPECT_EQ(stack->getTop(), 4095);
    EXPECT_FALSE(stack->hasRoom(1));
    EXPECT_EQ(stack->pop().getIntSafe(), 4095);
    EXPECT_EQ(stack->get(4093).getIntSafe(), 1);
    EXPECT_STREQ((*stack)[0].getStringSafe(), "value");
}

// A push onto a dead slot tests the slot, not the bound: a slot that holds
// no object takes the value and raiseOnto() makes it the top, and a full
// stack finds the guard above its top, which reads as holding an object, so
// that the push goes through push() and its bound test instead of past the
// slots. The guard keeps its tag through the refused push.
TEST(Stack, AFullStackOfValuesFindsTheGuardAboveItsTop) {
    Stack<Variable, 2, short, ThrowingPolicy> stack;
    for (int i = 0; i < 2; i++) {
        Variable &slot = stack.above();
        ASSERT_LE(slot.type, Variable::PALETTE);
        slot.setInt(10 + i);
        stack.raiseOnto();
    }
    EXPECT_EQ(stack.getTop(), 1);
    EXPECT_EQ(stack.top().getIntSafe(), 11);
    EXPECT_EQ(stack.get(1).getIntSafe(), 10);

    Variable &guard = stack.above();
    EXPECT_EQ(&guard, &stack.top() + 1);
    EXPECT_GT(guard.type, Variable::PALETTE);
    EXPECT_THROW(stack.push(), const char *);
    EXPECT_EQ(stack.getTop(), 1);
    EXPECT_GT(stack.above().type, Variable::PALETTE);

    // Below the top the dead slots are plain again.
    stack.drop(1);
    EXPECT_LE(stack.above().type, Variable::PALETTE);
    EXPECT_EQ(stack.above().getIntSafe(), 11);
}

// Scripts choose their own depth: the machine's stack refuses a push past its
// last slot and a pop of nothing with a script error, before any slot or the
// top changes.
TEST(Stack, TheMachineStackRefusesToGrowPastItsSlotsOrPopNothing) {
    auto stack = std::make_unique<VariableStack>();
    auto message = [](const std::function<void()> &operation) -> std::string {
        try {
            operation();
        } catch (const char *text) {
            return text;
        }
        return "";
    };
    EXPECT_EQ(message([&] { stack->pop(); }), "Stack::pop(): stack underflow\n");
    EXPECT_EQ(stack->getTop(), -1);
    for (int i = 0; i < VariableStack::CAPACITY; i++) stack->push().setInt(i);
    Variable value;
    value.setInt(-5);
    EXPECT_EQ(message([&] { stack->push(value); }), "Stack::push(): stack overflow\n");
    EXPECT_EQ(message([&] { stack->push(); }), "Stack::push(): stack overflow\n");
    EXPECT_EQ(stack->getTop(), VariableStack::CAPACITY - 1);
    EXPECT_EQ(stack->top().getIntSafe(), VariableStack::CAPACITY - 1);
}

}  // namespace
}  // namespace Orvanel
