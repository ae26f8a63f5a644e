#pragma once
// The text of a string value. A short text (up to 31 bytes) lives in the
// object's own buffer and is copied with the value. A long one lives in a counted block that the
// copies of the value share: copying a value, pushing it, passing it to a
// function or storing it in an array costs no copy of its bytes.
//
// A block only grows at its end. Each value sharing it sees its own prefix
// (data, length); an append writes past the end of the longest prefix, so
// the bytes any other value sees never change. That makes every way of
// building a text linear: `s = s + x`, `s = f(s)` where f appends to its
// argument, an append to an array element or a member all append to the
// block their copy shares with the variable the result goes back to.
// A value whose prefix is no longer the whole block ("stale": someone
// appended after it) has no NUL after its last byte; it is copied to a
// block of its own the first time its text is asked for as C text.
// A long part of a text (sharePart) sees a range that may start inside the
// block: offsets kept in the block (its end, its first NUL) count from the
// block's start, so every such test adds where the value starts.
// Any write other than an append copies a shared block first.
//
// Every operation that changes the text goes through this class; the String
// mutators are hidden so that no caller writes into a shared block.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/String.h"

namespace Orvanel {

// The own buffer: small, since an array of words holds one object per word,
// and sized so that the whole object is one 64-byte block of the allocator's
// pool (no heap header, no rounding up).
inline constexpr int VARIABLE_TEXT_INLINE = 32;

class VariableText : public StringStack<VARIABLE_TEXT_INLINE> {
public:
    VariableText() = default;
    ~VariableText();
    VariableText(const VariableText &) = delete;
    VariableText &operator=(const VariableText &) = delete;

    // Reading: the String view (data and length) of the value.
    const char *get() const { return String::get(); }
    char operator[](int index) const { return String::operator[](index); }

    // Replaces the text by count bytes, which may lie in this text.
    void assign(const char *text, int64_t count);
    // Up to the first NUL; null gives the empty text.
    void assign(const char *text);
    // Takes other's text: a long text is shared, a short one copied.
    // Inline for the commonest copy, a short text over a short one: the
    // whole own buffer, its NUL included, by fixed-size moves. Two text
    // objects never overlap, so only a copy onto itself needs skipping; no
    // local buffer, which the sanitizer build would give its own padded
    // stack slot in every function this is inlined into (the machine's loop
    // among them), enough to overflow the stack before the nesting limit.
    void share(const VariableText &other) {
        if (!block && !other.block) {
            if (this != &other) std::memcpy(stack, other.stack, VARIABLE_TEXT_INLINE);
            length = other.length;
            return;
        }
        shareBlock(other);
    }
    // Takes count bytes of other's text from start on by sharing its block,
    // where the part is long and a large enough share of the block that
    // keeping the part alive never keeps much more memory alive; answers
    // false, changing nothing, where the part must be copied instead.
    bool sharePart(const VariableText &other, int64_t start, int64_t count);
    // Appends count bytes, which may lie in this text (`s += s`).
    void add(const char *text, int64_t count);
    void empty();
    // Writes one byte of the text: a shared block is copied first.
    void setByte(int index, char value);
    // The text with a NUL after its last byte (a stale prefix is copied).
    const char *terminated();
    // Whether the text holds no NUL byte, answered without a scan for a
    // long text (its block keeps where its first NUL lies).
    bool withoutNul() const;

private:
    struct Block;
    Block *block = nullptr;

    // share() where either side holds a block.
    void shareBlock(const VariableText &other);
    static Block *makeBlock(int64_t capacity, const char *failure);
    // Where our text starts in the block.
    int64_t offset() const;
    static void unref(Block *block);
    // Copies the text to a buffer of its own (inline or a new block).
    void own();
    // Swaps in the block holding count bytes; the old one is let go after.
    void adopt(Block *fresh, int64_t count);
    // Moves into the own buffer count bytes that may lie in the old block.
    void toInline(const char *text, int64_t count);
    // Drops what lies past our prefix in a block nobody else holds.
    void cutToPrefix();
    // Whether count bytes more may be written after our prefix in place.
    bool claim(int64_t total);
    // Where a NUL lies among count bytes written at offset, for the block.
    void noteNul(int64_t offset, const char *bytes, int64_t count);

    // String's mutators must not reach a shared block.
    using String::append;
    using String::clear;
    using String::operator=;
    using String::operator+=;
};

}  // namespace Orvanel
