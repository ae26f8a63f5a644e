// String, path and UTF-8 built-ins. Positions and lengths count bytes, except
// in utf8strlen and utf8substr, which count code points. Each built-in reads
// all of its arguments before it writes its result, since the result slot
// may hold the last argument.
#include "script/library/BuiltinStrings.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/Crc32.h"
#include "core/FileSystem.h"
#include "core/Vector.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace Builtin {

namespace {

const char *const WHITESPACE = " \t\n\r";

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The vector array of the calling thread's Interpreter.
Vector<Variable> &arrayVector(int id) {
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter) throwError("Interpreter::getStack(): unknown thread\n");
    return interpreter->getArrayVector(id);
}

// Decodes the code point at text: the lead byte announces the length and
// its payload bits, each further byte adds its low 6 bits whatever its high
// bits are, and a NUL ends the sequence early. Every byte's bits have their
// place by the announced length, so a cut sequence reads as if the missing
// bytes were zero. Answers the bytes read.
int decodeUtf8(const char *text, uint32_t &code) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    int length;
    if (lead >= 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else {
        code = lead;
        return 1;
    }
    code <<= 6 * (length - 1);
    int k = 1;
    for (; k < length && text[k]; k++) code |= (static_cast<unsigned char>(text[k]) & 0x3Fu) << 6 * (length - 1 - k);
    return k;
}

int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

bool equalAt(const char *text, const char *sub, size_t length, bool caseSensitive) {
    return (caseSensitive ? ::strncmp(text, sub, length) : ::strncasecmp(text, sub, length)) == 0;
}

// Index of the first (or last) start in s where sub compares equal; every
// start inside s is tried, so an empty sub is found at 0 of a non-empty s.
// A match must end inside s: its text need not end in a NUL.
int findText(const String &s, const char *sub, int caseSensitive, bool fromEnd) {
    if (!sub) return -1;
    const int64_t length = static_cast<int64_t>(::strlen(sub));
    const int count = s.size();
    if (caseSensitive && !fromEnd && count > 0) {
        const void *found = memmem(s.get(), static_cast<size_t>(count), sub, static_cast<size_t>(length));
        return found ? static_cast<int>(static_cast<const char *>(found) - s.get()) : -1;
    }
    for (int k = 0; k < count; k++) {
        const int i = fromEnd ? count - 1 - k : k;
        if (count - i >= length && equalAt(s.get() + i, sub, static_cast<size_t>(length), caseSensitive != 0)) return i;
    }
    return -1;
}

int findByte(const String &s, char c, int caseSensitive, bool fromEnd) {
    const char wanted = caseSensitive ? c : lowerAscii(c);
    const int count = s.size();
    for (int k = 0; k < count; k++) {
        const int i = fromEnd ? count - 1 - k : k;
        const char byte = caseSensitive ? s[i] : lowerAscii(s[i]);
        if (byte == wanted) return i;
    }
    return -1;
}

// Wildcard match of one text against '|'-separated alternatives. '?' takes
// any byte (or the end), a '*' jumps to the place where the bytes left in
// its alternative must line up with the end of the text, and an alternative
// followed by '|' needs to match only a prefix of the text.
bool wildcardMatch(const char *pattern, const char *text) {
    const size_t length = ::strlen(text);
    size_t t = 0;
    bool matched = true;
    const char *p = pattern;
    while (*p) {
        const char c = *p;
        if (c == '?') {
            if (t < length) t++;
        } else if (c == '*' && matched) {
            if (!p[1] || p[1] == '|') return true;
            size_t rest = 0;
            while (p[1 + rest] && p[1 + rest] != '|') rest++;
            t = length >= rest ? length - rest : length;
        } else if (c == '|') {
            if (matched) return true;
            t = 0;
            matched = true;
        } else {
            if (t >= length || text[t] != c) matched = false;
            if (t < length) t++;
        }
        p++;
    }
    return matched && t >= length;
}

}  // namespace

void strsplit(Variable &result, const char *text, const char *delimiters, int tokens) {
    Vector<Variable> &array = arrayVector(tokens);
    StringSplit parts = String::split(text, delimiters ? delimiters : WHITESPACE);
    // Sized once: a large result is one fresh block instead of a buffer grown
    // and moved step by step.
    array.clear();
    array.resize(parts.size());
    for (int i = 0; i < parts.size(); i++) array[i].setString(parts[i]);
    result.setInt(parts.size());
}

// The argument ends at its first NUL (see ExternArgument): its size is its C length.
void strlen(Variable &result, const String &s) { result.setInt(s.size()); }

void strchr(Variable &result, const String &s, char c, int caseSensitive) {
    result.setInt(findByte(s, c, caseSensitive, false));
}

void strrchr(Variable &result, const String &s, char c, int caseSensitive) {
    result.setInt(findByte(s, c, caseSensitive, true));
}

void strstr(Variable &result, const String &s, const char *sub, int caseSensitive) {
    result.setInt(findText(s, sub, caseSensitive, false));
}

void strrstr(Variable &result, const String &s, const char *sub, int caseSensitive) {
    result.setInt(findText(s, sub, caseSensitive, true));
}

// A null text compares as the empty one.
void strcmp(Variable &result, const char *a, const char *b) {
    result.setInt(sign(::strcmp(a ? a : "", b ? b : "")));
}

