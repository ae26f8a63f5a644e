#include "script/values/VariableText.h"

#include <climits>
#include <cstring>
#include <new>

namespace Orvanel {

namespace {

// The String messages: a value's text fails the way a String does.
const char *const ASSIGN_TOO_LONG = "String::operator=(): string is too long\n";
const char *const ASSIGN_NO_MEMORY = "String::operator=(): can't allocate memory\n";
const char *const APPEND_NO_MEMORY = "String::append(): can't allocate memory\n";

constexpr int64_t INLINE_SIZE = VARIABLE_TEXT_INLINE;
// firstNul when the block holds no NUL, and when a write left it unknown.
constexpr int NO_NUL = INT_MAX;
constexpr int UNKNOWN_NUL = -1;
// A shared part keeps its whole block alive: it is at least this fraction
// of the block's capacity, or it is copied. A kept part so holds at most 64
// times its own bytes, and a walk that takes the rest of a long text after
// each find copies only the rests within the last 1/64 of the block.
constexpr int64_t PART_SHARE_FRACTION = 64;

// Room for n bytes plus half again, so repeated appends copy O(n) bytes in total.
int64_t grownCapacity(int64_t n) {
    int64_t capacity = n + n / 2 + 2;
    return capacity > 0x7FFFFFFF ? 0x7FFFFFFF : capacity;
}

}  // namespace

// used: bytes written, with a NUL after them; capacity counts that NUL.
// The count and the end are atomic because script threads may share a value.
struct VariableText::Block {
    std::atomic<int> references;
    std::atomic<int> used;
    int capacity;
    int firstNul;
    char *bytes() { return reinterpret_cast<char *>(this + 1); }
};

VariableText::~VariableText() {
    unref(block);
}

VariableText::Block *VariableText::makeBlock(int64_t capacity, const char *failure) {
    char *memory = new (std::nothrow) char[sizeof(Block) + static_cast<size_t>(capacity)];
    if (!memory) throw failure;
    Block *fresh = ::new (memory) Block{};
    fresh->references.store(1, std::memory_order_relaxed);
    fresh->used.store(0, std::memory_order_relaxed);
    fresh->capacity = static_cast<int>(capacity);
    fresh->firstNul = NO_NUL;
    return fresh;
}

void VariableText::unref(Block *old) {
    if (old && old->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        old->~Block();
        delete[] reinterpret_cast<char *>(old);
    }
}

int64_t VariableText::offset() const { return data - block->bytes(); }

void VariableText::noteNul(int64_t offset, const char *bytes, int64_t count) {
    if (block->firstNul != NO_NUL && block->firstNul != UNKNOWN_NUL) return;
    if (const void *nul = memchr(bytes, 0, static_cast<size_t>(count))) {
        const int64_t at = offset + (static_cast<const char *>(nul) - bytes);
        if (block->firstNul == NO_NUL) block->firstNul = static_cast<int>(at);
    }
}

void VariableText::adopt(Block *fresh, int64_t count) {
    Block *old = block;
    block = fresh;
    data = fresh->bytes();
    capacity = 0;  // not a buffer of the String's: it never writes or frees it
    length = static_cast<int>(count);
    data[length] = 0;
    fresh->used.store(length, std::memory_order_release);
    unref(old);
}

void VariableText::toInline(const char *text, int64_t count) {
    Block *old = block;
    memmove(stack, text, static_cast<size_t>(count));
    block = nullptr;
    data = stack;
    capacity = INLINE_SIZE;
    length = static_cast<int>(count);
    stack[length] = 0;
    unref(old);
}

// A text of our own shortened to its first count bytes is written in
// place (memmove) before the old block goes.
void VariableText::assign(const char *text, int64_t count) {
    if (text == data && count == length) return;
    if (count > MAX_LENGTH) throw ASSIGN_TOO_LONG;
    if (count < INLINE_SIZE) {
        toInline(text, count);
        return;
    }
    // A block of our own that is large enough is written over.
    if (block && block->references.load(std::memory_order_acquire) == 1 && count < block->capacity) {
        memmove(block->bytes(), text, static_cast<size_t>(count));
        data = block->bytes();
        length = static_cast<int>(count);
        data[length] = 0;
        block->used.store(length, std::memory_order_relaxed);
        block->firstNul = NO_NUL;
        noteNul(0, data, count);
        return;
    }
    Block *fresh = makeBlock(grownCapacity(count), ASSIGN_NO_MEMORY);
    memcpy(fresh->bytes(), text, static_cast<size_t>(count));
    adopt(fresh, count);
    noteNul(0, data, count);
}

void VariableText::assign(const char *text) {
    if (!text) {
        empty();
        return;
    }
    assign(text, static_cast<int64_t>(strlen(text)));
}

// A long text costs one count step (none when we share its block already);
// a short one over our block leaves the block for the own buffer.
void VariableText::shareBlock(const VariableText &other) {
    if (this == &other) return;
    if (!other.block) {
        assign(other.data, other.length);
        return;
    }
    if (other.block != block) {
        other.block->references.fetch_add(1, std::memory_order_relaxed);
        unref(block);
        block = other.block;
    }
    data = other.data;
    capacity = 0;
    length = other.length;
}

bool VariableText::sharePart(const VariableText &other, int64_t start, int64_t count) {
    if (!other.block || count < INLINE_SIZE || count * PART_SHARE_FRACTION < other.block->capacity) return false;
    if (start < 0 || start + count > other.length) return false;
    const char *from = other.data + start;
    if (other.block != block) {
        other.block->references.fetch_add(1, std::memory_order_relaxed);
        unref(block);
        block = other.block;
    }
    data = const_cast<char *>(from);
    capacity = 0;
    length = static_cast<int>(count);
    return true;
}

// The block alone ends where our text ends; a NUL past it is gone.
void VariableText::cutToPrefix() {
    const int64_t end = offset() + length;
    data[length] = 0;
    block->used.store(static_cast<int>(end), std::memory_order_relaxed);
    if (block->firstNul >= end) block->firstNul = NO_NUL;
}

// In place when nobody else holds the block, or when our prefix is the
// whole block and we win the end from any other holder appending at once.
bool VariableText::claim(int64_t total) {
    const int64_t start = offset();
    if (start + total >= block->capacity) return false;
    if (block->references.load(std::memory_order_acquire) == 1) {
        // What lay past our text was nobody's, a NUL there included.
        if (block->firstNul >= start + length) block->firstNul = NO_NUL;
        block->used.store(static_cast<int>(start + total), std::memory_order_relaxed);
        return true;
    }
    int end = static_cast<int>(start + length);
    return block->used.compare_exchange_strong(end, static_cast<int>(start + total), std::memory_order_acq_rel);
}

void VariableText::add(const char *text, int64_t count) {
    if (!text || count <= 0) return;
    requireRoom(count);
    const int64_t total = length + count;
    if (block ? claim(total) : total < INLINE_SIZE) {
        memmove(data + length, text, static_cast<size_t>(count));
        if (block) noteNul(offset() + length, data + length, count);
        length = static_cast<int>(total);
        data[length] = 0;
        return;
    }
    // The bytes may lie in the old block: copied before it is let go.
    Block *fresh = makeBlock(grownCapacity(total), APPEND_NO_MEMORY);
    memcpy(fresh->bytes(), data, static_cast<size_t>(length));
    memcpy(fresh->bytes() + length, text, static_cast<size_t>(count));
    const int64_t before = length;
    const bool nulBefore = !withoutNul();
    adopt(fresh, total);
    if (nulBefore) noteNul(0, data, before);
    noteNul(before, data + before, count);
}

void VariableText::empty() {
    if (block && block->references.load(std::memory_order_acquire) == 1) {
        data = block->bytes();
        length = 0;
        data[0] = 0;
        block->used.store(0, std::memory_order_relaxed);
        block->firstNul = NO_NUL;
        return;
    }
    toInline(data, 0);
}

void VariableText::own() {
    if (length < INLINE_SIZE) {
        toInline(data, length);
        return;
    }
    const bool nulBefore = !withoutNul();
    Block *fresh = makeBlock(grownCapacity(length), APPEND_NO_MEMORY);
    memcpy(fresh->bytes(), data, static_cast<size_t>(length));
    adopt(fresh, length);
    if (nulBefore) noteNul(0, data, length);
}

void VariableText::setByte(int index, char value) {
    if (block && block->references.load(std::memory_order_acquire) != 1) own();
    data[index] = value;
    if (!block) return;
    const int64_t at = offset() + index;
    if (value == 0 && (block->firstNul == NO_NUL || at < block->firstNul))
        block->firstNul = static_cast<int>(at);
    else if (value != 0 && at == block->firstNul)
        block->firstNul = UNKNOWN_NUL;
}

const char *VariableText::terminated() {
    if (!block || data[length] == 0) return data;
    // Alone in the block: what lies past our prefix is nobody's.
    if (block->references.load(std::memory_order_acquire) == 1) {
        cutToPrefix();
        return data;
    }
    own();
    return data;
}

// A NUL of the block before our start says nothing of our text.
bool VariableText::withoutNul() const {
    if (block && block->firstNul != UNKNOWN_NUL) {
        const int64_t start = offset();
        if (block->firstNul >= start + length) return true;
        if (block->firstNul >= start) return false;
    }
    return memchr(data, 0, static_cast<size_t>(length)) == nullptr;
}

}  // namespace Orvanel
