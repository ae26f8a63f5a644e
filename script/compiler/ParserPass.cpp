// The pass itself: the comment-free copy of the text, the main loop over it,
// the line-map upkeep, the end checks and the failure report.
#include <cstring>

#include "core/Log.h"
#include "script/compiler/ParserPass.h"

namespace Orvanel {

// Makes room for count more bytes plus the NUL that finish() writes. The sum is 64-bit, so it
// can't wrap before it meets the limit. From an empty buffer, a count of 10 gives needed = 11 and
// grown = 11 + 5 + 2 = 18.
void ParserPass::reserve(int64_t count) {
    const int64_t needed = static_cast<int64_t>(size) + count + 1;
    if (needed <= capacity) return;
    if (needed > MAX_OUTPUT) Parser::error("Parser::preprocessor(): text is too large\n");
    int64_t grown = needed + needed / 2 + 2;
    // The clamp still leaves enough room, since needed has already passed the same limit.
    if (grown > MAX_OUTPUT) grown = MAX_OUTPUT;
    char *buffer = new char[grown];
    if (!buffer) Parser::error("Parser::preprocessor(): can't allocate memory\n");
    if (size) memcpy(buffer, out, size);
    delete[] out;
    out = buffer;
    capacity = static_cast<int>(grown);
}

// The text must not point into out, because growing deletes that buffer before the bytes are
// copied.
void ParserPass::append(const char *text, int count) {
    reserve(count);
    memcpy(out + size, text, count);
    size += count;
}

void ParserPass::copy(int count) {
    reserve(count);
    const int end = r + count;
    // Runs before size and r move, because the new offsets count from the old reader position.
    // With r = 10, size = 25 and a line feed at 12, the entry becomes 27.
    while (nextOffset < end) {
        (*lines)[nextEntry++] = size + (nextOffset - r);
        nextCf();
    }
    memcpy(out + size, in + r, count);
    size += count;
    r = end;
}

void ParserPass::mapEntries(int offset) {
    // Several entries can share one offset, as the line feeds of a removed block comment do, so
    // all of them are fixed in one go. After the last entry nextOffset is INT_MAX, which ends the
    // loop.
    while (nextOffset <= offset) {
        (*lines)[nextEntry++] = size;
        nextCf();
    }
}

int ParserPass::currentLine(int position) const {
    // The smallest k >= 1 with position < lines[k] among the fixed entries;
    // every entry not fixed yet lies at or after the write position.
    int low = 1, high = nextEntry;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (position < (*lines)[middle]) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

void ParserPass::commentPass(const char *text) {
    const size_t length = strlen(text);
    if (length > static_cast<size_t>(Parser::MAX_TEXT)) Parser::error("Parser::preprocessor(): text is too large\n");
    in = new char[length + 1];
    if (!in) Parser::error("Parser::preprocessor(): can't allocate memory\n");
    const char *s = text;
    // The line feed after a leading "#!" line stays, so the lines below keep their numbers.
    if (s[0] == '#' && s[1] == '!') {
        while (*s && *s != '\n') s++;
    }
    // Each branch writes at most as many bytes as it consumes, so length + 1 bytes hold the copy
    // and its NUL.
    char *o = in;
    while (*s) {
        const char c = *s;
        if (c == '/' && s[1] == '/') {
            s += 2;
            while (*s && *s != '\n') s++;
        } else if (c == '/' && s[1] == '*') {
            // Line feeds inside a block comment stand where the text goes on.
            s += 2;
            while (*s && !(s[0] == '*' && s[1] == '/')) {
                if (*s == '\n') lines->append(static_cast<int>(o - in));
                s++;
            }
            // An unclosed comment stops at the NUL, which must not be stepped over.
            if (*s) s += 2;
        } else if (c == '\r') {
            s++;
        } else if (c == '"' || c == '\'') {
            // Literals are copied whole, so a "//" inside a string starts no comment and a
            // carriage return there is kept.
            const int literal = Parser::literalLength(s);
            for (int i = 0; i < literal; i++) {
                if (s[i] == '\n') lines->append(static_cast<int>(o - in));
                *o++ = s[i];
            }
            s += literal;
        } else {
            if (c == '\n') lines->append(static_cast<int>(o - in));
            *o++ = c;
            s++;
        }
    }
    *o = 0;
    inLength = static_cast<int>(o - in);
    // The end of the text closes the last line, which may have no line feed: "a\nb" gives the
    // entries 0, 1 and 3.
    lines->append(inLength);
}

void ParserPass::directivePass() {
    nextEntry = 1;
    nextCf();
    while (r < inLength) {
        // Entries before the reader are fixed here; those at it wait, since
        // a word that ends at this delimiter may still be replaced.
        if (r > nextOffset) mapEntries(r - 1);
        const char c = in[r];
        if (c == '#' && isDirectivePosition(r)) {
            mapEntries(r);
            directive();
            if (cleared) return;
            continue;
        }
        if (!isActive()) {
            // Inactive text goes up to the next '#'; literals are skipped whole.
            if (c == '#') {
                // Steps over a '#' that starts no directive; the loop below stops at '#' and would
                // otherwise never get past it.
                r++;
                continue;
            }
            while (r < inLength && in[r] != '#') {
                if (in[r] == '"' || in[r] == '\'') {
                    r += Parser::literalLength(in + r);
                } else {
                    r++;
                }
            }
            continue;
        }
        // Tested before the delimiters, so that the quote in '"' doesn't open a string.
        const int constant = Parser::charConstantLength(in + r);
        if (constant) {
            wordStart = -1;
            copy(constant);
            continue;
        }
        if (!Parser::isDelimiter(c)) {
            mapEntries(r);
            if (wordStart < 0) {
                // Remembers where the word begins in the output and which entry was next, since
                // the word is written out before it is known whether it gets replaced.
                wordStart = size;
                wordEntry = nextEntry;
            }
            put(c);
            r++;
            continue;
        }
        // A delimiter ends the pending word. After a true answer the loop starts again from the
        // reader's position instead of copying c.
        if (wordStart >= 0 && expandWord()) continue;
        if (c == '"') {
            // Words inside a string are not expanded, and copy() fixes the line feeds within it.
            copy(Parser::literalLength(in + r));
        } else {
            mapEntries(r);
            put(c);
            r++;
        }
    }
    // Fixes what is left, including the closing entry at inLength, to the final size.
    mapEntries(inLength);
}

void ParserPass::finish() {
    out[size] = 0;
    // Set before the checks, so that a failure in them makes report() read the finished output and
    // leave the line map as it is.
    finished = true;
    Parser::check_braces(out, errorPosition);
    if (values.size()) Parser::error("Parser::preprocessor(): depth of stack is not zero\n");
}

char *ParserPass::run(const char *text) {
    fileValue = String::format("\"%s\"", sourceName);
    parser.putDefine("__FILE__", fileValue.get());
    Parser::SourceFile file;
    file.name = sourceName;
    file.lines.append(0);
    parser.files.append(static_cast<Parser::SourceFile &&>(file));
    record = parser.files.size() - 1;
    // Points into the stored record, so the passes fill the parser's own line map.
    lines = &parser.files[record].lines;

    commentPass(text ? text : "");
    // Besides saving regrowth, this makes out non-null even for an empty text, which the NUL
    // writes below depend on.
    reserve(static_cast<int64_t>(inLength) * 2);
    directivePass();
    if (!cleared) {
        finish();
    } else {
        out[0] = 0;
    }
    char *result = out;
    // Hands the buffer to the caller, who must free it with delete[]; otherwise the destructor
    // would free it too. After a throw it stays with the pass.
    out = nullptr;
    return result;
}

void ParserPass::report(const char *message) {
    if (errorPosition < 0) {
        Log::error("%s", message);
        return;
    }
    // Mid-pass, the text of the failing line is the written output followed
    // by the unread rest from the directive on; the entries not fixed yet are
    // placed in that text.
    StringStack<256> pending;
    const char *text = out;
    if (!finished) {
        pending.append(out, size);
        pending.append(in + directiveStart, inLength - directiveStart);
        text = pending.get();
        // An offset in the unread rest moves with it: with size = 40 and directiveStart = 100, an
        // entry of 130 becomes 70.
        for (int k = nextEntry; k < lines->size(); k++) (*lines)[k] = size + ((*lines)[k] - directiveStart);
    }
    int line;
    const int found = parser.findRecord(errorPosition, line);
    if (found < 0) {
        Log::error("%s", message);
        return;
    }
    Log::error("%s\n", parser.getLineText(text, errorPosition).get());
    Log::error("%s:%d: %s", parser.files[found].name.get(), line, message);
}

void Parser::check_braces(const char *text, int &errorPosition) {
    int parens = 0, braces = 0;
    // Counts both kinds independently and stops at the first closer without an opener, whose
    // offset is stored before error() leaves the function.
    for (int i = 0; text[i];) {
        const char c = text[i];
        if (c == '"') {
            i += literalLength(text + i);
            continue;
        }
        if (c == '\'') {
            const int constant = charConstantLength(text + i);
            if (constant) {
                i += constant;
                continue;
            }
        }
        if (c == '(') {
            parens++;
        } else if (c == ')' && --parens < 0) {
            errorPosition = i;
            error("Parser::check_braces(): some errors with count of '(' and ')' symbols\n");
        } else if (c == '{') {
            braces++;
        } else if (c == '}' && --braces < 0) {
            errorPosition = i;
            error("Parser::check_braces(): some errors with count of '{' and '}' symbols\n");
        }
        i++;
    }
    // A missing closer shows up only at the end and has no place of its own, so report() prints
    // the bare message.
    errorPosition = -1;
    if (parens) error("Parser::check_braces(): some errors with count of '(' and ')' symbols\n");
    if (braces) error("Parser::check_braces(): some errors with count of '{' and '}' symbols\n");
}

char *Parser::preprocessor(const char *text, const char *sourceName) {
    ParserPass pass(*this, sourceName);
    ExpansionText budget;
    // The pass is declared outside the try block because report() still needs its buffers and line
    // map after the throw.
    try {
        return pass.run(text);
    } catch (const char *message) {
        pass.report(message);
        Log::error("Parser::preprocessor(): can't load \"%s\" file\n", sourceName ? sourceName : "");
        // The records of a failed text describe nothing.
        pass.dropRecords();
        return nullptr;
    }
}

}  // namespace Orvanel
