/*
 * Cuts a text into tokens inside one private copy and records where each token starts as an offset
 * into that copy. The constructor does all the scanning, addToken() grows the offset list, and
 * release() frees whatever outgrew the inline arrays.
 */
#include "core/StringSplit.h"

#include <cstring>

#include "core/String.h"

namespace Orvanel {

namespace {

const char *const SPLIT_NO_MEMORY = "String::split(): can't allocate memory\n";

}  // namespace

// Tokens are maximal runs of non-delimiter bytes cut in place in a copy of the
// text; a '\' before a delimiter keeps the delimiter in the token.
StringSplit::StringSplit(const char *text, const char *delimiters) : copy(copyStorage), offsets(offsetStorage) {
    if (!text) text = "";
    if (!delimiters) delimiters = "";
    length = static_cast<int>(strlen(text));
    // Each input byte writes at most one output byte, so length + 1 is enough: 255 bytes still fit
    // inline, 256 go to the heap.
    if (length + 1 > static_cast<int>(sizeof(copyStorage))) {
        copy = new char[length + 1];
        if (!copy) throw SPLIT_NO_MEMORY;
    }
    // One table lookup per byte instead of a walk over the delimiters.
    bool delimiter[256] = {};
    // The entry for NUL stays false, so a delimiter run stops at the text's end and a final '\' is
    // kept.
    for (const char *d = delimiters; *d; d++) delimiter[static_cast<unsigned char>(*d)] = true;
    auto isDelimiter = [&delimiter](char c) { return delimiter[static_cast<unsigned char>(c)]; };
    char *out = copy;
    int tokenStart = -1;
    try {
        while (*text) {
            if (isDelimiter(*text)) {
                while (isDelimiter(*text)) {
                    *out++ = 0;
                    text++;
                }
                if (tokenStart >= 0) addToken(tokenStart);
                tokenStart = -1;
                continue;
            }
            if (*text == '\\' && isDelimiter(text[1])) text++;
            // Counted in the copy, where dropped backslashes shift positions: a\,b,,c split at ','
            // gives "a,b" at 0 and "c" at 5.
            if (tokenStart < 0) tokenStart = static_cast<int>(out - copy);
            *out++ = *text++;
        }
        if (tokenStart >= 0) addToken(tokenStart);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws.
        release();
        throw;
    }
    *out = 0;
}

StringSplit::~StringSplit() { release(); }

void StringSplit::release() {
    if (copy != copyStorage) delete[] copy;
    if (offsets != offsetStorage) delete[] offsets;
    copy = copyStorage;
    offsets = offsetStorage;
}

void StringSplit::addToken(int offset) {
    if (count == capacity) {
        // The first growth goes from 256 to 514 entries.
        int newCapacity = count * 2 + 2;
        int *grown = new int[newCapacity];
        if (!grown) throw SPLIT_NO_MEMORY;
        memcpy(grown, offsets, sizeof(int) * count);
        if (offsets != offsetStorage) delete[] offsets;
        offsets = grown;
        capacity = newCapacity;
    }
    offsets[count++] = offset;
}

StringSplit String::split(const char *text, const char *delimiters) { return StringSplit(text, delimiters); }

}  // namespace Orvanel
