#pragma once
// Result of String::split: a working copy of the text cut into NUL-terminated tokens.

namespace Orvanel {

class StringSplit {
public:
    StringSplit(const char *text, const char *delimiters);
    ~StringSplit();

    StringSplit(const StringSplit &) = delete;
    StringSplit &operator=(const StringSplit &) = delete;
    // Returned by value through guaranteed copy elision only.
    StringSplit(StringSplit &&) = delete;

    int size() const { return count; }
    const char *get(int index) const { return copy + offsets[index]; }
    const char *operator[](int index) const { return get(index); }

private:
    void addToken(int offset);
    void release();

    int length = 0;
    char *copy;
    char copyStorage[256];
    int count = 0;
    int capacity = 256;
    int *offsets;
    int offsetStorage[256];
};

}  // namespace Orvanel
