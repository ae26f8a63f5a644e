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
//
// With the test, the slots come into being in chunks as the top or a
// hasRoom() first reaches them: the bound compared on push is the end of
// the slots made so far, so the machine's 4096 values (192 KB) cost no
// memory beyond what the deepest call used, at no cost per push. Every
// slot up to the top, and up to any room asked for, is a live value.
#include <cstdint>
#include <limits>
#include <new>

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

    Stack() {
        if constexpr (ErrorHandler::CHECKS) {
            extend(slotArray() + FIRST_SLOTS);
        } else {
            extend(slotArray() + N);
        }
    }
    ~Stack() {
        for (T *slot = slotArray(); slot < end; slot++) slot->~T();
    }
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

    // The top slot, and the slot depth places below it (0 = top).
    T &top() { return next[-1]; }
    const T &top() const { return next[-1]; }
    T &get(int depth) { return next[-1 - depth]; }
    const T &get(int depth) const { return next[-1 - depth]; }
    // A slot by absolute position from the bottom.
    T &operator[](int index) { return slotArray()[index]; }
    const T &operator[](int index) const { return slotArray()[index]; }

    // The top index: -1 when empty.
    int getTop() const { return static_cast<int>(next - slotArray()) - 1; }
    // Moves the top back (or forward over slots already written). The sum is
    // taken first: top -1 must not form a pointer before the first slot.
    void setTop(int index) { next = slotArray() + (static_cast<Index>(index) + 1); }
    int size() const { return static_cast<int>(next - slotArray()); }
    bool empty() const { return next == slotArray(); }
    // Empties the stack; the values stay in their slots until overwritten.
    void clear() { next = slotArray(); }
    // True when count more values fit; their slots are made then.
    bool hasRoom(int count) { return count >= 0 && count <= N && (next + count <= end || extend(next + count)); }
    // Slots 0 to this - 1 are live values; the rest are not made yet. Code
    // that walks slots beyond the top stops here.
    int madeSlots() const { return static_cast<int>(end - slotArray()); }
    // True when the stack holds at least count values.
    bool holds(int count) const { return count >= 0 && count <= N && slotArray() + count <= next; }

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
        explicit Local(Stack &stack) : stack(stack), next(stack.next), bottom(stack.slotArray()), end(stack.end) {}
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
        T &operator[](int index) { return bottom[index]; }
        int getTop() const { return static_cast<int>(next - stack.slotArray()) - 1; }
        void setTop(int index) { stack.next = next = stack.slotArray() + (static_cast<Index>(index) + 1); }
        int size() const { return static_cast<int>(next - stack.slotArray()); }
        bool hasRoom(int count) { return count >= 0 && count <= N && (next + count <= end || extend(next + count)); }
        bool holds(int count) const { return count >= 0 && count <= N && bottom + count <= next; }

        Stack &whole() { return stack; }
        // Takes up the top that called code left.
        void reload() { next = stack.next; }

    private:
        T *raise() {
            if constexpr (ErrorHandler::CHECKS) {
                if (__builtin_expect(next >= end, 0) && !extend(next + 1)) ErrorHandler::overflow();
            }
            T *slot = next++;
            stack.next = next;
            return slot;
        }
        // Makes the stack's slots up to needed and takes up its new end,
        // which called code may also have moved on.
        bool extend(T *needed) {
            if (!stack.extend(needed)) return false;
            end = stack.end;
            return true;
        }

        Stack &stack;
        T *next;
        // The bounds of the slots made, kept beside the top so that a bound
        // test compares with one word instead of going through the stack.
        T *const bottom;
        T *end;
    };

private:
    // The top is raised before the slot is written (the write may release
    // an object that the dead slot still held).
    T *raise() {
        if constexpr (ErrorHandler::CHECKS) {
            if (__builtin_expect(next >= end, 0) && !extend(next + 1)) ErrorHandler::overflow();
        }
        return next++;
    }

    // Slots made per step: a few pages, so that a deep recursion does not
    // stop at every new slot.
    static constexpr int CHUNK_SLOTS = 256 < N ? 256 : N;
    static constexpr int FIRST_SLOTS = CHUNK_SLOTS;

    // Makes the slots from the end of those made up to at least needed, a
    // chunk at a time; false when needed lies past the last slot.
    [[gnu::noinline]] bool extend(T *needed) {
        const int wanted = static_cast<int>(needed - slotArray());
        if (wanted > N) return false;
        int made = static_cast<int>(end - slotArray());
        while (made < wanted) {
            const int limit = N - made > CHUNK_SLOTS ? made + CHUNK_SLOTS : N;
            for (; made < limit; made++) new (slotArray() + made) T();
            end = slotArray() + made;
        }
        return true;
    }

    // The slots as values: the start of the storage, an address formed
    // from this stack's own, like the array it stands for.
    T *slotArray() { return std::launder(reinterpret_cast<T *>(storage)); }
    const T *slotArray() const { return std::launder(reinterpret_cast<const T *>(storage)); }

    // One past the top slot: the first free one.
    T *next = slotArray();
    // The bounds of the slots made as words beside the top, so that a bound
    // test compares with one load instead of forming the address first (the
    // machine's loop runs one per push or pop).
    T *end = slotArray();
    T *const first = slotArray();
    // Raw room for the slots; those below end are live values.
    alignas(T) unsigned char storage[sizeof(T) * N];
};

static_assert(VariableStack::CAPACITY == 4096);

}  // namespace Orvanel
