#pragma once
// The operand stack of the script machine: a small signed top index (-1 when
// empty) followed by a fixed array of slots. A push raises the top and then
// writes the new top slot; a pop reads the top slot and then lowers the top,
// leaving the value in its slot until something overwrites it (so a popped
// reference stays readable until the next push).
//
// The bound policy decides whether a test is compiled into push and pop at
// all; the machine's stack has one (a compare per push or pop), because
// scripts choose their own depth. Code that pushes many values at once may
// still ask hasRoom() first, so that nothing is pushed when they do not fit.
#include <cstdint>
#include <limits>

#include "script/runtime/StackFwd.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {

// The policy without tests: nothing is compiled into push or pop.
struct StackErrorHandlerEmpty {
    static constexpr bool CHECKS = false;
    static void overflow() {}
    static void underflow() {}
};

// The policy of the machine's stack: a push past the last slot or a pop of an
// empty stack is a script error, raised before any slot is touched. Deep
// recursion, a spill or an adapter that pushes too much therefore ends the
// script call instead of writing past the array.
struct StackErrorHandlerThrow {
    static constexpr bool CHECKS = true;
    [[noreturn]] static void overflow() { throwError("Stack::push(): stack overflow\n"); }
    [[noreturn]] static void underflow() { throwError("Stack::pop(): stack underflow\n"); }
};

template <class T, int N, class Index, class ErrorHandler>
class Stack {
    static_assert(N > 0 && N - 1 <= static_cast<int64_t>(std::numeric_limits<Index>::max()),
                  "the top index must reach the last slot");

public:
    static constexpr int CAPACITY = N;

    Stack() = default;
    // The slots are the machine's live values: a stack is never copied.
    Stack(const Stack &) = delete;
    Stack &operator=(const Stack &) = delete;

    // Raises the top, then assigns the new top slot.
    void push(const T &value) {
        check(1);
        slots[++topIndex] = value;
    }
    // Raises the top and answers the new top slot as it stands, for callers
    // that write the result in place.
    T &push() {
        check(1);
        return slots[++topIndex];
    }
    // Reads the top slot, then lowers the top.
    T &pop() {
        if constexpr (ErrorHandler::CHECKS) {
            if (__builtin_expect(topIndex < 0, 0)) ErrorHandler::underflow();
        }
        return slots[topIndex--];
    }
    // Lowers the top by count slots without reading them.
    void drop(int count = 1) { topIndex = static_cast<Index>(topIndex - count); }

    // The top slot, and the slot depth places below it (0 = top).
    T &top() { return slots[topIndex]; }
    const T &top() const { return slots[topIndex]; }
    T &get(int depth) { return slots[topIndex - depth]; }
    const T &get(int depth) const { return slots[topIndex - depth]; }
    // A slot by absolute position from the bottom.
    T &operator[](int index) { return slots[index]; }
    const T &operator[](int index) const { return slots[index]; }

    // The top index: -1 when empty.
    int getTop() const { return topIndex; }
    // Moves the top back (or forward over slots already written).
    void setTop(int index) { topIndex = static_cast<Index>(index); }
    int size() const { return topIndex + 1; }
    bool empty() const { return topIndex < 0; }
    // Empties the stack; the values stay in their slots until overwritten.
    void clear() { topIndex = -1; }
    // True when count more values fit.
    bool hasRoom(int count) const { return count >= 0 && topIndex + 1 + count <= N; }

private:
    void check(int count) {
        if constexpr (ErrorHandler::CHECKS) {
            if (__builtin_expect(!hasRoom(count), 0)) ErrorHandler::overflow();
        }
    }

    Index topIndex = -1;
    T slots[N];
};

static_assert(VariableStack::CAPACITY == 4096);

}  // namespace Orvanel
