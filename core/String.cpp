/*
 * Manages NUL-terminated text that starts in a buffer inside the object and goes to the heap once
 * it outgrows it. The top bit of capacity tells which of the two data points at, and a buffer is
 * freed only when that bit is set. Constructors first make a valid empty string, then construct or
 * constructMove fills it; later changes replace the text through assignBytes or adopt, or extend
 * it through appendGrow. Moving hands over a heap buffer but copies text held inside the source
 * object. The + operators start a result from the left operand and add the right.
 */
#include "core/String.h"

#include <cstring>
#include <utility>

namespace Orvanel {

namespace {

// Thrown as plain pointers, so a handler must catch const char *; the static text outlives the
// String that threw it.
const char *const CONSTRUCT_TOO_LONG = "String::String(): string is too long\n";
const char *const CONSTRUCT_NO_MEMORY = "String::String(): can't allocate memory\n";
const char *const ASSIGN_TOO_LONG = "String::operator=(): string is too long\n";
const char *const ASSIGN_NO_MEMORY = "String::operator=(): can't allocate memory\n";
const char *const APPEND_TOO_LONG = "String::append(): string is too long\n";
const char *const APPEND_NO_MEMORY = "String::append(): can't allocate memory\n";

// operator new answers null on failure; a String has no empty state to fall
// back to, so the failure leaves as the operation's constant text.
char *allocateBuffer(int64_t size, const char *failure) {
    char *buffer = new char[size];
    if (!buffer) throw failure;
    return buffer;
}

// Room for n bytes plus half again, so repeated appends copy O(n) bytes in total.
uint32_t grownCapacity(int64_t n) {
    // For n = 100 this gives 152. At the longest text the cap still leaves n + 1 bytes, enough for
    // the NUL, and keeps bit 31 free for HEAP_BIT.
    int64_t capacity = n + n / 2 + 2;
    return static_cast<uint32_t>(capacity > 0x7FFFFFFF ? 0x7FFFFFFF : capacity);
}

}  // namespace

String::String() : String(inlineBuffer, sizeof(inlineBuffer)) {}

String::String(char *buffer, int bufferSize)
    : length(0), capacity(static_cast<uint32_t>(bufferSize)), data(buffer) {
    data[0] = 0;
}

String::String(const char *text, int count) : String(inlineBuffer, sizeof(inlineBuffer)) {
    construct(text, count);
}

String::String(const String &other) : String(inlineBuffer, sizeof(inlineBuffer)) {
    construct(other.data, other.length);
}

String::String(String &&other) : String(inlineBuffer, sizeof(inlineBuffer)) {
    constructMove(other);
}

String::~String() {
    if (isAllocated()) delete[] data;
}

void String::construct(const char *text, int64_t count) {
    if (!text) return;
    // A negative count asks for measuring up to the NUL; any other count is taken as given, so
    // embedded NULs are copied too.
    if (count < 0) count = static_cast<int64_t>(strlen(text));
    if (count > MAX_LENGTH) throw CONSTRUCT_TOO_LONG;
    if (count + 1 > getCapacity()) {
        // With the 8-byte inline buffer, 7 characters stay inside and 8 allocate 9 bytes. A throw
        // here leaves data and capacity unchanged, so the destructor, which runs because the
        // delegated constructor has finished, frees nothing.
        data = allocateBuffer(count + 1, CONSTRUCT_NO_MEMORY);
        capacity = static_cast<uint32_t>(count + 1) | HEAP_BIT;
    }
    memcpy(data, text, static_cast<size_t>(count));
    length = static_cast<int>(count);
    data[length] = 0;
}

void String::constructMove(String &other) {
    if (other.isAllocated()) {
        length = other.length;
        capacity = other.capacity;
        data = other.data;
        other.resetToInline();
        return;
    }
    // This text lies inside the source object and would die with it, so its pointer can't be taken
    // over.
    construct(other.data, other.length);
    other.clear();
}

// Frees nothing: the caller must already have passed the heap buffer on, or it leaks. A
// StringStack source also ends up on the 8-byte buffer, not its larger one.
void String::resetToInline() {
    length = 0;
    capacity = sizeof(inlineBuffer);
    data = inlineBuffer;
    inlineBuffer[0] = 0;
}

// The source must own a heap buffer, which both callers check; otherwise data would point into
// another object.
void String::adopt(String &other) {
    if (this == &other) return;
    if (isAllocated()) delete[] data;
    length = other.length;
    capacity = other.capacity;
    data = other.data;
    other.resetToInline();
}

String &String::operator=(const char *text) {
    if (!text) {
        clear();
        return *this;
    }
    assignBytes(text, static_cast<int64_t>(strlen(text)));
    return *this;
}

String &String::operator=(const String &other) {
    assignBytes(other.data, other.length);
    return *this;
}

String &String::operator=(String &&other) {
    // Without this check, a string holding its text inside itself would be wiped by the clear
    // below.
    if (this == &other) return *this;
    if (other.isAllocated()) {
        adopt(other);
    } else {
        assignBytes(other.data, other.length);
        other.clear();
    }
    return *this;
}

// The text may lie inside our own buffer, so it is copied before the old buffer goes.
void String::assignBytes(const char *text, int64_t count) {
    if (text == data) return;
    if (count > MAX_LENGTH) throw ASSIGN_TOO_LONG;
    if (count + 1 > getCapacity()) {
        uint32_t newCapacity = grownCapacity(count);
        char *buffer = allocateBuffer(newCapacity, ASSIGN_NO_MEMORY);
        memcpy(buffer, text, static_cast<size_t>(count));
        if (isAllocated()) delete[] data;
        data = buffer;
        capacity = newCapacity | HEAP_BIT;
    } else {
        // The source may overlap the destination, as when a string is assigned its own tail, so
        // memcpy would not do.
        memmove(data, text, static_cast<size_t>(count));
    }
    length = static_cast<int>(count);
    data[length] = 0;
}

// The appended bytes may be our own text: they are read before the old buffer is freed.
void String::appendGrow(const char *text, int64_t count) {
    // appendBytes sends null and empty input here as well, not only text that lacks room.
    if (!text || count <= 0) return;
    int64_t total = length + count;
    if (total > MAX_LENGTH) throw APPEND_TOO_LONG;
    // Adding 1 byte to 7 in the inline buffer gives total 8 and a 14-byte heap buffer.
    uint32_t newCapacity = grownCapacity(total);
    char *buffer = allocateBuffer(newCapacity, APPEND_NO_MEMORY);
    memcpy(buffer, data, static_cast<size_t>(length));
    memcpy(buffer + length, text, static_cast<size_t>(count));
    if (isAllocated()) delete[] data;
    data = buffer;
    capacity = newCapacity | HEAP_BIT;
    length = static_cast<int>(total);
    data[length] = 0;
}

void String::requireRoom(int64_t count) const {
    // Subtracting from the limit can't overflow, whereas length + count could for a huge count.
    if (count > MAX_LENGTH - length) throw APPEND_TOO_LONG;
}

void String::appendOrAdopt(String &right) {
    if (length == 0 && right.isAllocated())
        adopt(right);
    else
        append(right);
}

// Keeps the current buffer, heap or not, so refilling the string can reuse its capacity.
void String::clear() {
    length = 0;
    data[0] = 0;
}

// Equality and order compare up to the NUL, as the ordered maps with String keys expect.
bool operator==(const String &left, const String &right) {
    if (left.size() != right.size()) return false;
    return left.get() == right.get() || strcmp(left.get(), right.get()) == 0;
}

bool operator!=(const String &left, const String &right) { return !(left == right); }
// strcmp compares bytes as unsigned values, so UTF-8 text sorts by code point, regardless of
// locale.
bool operator<(const String &left, const String &right) { return strcmp(left.get(), right.get()) < 0; }
bool operator>(const String &left, const String &right) { return strcmp(left.get(), right.get()) > 0; }
bool operator<=(const String &left, const String &right) { return strcmp(left.get(), right.get()) <= 0; }
bool operator>=(const String &left, const String &right) { return strcmp(left.get(), right.get()) >= 0; }

StringStack<256> operator+(String &&left, const char *right) {
    // In a chain such as a + b + c the temporary from the first step arrives here as left, so a
    // heap buffer travels along instead of being copied at each step.
    StringStack<256> result(std::move(left));
    result.append(right);
    return result;
}

StringStack<256> operator+(const String &left, const String &right) {
    StringStack<256> result(left);
    result.append(right);
    return result;
}

StringStack<256> operator+(const char *left, String &&right) {
    StringStack<256> result(left);
    result.appendOrAdopt(right);
    return result;
}

StringStack<256> operator+(String &&left, String &&right) {
    StringStack<256> result(std::move(left));
    // Right's buffer is taken only if left was empty; otherwise its bytes are copied and right
    // keeps its text.
    result.appendOrAdopt(right);
    return result;
}

StringStack<256> operator+(const char *left, const String &right) {
    StringStack<256> result(left);
    result.append(right);
    return result;
}

StringStack<256> operator+(String &&left, const String &right) {
    StringStack<256> result(std::move(left));
    result.append(right);
    return result;
}

StringStack<256> operator+(const String &left, const char *right) {
    StringStack<256> result(left);
    result.append(right);
    return result;
}

}  // namespace Orvanel
