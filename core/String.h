#pragma once
// The byte string of the whole system: NUL-terminated UTF-8 text with a small
// inline buffer, an explicit heap-ownership bit and moves that hand heap
// buffers over instead of copying them.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "core/StringSplit.h"

namespace Orvanel {

template <int N>
class StringStack;

class String {
public:
    // Longest text a String can hold: its buffer size must fit the 31 capacity bits.
    static constexpr int64_t MAX_LENGTH = 0x7FFFFFFE;

    String();
    String(const char *text, int length = -1);
    String(const String &other);
    String(String &&other);
    ~String();

    String &operator=(const char *text);
    String &operator=(const String &other);
    String &operator=(String &&other);

    // Appends are inline so that a literal's length folds and the common case costs one copy.
    String &append(const char *text, int count) {
        appendBytes(text, count);
        return *this;
    }
    String &append(const char *text) {
        if (text) appendBytes(text, static_cast<int64_t>(strlen(text)));
        return *this;
    }
    String &append(const String &other) {
        appendBytes(other.data, other.length);
        return *this;
    }
    String &append(char c) {
        appendBytes(&c, 1);
        return *this;
    }
    // Throws append's too-long message when count more bytes would not fit,
    // so that a text built piece by piece is refused before it is built.
    void requireRoom(int64_t count) const;
    String &operator+=(const char *text) { return append(text); }
    String &operator+=(const String &other) { return append(other); }
    String &operator+=(char c) { return append(c); }

    void clear();

    int size() const { return length; }
    const char *get() const { return data; }
    char *get() { return data; }
    char operator[](int index) const { return data[index]; }
    char &operator[](int index) { return data[index]; }
    // Size in bytes of the current buffer and whether it is a heap buffer of this object.
    int getCapacity() const { return static_cast<int>(capacity & CAPACITY_MASK); }
    bool isAllocated() const { return (capacity & HEAP_BIT) != 0; }

    // Numeric parsers; they stop at the first byte that does not fit.
    static int atoi(const char *text);
    static int64_t atol(const char *text);
    static double atod(const char *text);

    // Paths.
    static StringStack<256> basename(const char *path);
    static StringStack<256> dirname(const char *path);
    static StringStack<256> extension(const char *name);
    static StringStack<256> extension(const char *name, const char *ext);
    static StringStack<256> absname(const char *base, const char *name);
    static StringStack<256> dirPath(const char *path);
    static StringStack<256> pathname(const char *path);
    static StringStack<256> relname(const char *base, const char *path);

    // Escaping, search and replace, splitting, trimming.
    static StringStack<256> addslashes(const char *text);
    static StringStack<256> stripslashes(const char *text);
    static StringStack<256> replace(const char *text, const char *from, const char *to,
                                    bool caseSensitive = true);
    static StringSplit split(const char *text, const char *delimiters);
    static StringStack<256> trim(const char *text, const char *characters = nullptr);

    // Substrings by byte and by UTF-8 code point; positions outside the text become spaces.
    static StringStack<256> substr(const char *text, int start, int count = -1);
    StringStack<256> substr(int start, int count = -1) const;
    static StringStack<256> utf8substr(const char *text, int start, int count = -1);

    // UTF-8 encoding of one code point, of a zero-terminated code point array
    // and of a zero-terminated UTF-16 text (surrogates are encoded unit by unit).
    static StringStack<256> unicodeToUtf8(unsigned int code);
    static StringStack<256> unicodeToUtf8(const uint32_t *codes);
    static StringStack<256> unicodeToUtf8(const char16_t *text);

    // Numbers to text.
    static StringStack<256> itoa(int value, int radix = 10);
    static StringStack<256> itoa(int64_t value, int radix = 10);
    static StringStack<256> ftoa(double value, int precision, bool clamp = false);
    static StringStack<256> ftoa(float value, int precision);
    static StringStack<256> memory(uint64_t bytes);

    // The system's printf engine: clears this string, then formats into it.
    String &vprintf(const char *format, va_list args);
    String &printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    static StringStack<256> vformat(const char *format, va_list args);
    static StringStack<256> format(const char *format, ...) __attribute__((format(printf, 1, 2)));

