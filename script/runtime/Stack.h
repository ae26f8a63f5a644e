#pragma once
// The operand stack of the script machine: a pointer to the first free slot
// followed by a fixed array of slots. A push raises the top and then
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

// The slot past the last one: nothing for most values; for the machine's
// values a guard that reads as holding an object (a null handle), which
// nothing ever overwrites (see Stack::above()).
template <class T>
struct StackGuard {
    static void mark(T &) {}
};
template <>
struct StackGuard<Variable> {
    static void mark(Variable &guard) {
        guard.type = Variable::USER_CLASS;
        guard.payload.handle = Variable::Handle{-1, -1, -1, 0};
    }
};

template <class T, int N, class Index, class ErrorHandler>
class Stack {
    static_assert(N > 0 && N - 1 <= static_cast<int64_t>(std::numeric_limits<Index>::max()),
                  "the top index must reach the last slot");

public:
    static constexpr int CAPACITY = N;

    Stack() { StackGuard<T>::mark(slots[N]); }
    // The slots are the machine's live values, and the stack points into its
    // own array: a stack is never copied or moved.
    Stack(const Stack &) = delete;
    Stack &operator=(const Stack &) = delete;

    // Raises the top, then assigns the new top slot.
    void push(const T &value) { *raise() = value; }
    // Raises the top and answers the new top slot as it stands, for callers
    // that write the result in place.
    T &push() { return *raise(); }
    // Reads the top slot, then lowers the top.
    T &pop() {
        if constexpr (ErrorHandler::CHECKS) {
            if (__builtin_expect(next <= first, 0)) ErrorHandler::underflow();
        }
        return *--next;
    }
    // Lowers the top by count slots without reading them.
    void drop(int count = 1) { next -= count; }

    // The first free slot, with no bound test, for a push that tests the
    // slot itself first: where it holds no object the value is written
    // there and raiseOnto() makes it the top; anywhere else the push takes
    // push(). The slot past the last one is the guard, which reads as
    // holding an object, so that a full stack always takes push() and its
    // bound test.
    T &above() { return *next; }
    void raiseOnto() { next++; }

    // The top slot, and the slot depth places below it (0 = top).
    T &top() { return next[-1]; }
    const T &top() const { return next[-1]; }
    T &get(int depth) { return next[-1 - depth]; }
    const T &get(int depth) const { return next[-1 - depth]; }
    // A slot by absolute position from the bottom.
    T &operator[](int index) { return slots[index]; }
    const T &operator[](int index) const { return slots[index]; }

    // The top index: -1 when empty.
    int getTop() const { return static_cast<int>(next - slots) - 1; }
    // Moves the top back (or forward over slots already written). The sum is
    // taken first: top -1 must not form a pointer before the first slot.
    void setTop(int index) { next = slots + (static_cast<Index>(index) + 1); }
    int size() const { return static_cast<int>(next - slots); }
    bool empty() const { return next == slots; }
    // Empties the stack; the values stay in their slots until overwritten.
    void clear() { next = slots; }
    // True when count more values fit.
    bool hasRoom(int count) const { return count >= 0 && count <= N && next + count <= end; }
    // True when the stack holds at least count values.
    bool holds(int count) const { return count >= 0 && count <= N && slots + count <= next; }
    // The slot depth places below the top where the stack holds it, else
    // null: a depth the code gives is tested once, as a byte offset, which
    // a negative depth passes as too large.
    T *reach(int depth) { return reachFrom(slots, next, depth); }

    // The stack itself, for code written for both the stack and a Local.
    Stack &whole() { return *this; }
    void reload() {}

    // A copy of the top kept by one function in a local, so that its pushes
    // and pops need not read the top back from the stack: every change is
    // still written to the stack at once, which therefore always reads
    // right (to called code, to errors, to nested runs). Only a change that
    // called code makes is not seen until reload().
    class Local {
    public:
        explicit Local(Stack &stack) : stack(stack), next(stack.next), bottom(stack.slots), end(stack.slots + N) {}
        Local(const Local &) = delete;
        Local &operator=(const Local &) = delete;

        void push(const T &value) { *raise() = value; }
        T &push() { return *raise(); }
        T &pop() {
            if constexpr (ErrorHandler::CHECKS) {
                if (__builtin_expect(next <= bottom, 0)) ErrorHandler::underflow();
            }
            stack.next = --next;
            return *next;
        }
        void drop(int count = 1) { stack.next = next -= count; }
        T &top() { return next[-1]; }
        T &get(int depth) { return next[-1 - depth]; }
        T &operator[](int index) { return stack.slots[index]; }
        int getTop() const { return static_cast<int>(next - stack.slots) - 1; }
        void setTop(int index) { stack.next = next = stack.slots + (static_cast<Index>(index) + 1); }
        int size() const { return static_cast<int>(next - stack.slots); }
        bool hasRoom(int count) const { return count >= 0 && count <= N && next + count <= end; }
        bool holds(int count) const { return count >= 0 && count <= N && bottom + count <= next; }
        T *reach(int depth) { return reachFrom(bottom, next, depth); }

        Stack &whole() { return stack; }
        // Takes up the top that called code left.
        void reload() { next = stack.next; }

    private:
        T *raise() {
            if constexpr (ErrorHandler::CHECKS) {
                if (__builtin_expect(next >= end, 0)) ErrorHandler::overflow();
            }
            T *slot = next++;
            stack.next = next;
            return slot;
        }

        Stack &stack;
        T *next;
        // The bounds of the slots, kept beside the top so that a bound test
        // compares with one word instead of going through the stack.
        T *const bottom;
        T *const end;
    };

private:
    [[gnu::always_inline]] static T *reachFrom(T *bottom, T *next, int depth) {
        const size_t offset = static_cast<size_t>(static_cast<unsigned>(depth)) * sizeof(T);
        const size_t held = static_cast<size_t>(reinterpret_cast<char *>(next) - reinterpret_cast<char *>(bottom));
        return offset < held ? next - 1 - depth : nullptr;
    }

    // The top is raised before the slot is written (the write may release
    // an object that the dead slot still held).
    T *raise() {
        if constexpr (ErrorHandler::CHECKS) {
            if (__builtin_expect(next >= end, 0)) ErrorHandler::overflow();
        }
        return next++;
    }

    // One past the top slot: the first free one.
    T *next = slots;
    // The bounds of the slots as words beside the top, so that a bound test
    // compares with one load instead of forming the address first (the
    // machine's loop runs one per push or pop).
    T *const end = slots + N;
    T *const first = slots;
    // N slots and the guard.
    T slots[N + 1];
};

static_assert(VariableStack::CAPACITY == 4096);

}  // namespace Orvanel
