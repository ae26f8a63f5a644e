/*
 * Splits a line into words in one pass, without expanding variables or patterns. splitCommandLine
 * skips blanks and hands each word's start to readWord, which returns where the word ended, or
 * null for a malformed line.
 */
#include "core/CommandLine.h"

namespace Orvanel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads one word from p into word; null when the line ends inside a quote or
// right after an escaping '\'.
const char *readWord(const char *p, String &word) {
    // Only a blank outside quotes ends the word, so a'b c'd is read as the single word "ab cd".
    while (*p && !isBlank(*p)) {
        const char c = *p++;
        if (c == '\'') {
            const char *end = p;
            while (*end && *end != '\'') end++;
            if (!*end) return nullptr;
            word.append(p, static_cast<int>(end - p));
            p = end + 1;
        } else if (c == '"') {
            while (*p && *p != '"') {
                if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) p++;
                word.append(*p++);
            }
            if (!*p) return nullptr;
            p++;
        } else if (c == '\\') {
            if (!*p) return nullptr;
            word.append(*p++);
        } else {
            word.append(c);
        }
    }
    return p;
}

}  // namespace

bool splitCommandLine(const char *line, Vector<String> &words) {
    words.clear();
    if (!line) return true;
    const char *p = line;
    while (true) {
        while (isBlank(*p)) p++;
        if (!*p) return true;
        // Made before any byte is read, so a bare pair of quotes still yields a word.
        String word;
        p = readWord(p, word);
        if (!p) {
            // Drops the good words found earlier too.
            words.clear();
            return false;
        }
        words.append(static_cast<String &&>(word));
    }
}

}  // namespace Orvanel