    // The system's scanf engine over this string's text; answers the number of
    // conversions. Targets: "%d" "%x" int *, "%ld" "%lx" int64_t *, "%f" float *,
    // "%lf" double *, "%s" and "%c" char *. The printf engine takes int for
    // integer fields and int64_t with 'l' or 'L'.
    int vscanf(const char *format, va_list args) const;
    int scanf(const char *format, ...) const;
    static int sscanf(const char *text, const char *format, ...);

protected:
    static constexpr uint32_t HEAP_BIT = 0x80000000u;
    static constexpr uint32_t CAPACITY_MASK = 0x7FFFFFFFu;

    // substr over a text whose length is known.
    static StringStack<256> substrOf(const char *text, int64_t length, int start, int count);

    // Starts empty on an own buffer of the given size (the inline one or a StringStack's).
    String(char *buffer, int bufferSize);
    // Fills a freshly made empty string: exact heap buffer when the own one is too small.
    void construct(const char *text, int64_t count);
    // Takes a moved-from source: its heap buffer, else a copy of its text.
    void constructMove(String &other);
    // Adopts the source's heap buffer, freeing ours; the source goes back to its inline buffer.
    void adopt(String &other);
    void resetToInline();
    // operator+ with a right rvalue: its heap buffer is taken whole while this is empty.
    void appendOrAdopt(String &right);
    // The bytes may be our own text, hence memmove here and a copy before freeing in appendGrow.
    void appendBytes(const char *text, int64_t count) {
        if (text && count > 0 && length + count < getCapacity()) {
            memmove(data + length, text, static_cast<size_t>(count));
            length += static_cast<int>(count);
            data[length] = 0;
        } else {
            appendGrow(text, count);
        }
    }
    void appendGrow(const char *text, int64_t count);
    void assignBytes(const char *text, int64_t count);

    int length;
    uint32_t capacity;
    char inlineBuffer[8];
    char *data;

    friend StringStack<256> operator+(String &&left, const char *right);
    friend StringStack<256> operator+(const String &left, const String &right);
    friend StringStack<256> operator+(const char *left, String &&right);
    friend StringStack<256> operator+(String &&left, String &&right);
    friend StringStack<256> operator+(const char *left, const String &right);
    friend StringStack<256> operator+(String &&left, const String &right);
    friend StringStack<256> operator+(const String &left, const char *right);
};

// A String whose first buffer of N bytes lies inside the object.
template <int N>
class StringStack : public String {
    static_assert(N >= 8, "a StringStack buffer is at least as large as the inline one");

public:
    StringStack() : String(stack, N) {}
    StringStack(const char *text, int count = -1) : String(stack, N) {
        construct(text, count);
    }
    StringStack(const String &other) : String(stack, N) { construct(other.get(), other.size()); }
    StringStack(const StringStack &other) : String(stack, N) { construct(other.get(), other.size()); }
    StringStack(String &&other) : String(stack, N) { constructMove(other); }
    StringStack(StringStack &&other) : String(stack, N) { constructMove(other); }

    // Plain String assignment; the implicit form would also copy the inline array.
    StringStack &operator=(const char *text) {
        String::operator=(text);
        return *this;
    }
    StringStack &operator=(const String &other) {
        String::operator=(other);
        return *this;
    }
    StringStack &operator=(const StringStack &other) {
        String::operator=(other);
        return *this;
    }
    StringStack &operator=(String &&other) {
        String::operator=(static_cast<String &&>(other));
        return *this;
    }
    StringStack &operator=(StringStack &&other) {
        String::operator=(static_cast<String &&>(other));
        return *this;
    }

protected:
    char stack[N];
};

bool operator==(const String &left, const String &right);
bool operator!=(const String &left, const String &right);
bool operator<(const String &left, const String &right);
bool operator>(const String &left, const String &right);
bool operator<=(const String &left, const String &right);
bool operator>=(const String &left, const String &right);

StringStack<256> operator+(String &&left, const char *right);
StringStack<256> operator+(const String &left, const String &right);
StringStack<256> operator+(const char *left, String &&right);
StringStack<256> operator+(String &&left, String &&right);
StringStack<256> operator+(const char *left, const String &right);
StringStack<256> operator+(String &&left, const String &right);
StringStack<256> operator+(const String &left, const char *right);

}  // namespace Orvanel
