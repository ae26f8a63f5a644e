// Text utilities: escaping, search and replace, trimming, substrings and UTF-8 encoding.
#include <algorithm>
#include <cstring>

#include "core/String.h"

namespace Orvanel {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive compare of the first n bytes, ASCII letters only.
bool equalIgnoringCase(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
        if (!a[i]) return true;
    }
    return true;
}

// The first place in text where sub (of length n, n > 0) starts, ASCII
// letters compared without case; null where there is none.
const char *findIgnoringCase(const char *text, const char *sub, size_t n) {
    const char first = lowerAscii(*sub);
    for (; *text; text++) {
        if (lowerAscii(*text) == first && equalIgnoringCase(text, sub, n)) return text;
    }
    return nullptr;
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// Bytes of the UTF-8 code point at text: by lead byte, cut short at a NUL.
int codePointLength(const char *text) {
    unsigned char lead = static_cast<unsigned char>(*text);
    int length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    int k = 1;
    while (k < length && text[k]) k++;
    return k;
}

// Code points above 0x1FFFFF have no encoding here and append nothing.
void appendUtf8(String &out, uint32_t code) {
    char bytes[4];
    int count;
    if (code <= 0x7F) {
        bytes[0] = static_cast<char>(code);
        count = 1;
    } else if (code <= 0x7FF) {
        bytes[0] = static_cast<char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        count = 2;
    } else if (code <= 0xFFFF) {
        bytes[0] = static_cast<char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
        count = 3;
    } else if (code <= 0x1FFFFF) {
        bytes[0] = static_cast<char>(0xF0 | (code >> 18));
        bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
        count = 4;
    } else {
        return;
    }
    out.append(bytes, count);
}

}  // namespace

// The bytes between two escaped ones go over in one copy: an escape per
// byte appended one at a time made a long text cost a call per byte.
StringStack<256> String::addslashes(const char *text) {
    StringStack<256> result;
    if (!text) return result;
    while (*text) {
        const size_t run = strcspn(text, "\t\n\r\"\\");
        if (run) {
            result.requireRoom(static_cast<int64_t>(run));
            result.append(text, static_cast<int>(run));
            text += run;
            continue;
        }
        switch (*text++) {
            case '\t': result.append("\\t", 2); break;
            case '\n': result.append("\\n", 2); break;
            case '\r': result.append("\\r", 2); break;
            case '"': result.append("\\\"", 2); break;
            default: result.append("\\\\", 2); break;
        }
    }
    return result;
}

// Unknown sequences, a "\0" without two octal digits and a final '\' are kept as written.
StringStack<256> String::stripslashes(const char *text) {
    StringStack<256> result;
    if (!text) return result;
    while (*text) {
        // The run up to the next backslash goes in whole: a long literal is
        // one copy, not one append per byte.
        const char *slash = strchr(text, '\\');
        if (slash != text) {
            const size_t run = slash ? static_cast<size_t>(slash - text) : strlen(text);
            result.requireRoom(static_cast<int64_t>(run));
            result.append(text, static_cast<int>(run));
            text += run;
            continue;
        }
        char next = text[1];
        switch (next) {
            case 0:
                result.append('\\');
                return result;
            case '"': result.append('"'); text += 2; break;
            case '\\': result.append('\\'); text += 2; break;
            case 'n': result.append('\n'); text += 2; break;
            case 'r': result.append('\r'); text += 2; break;
            case 't': result.append('\t'); text += 2; break;
            case '0':
                if (isOctal(text[2]) && isOctal(text[3])) {
                    result.append(static_cast<char>((text[2] - '0') * 8 + (text[3] - '0')));
                    text += 4;
                    break;
                }
                [[fallthrough]];
            default:
                result.append(text, 2);
                text += 2;
                break;
        }
    }
    return result;
}