// A negative count compares whole texts, as the C library reads it unsigned.
void strncmp(Variable &result, const char *a, const char *b, int n) {
    result.setInt(sign(::strncmp(a ? a : "", b ? b : "", static_cast<size_t>(n))));
}

void memory(Variable &result, uint64_t bytes) { result.setString(String::memory(bytes)); }

void lower(Variable &result, const String &s) {
    StringStack<256> text(s);
    for (int i = 0; i < text.size(); i++) text[i] = lowerAscii(text[i]);
    result.setString(text);
}

void upper(Variable &result, const String &s) {
    StringStack<256> text(s);
    for (int i = 0; i < text.size(); i++) text[i] = upperAscii(text[i]);
    result.setString(text);
}

void trim(Variable &result, const char *s, const char *symbols) { result.setString(String::trim(s, symbols)); }

void replace(Variable &result, const char *s, const char *from, const char *to, int caseSensitive) {
    result.setString(String::replace(s, from, to, caseSensitive != 0));
}

// A long part lying inside the text shares the text's bytes: walking a long
// text by taking what is left after each find would otherwise copy the rest
// of the text per step. Any other part is copied, with the padding for the
// positions outside the text; a text with a NUL reads up to it.
void substr(Variable &result, const Variable &s, int start, int count) {
    if (s.type == Variable::STRING && s.string->withoutNul()) {
        const VariableText &text = *s.string;
        const int64_t wanted = count == -1 ? text.size() - static_cast<int64_t>(start) : count;
        if (wanted >= VARIABLE_TEXT_INLINE && start >= 0 && result.setStringPart(s, start, wanted)) return;
        // A short part that lies wholly inside the text (a character or a
        // word) goes over through a buffer on the stack, with no text object
        // between: the result slot may share the text's block.
        if (start >= 0 && wanted >= 0 && wanted < VARIABLE_TEXT_INLINE && start + wanted <= text.size()) {
            char part[VARIABLE_TEXT_INLINE];
            memcpy(part, text.get() + start, static_cast<size_t>(wanted));
            result.setString(part, wanted);
            return;
        }
        result.setString(text.substr(start, count));
        return;
    }
    result.setString(String::substr(s.getStringSafe(), start, count));
}

void addslashes(Variable &result, const char *s) { result.setString(String::addslashes(s)); }

void stripslashes(Variable &result, const char *s) { result.setString(String::stripslashes(s)); }

void dirname(Variable &result, const char *path) { result.setString(String::dirname(path)); }

void basename(Variable &result, const char *path) { result.setString(String::basename(path)); }

// Its own copy of the text: the file-system layer's buffer is reused by the next call.
StringStack<256> currdir() { return StringStack<256>(Orvanel::currdir()); }

void pathname(Variable &result, const char *path) { result.setString(String::pathname(path)); }

void extension_1(Variable &result, const char *name) { result.setString(String::extension(name)); }

void absname(Variable &result, const char *path, const char *name) {
    result.setString(String::absname(path, name));
}

void relname(Variable &result, const char *path, const char *name) {
    result.setString(String::relname(path, name));
}

void extension_2(Variable &result, const char *name, const char *ext) {
    result.setString(String::extension(name, ext));
}

// Elements up to the first 0; values without an encoding (above 0x1FFFFF,
// negative ones included) are left out.
void unicodeToUtf8(Variable &result, int codes) {
    Vector<Variable> &array = arrayVector(codes);
    StringStack<256> text;
    for (int i = 0; i < array.size(); i++) {
        const int code = array[i].getIntSafe();
        if (code == 0) break;
        text.append(String::unicodeToUtf8(static_cast<unsigned int>(code)));
    }
    result.setString(text);
}

// The code points are counted first and the array sized once: one element
// per byte of a long text, appended one by one, would move the growing
// array over and over.
void utf8ToUnicode(Variable &result, const char *text, int codes) {
    Vector<Variable> &array = arrayVector(codes);
    const char *start = text ? text : "";
    uint32_t code = 0;
    int count = 0;
    for (const char *p = start; *p; p += decodeUtf8(p, code)) count++;
    array.clear();
    array.resize(count + 1);
    const char *p = start;
    for (int i = 0; i < count; i++) {
        p += decodeUtf8(p, code);
        array[i].setInt(static_cast<int>(code));
    }
    array[count].setInt(0);
    result.setInt(static_cast<int>(p - start));
}

void utf8strlen(Variable &result, const char *text) {
    int count = 0;
    uint32_t code = 0;
    for (const char *p = text ? text : ""; *p; p += decodeUtf8(p, code)) count++;
    result.setInt(count);
}

void utf8substr(Variable &result, const char *text, int start, int count) {
    result.setString(String::utf8substr(text, start, count));
}

// A null pattern or text reads as the empty text.
void match(Variable &result, const char *pattern, const char *text) {
    result.setInt(wildcardMatch(pattern ? pattern : "", text ? text : "") ? 1 : 0);
}

void crc32(Variable &result, const String &s) {
    result.setInt(static_cast<int>(CRC32::of(s.get(), static_cast<size_t>(s.size()))));
}

}  // namespace Builtin
}  // namespace Orvanel
