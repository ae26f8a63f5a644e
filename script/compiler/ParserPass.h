#pragma once
// One call of the preprocessor, shared by the sources of the pass: the
// buffers, the line-map upkeep, the condition stacks and the directives.
#include <climits>
#include <cstdint>

#include "core/String.h"
#include "core/Vector.h"
#include "script/compiler/Parser.h"

namespace Orvanel {

// One call of the preprocessor. The comment-free text is read from one
// buffer and the result written to another; each line-map entry holds the
// comment-free offset of its line feed until the reader passes it, and is
// then fixed to the write position, so the upkeep stays linear.
class ParserPass {
public:
    ParserPass(Parser &parser, const char *sourceName)
        : parser(parser), sourceName(sourceName ? sourceName : ""), firstRecord(parser.files.size()) {}
    ~ParserPass() {
        delete[] in;
        delete[] out;
    }

    char *run(const char *text);
    void report(const char *message);
    void dropRecords() { parser.files.resize(firstRecord); }

    // The result never outgrows the int offsets of the line map.
    static constexpr int64_t MAX_OUTPUT = 0x7FFFFFF0;

private:
    void commentPass(const char *text);
    void directivePass();
    void finish();

    void reserve(int64_t count);
    void put(char c) {
        if (size + 2 > capacity) reserve(1);
        out[size++] = c;
    }
    void append(const char *text, int count);
    // Copies input bytes, fixing the entries of the line feeds among them.
    void copy(int count);
    // Fixes every entry whose line feed stands at or before the offset to the write position.
    void mapEntries(int offset);
    void nextCf() { nextOffset = nextEntry < lines->size() ? (*lines)[nextEntry] : INT_MAX; }
    int currentLine(int position) const;

    bool isDirectivePosition(int offset) const;
    void directive();
    int execute(const String &word, const String &line);
    void include(const String &name);
    void clear();
    bool expandWord();

    bool isActive() const { return zeroCount == 0; }
    void push(int value, int kind);
    void setTop(int value);
    void pop();
    void requireLevel(const char *message) const {
        if (values.size() == 0) Parser::error("%s", message);
    }

    Parser &parser;
    const char *sourceName;
    StringStack<256> fileValue;
    int firstRecord;
    int record = -1;
    Vector<int> *lines = nullptr;

    char *in = nullptr;
    int inLength = 0;
    char *out = nullptr;
    int size = 0;
    int capacity = 0;
    int r = 0;

    int nextEntry = 1;
    int nextOffset = INT_MAX;

    VectorStack<int, 128> values, taken, kinds;
    int zeroCount = 0;

    int wordStart = -1;
    int wordEntry = 0;
    int directiveStart = -1;
    int errorPosition = -1;
    bool finished = false;
    bool cleared = false;
};

}  // namespace Orvanel