// Each match is found by a search and the run before it goes over in one
// copy; comparing and appending at every byte made a replace over a long
// text cost several calls per byte. Matches are taken left to right and
// never overlap ("aaa", "aa" -> one match).
StringStack<256> String::replace(const char *text, const char *from, const char *to, bool caseSensitive) {
    StringStack<256> result;
    if (!text || !from || !to) return result;
    size_t fromLength = strlen(from);
    if (!fromLength) return StringStack<256>(text);
    int toLength = static_cast<int>(strlen(to));
    while (*text) {
        const char *match = caseSensitive ? strstr(text, from) : findIgnoringCase(text, from, fromLength);
        const size_t run = match ? static_cast<size_t>(match - text) : strlen(text);
        result.requireRoom(static_cast<int64_t>(run));
        result.append(text, static_cast<int>(run));
        if (!match) break;
        result.append(to, toLength);
        text = match + fromLength;
    }
    return result;
}

StringStack<256> String::trim(const char *text, const char *characters) {
    if (!text) return StringStack<256>();
    if (!characters) characters = " ";
    auto inSet = [characters](char c) { return c && strchr(characters, c); };
    while (inSet(*text)) text++;
    const char *end = text + strlen(text);
    while (end > text && inSet(end[-1])) end--;
    return StringStack<256>(text, static_cast<int>(end - text));
}

// Exactly count bytes; positions outside the text come out as spaces.
StringStack<256> String::substr(const char *text, int start, int count) {
    if (!text) text = "";
    return substrOf(text, static_cast<int64_t>(strlen(text)), start, count);
}

// A String's own length is used as it is: a scan of the text for its end
// would make a walk over a long text by one-byte pieces quadratic.
StringStack<256> String::substr(int start, int count) const { return substrOf(data, length, start, count); }

StringStack<256> String::substrOf(const char *text, int64_t length, int start, int count) {
    StringStack<256> result;
    int64_t wanted = count == -1 ? length - start : count;
    result.requireRoom(wanted);
    for (int64_t i = 0; i < wanted;) {
        const int64_t position = start + i;
        if (position >= 0 && position < length) {
            // The part inside the text goes over in one copy.
            const int64_t inside = std::min(wanted - i, length - position);
            result.append(text + position, static_cast<int>(inside));
            i += inside;
        } else {
            result.append(' ');
            i++;
        }
    }
    return result;
}

// The same rule as substr, counted in code points; each one is copied whole.
// Walks the text only as far as the result reaches: picking one code point
// at a time out of a long text must not count the whole text per call.
StringStack<256> String::utf8substr(const char *text, int start, int count) {
    StringStack<256> result;
    if (!text) text = "";
    const char *p = text;
    int64_t skipped = 0;
    for (; skipped < start && *p; skipped++) p += codePointLength(p);
    int64_t wanted = count;
    if (count == -1) {
        int64_t rest = 0;
        for (const char *q = p; *q; q += codePointLength(q)) rest++;
        wanted = skipped + rest - start;
    }
    // Every code point takes a byte at least.
    result.requireRoom(wanted);
    for (int64_t i = 0; i < wanted; i++) {
        // Before the text, or past its end: a space.
        if (start + i < 0 || !*p) {
            result.append(' ');
        } else {
            int length = codePointLength(p);
            result.append(p, length);
            p += length;
        }
    }
    return result;
}

StringStack<256> String::unicodeToUtf8(unsigned int code) {
    StringStack<256> result;
    appendUtf8(result, code);
    return result;
}

StringStack<256> String::unicodeToUtf8(const uint32_t *codes) {
    StringStack<256> result;
    if (codes)
        for (; *codes; codes++) appendUtf8(result, *codes);
    return result;
}

// Each UTF-16 unit on its own: surrogate pairs become two three-byte sequences.
StringStack<256> String::unicodeToUtf8(const char16_t *text) {
    StringStack<256> result;
    if (text)
        for (; *text; text++) appendUtf8(result, *text);
    return result;
}

}  // namespace Orvanel
