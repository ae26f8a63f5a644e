// The directives of the preprocessor: conditionals, defines, includes and
// the rest, and the expansion of a define used in ordinary text.
#include <cstring>

#include "core/Log.h"
#include "script/compiler/ParserPass.h"

namespace Orvanel {

namespace {

// A file that includes itself would otherwise recurse until the stack ends.
constexpr int MAX_INCLUDES = 64;

// Counts the include() loads in progress on this thread. With 64 of them open the next include is
// refused before load() is called, so its text stays null and include() throws after the printed
// message.
thread_local int includeDepth = 0;

// Being a guard, it lowers the count even when an exception leaves the nested load.
struct IncludeGuard {
    IncludeGuard() { includeDepth++; }
    ~IncludeGuard() { includeDepth--; }
};

}  // namespace

// A '#' opens a directive only when nothing but spaces and tabs stands between it and the start of
// the text or the previous line feed.
bool ParserPass::isDirectivePosition(int offset) const {
    int i = offset - 1;
    while (i >= 0 && (in[i] == ' ' || in[i] == '\t')) i--;
    return i < 0 || in[i] == '\n';
}

// Opens a conditional level. zeroCount keeps the number of levels whose value is 0, and every
// change to values must keep it in step. taken remembers whether a branch of this level has
// already been active.
void ParserPass::push(int value, int kind) {
    values.append(value);
    if (!value) zeroCount++;
    taken.append(isActive() ? 1 : 0);
    kinds.append(kind);
}

void ParserPass::setTop(int value) {
    const int top = values.size() - 1;
    if (!values[top]) zeroCount--;
    if (!value) zeroCount++;
    values[top] = value;
    // taken is only ever raised here, so once a branch has been active no later #elif or #else of
    // the level can be chosen.
    if (isActive()) taken[top] = 1;
}

void ParserPass::pop() {
    // The value has to be read before it is popped, or zeroCount would keep counting a level that
    // is gone.
    if (!values[values.size() - 1]) zeroCount--;
    values.pop();
    taken.pop();
    kinds.pop();
}

void ParserPass::clear() {
    // The text ends empty; every record of this call then covers no text.
    size = 0;
    cleared = true;
    // With every entry 0 the range of a record is empty, so findRecord() passes over it. Records
    // from this one on include those of files already included here.
    for (int i = record; i < parser.files.size(); i++) {
        Vector<int> &entries = parser.files[i].lines;
        for (int k = 0; k < entries.size(); k++) entries[k] = 0;
    }
}

void ParserPass::include(const String &given) {
    StringStack<256> name(given);
    if (parser.isDefined(name.get())) name = parser.getDefine(name.get());
    StringStack<256> path = parser.findIncludeFile(name.get());
    const int before = parser.files.size();
    char *text = nullptr;
    if (includeDepth >= MAX_INCLUDES) {
        Log::error("Parser::preprocessor(): includes are nested too deep at \"%s\" file\n", name.get());
    } else {
        IncludeGuard guard;
        text = parser.load(path.get());
    }
    parser.putDefine("__FILE__", fileValue.get());
    // Loading may add records to parser.files and move its elements, so the pointer is fetched
    // again by index.
    lines = &parser.files[record].lines;
    if (!text) Parser::error("Parser::preprocessor(): can't include \"%s\" file\n", name.get());
    // The included records become offsets of this output.
    for (int i = before; i < parser.files.size(); i++) {
        Vector<int> &entries = parser.files[i].lines;
        for (int k = 0; k < entries.size(); k++) entries[k] += size;
    }
    const size_t length = strlen(text);
    // The loaded buffer belongs to this function, so it is released on the failure path too.
    try {
        reserve(static_cast<int64_t>(length));
        append(text, static_cast<int>(length));
    } catch (const char *) {
        delete[] text;
        throw;
    }
    delete[] text;
}

// Runs one directive on the rest of its line and answers how many characters it used; directive()
// reports what is left. Conditionals keep the level stack balanced in inactive text as well.
int ParserPass::execute(const String &word, const String &line) {
    const char *text = line.get();
    const char *w = word.get();
    StringStack<256> arg;
    if (!strcmp(w, "if") || !strcmp(w, "ifdef") || !strcmp(w, "ifndef")) {
        const int n = Parser::readLine(text, arg);
        if (arg.size() == 0) Parser::error("Parser::preprocessor(): bad #%s argument\n", w);
        int value = 0;
        // In inactive text the condition is not evaluated, so unknown names there cannot fail; the
        // level is pushed with 0.
        if (isActive()) {
            // The third character tells the three words apart: the end of "if", 'd' in "ifdef",
            // 'n' in "ifndef".
            if (w[2] == 0) {
                value = parser.parse_if(arg.get()) != 0;
            } else {
                value = parser.parse_ifdef(arg.get()) != 0;
                if (w[2] == 'n') value = !value;
            }
        }
        push(value, w[2] == 0 ? 1 : 0);
        return n;
    }
    if (!strcmp(w, "else")) {
        requireLevel("Parser::preprocessor(): #else is before #if\n");
        const int top = values.size() - 1;
        // For #if 1, #elif 1, #else the level holds 1 with taken 1, then 0, and here !0 && !1
        // keeps it at 0.
        setTop(!values[top] && !taken[top]);
        return 0;
    }
    if (!strcmp(w, "elif")) {
        const int n = Parser::readLine(text, arg);
        if (arg.size() == 0) Parser::error("Parser::preprocessor(): bad #elif argument\n");
        requireLevel("Parser::preprocessor(): #elif is before #if\n");
        const int top = values.size() - 1;
        // Evaluated by the kind of the level, in inactive text too.
        const int value = kinds[top] ? parser.parse_if(arg.get()) : parser.parse_ifdef(arg.get());
        setTop(value && !taken[top]);
        return n;
    }
    if (!strcmp(w, "endif")) {
        requireLevel("Parser::preprocessor(): #endif is before #if\n");
        pop();
        return 0;
    }
    if (!strcmp(w, "pragma")) {
        const int n = Parser::readLine(text, arg);
        if (isActive()) parser.addPragma(arg.get());
        return n;
    }
    if (!strcmp(w, "define")) {
        StringStack<64> name;
        const int n = Parser::readName(text, name);
        if (isActive()) {
            const char *s = text + n;
            bool hasArgs = false;
            if (Parser::getSymbol(s) == '(') {
                s += Parser::readBlock(s, arg, '(', ')');
                hasArgs = true;
            }
            s += Parser::skipSpaces(s);
            parser.setDefine(name.get(), s, hasArgs ? arg.get() : "");
        }
        // The value runs to the end of the line, so nothing counts as extra, even when the define
        // is skipped.
        return line.size();
    }
    if (!strcmp(w, "undef")) {
        StringStack<64> name;
        const int n = Parser::readName(text, name);
        if (isActive()) parser.removeDefine(name.get());
        return n;
    }
    if (!strcmp(w, "clear")) {
        if (isActive()) {
            clear();
            return line.size();
        }
        return 0;
    }
    if (!strcmp(w, "include")) {
        if (Parser::getSymbol(text) != '<') Parser::expectSymbol(text, '<');
        const int n = Parser::readBlock(text, arg, '<', '>');
        if (isActive()) include(String::trim(arg.get(), "\""));
        return n;
    }
    if (!strcmp(w, "warning")) {
        const int n = Parser::readLine(text, arg);
        if (isActive()) Log::error("Parser::preprocessor(): warning: \"%s\"\n", arg.get());
        return n;
    }
    if (!strcmp(w, "error")) {
        const int n = Parser::readLine(text, arg);
        if (isActive()) Parser::error("Parser::preprocessor(): error: \"%s\"\n", arg.get());
        return n;
    }
    if (!strcmp(w, "region") || !strcmp(w, "endregion")) return 0;
    // Reached in inactive text too, so a misspelled directive fails even inside a skipped branch.
    Parser::error("Parser::preprocessor(): unknown preprocessor directive #%s\n", w);
}

void ParserPass::directive() {
    if (in[r + 1] == '#') {
        // "##" at a line start is no directive: one '#' in active text.
        if (isActive()) put('#');
        r += 2;
        return;
    }
    directiveStart = r;
    // Stays set if execute() throws, marking where in the output the failing directive stood.
    errorPosition = size;
    int p = r + 1;
    StringStack<64> word;
    p += Parser::readToken(in + p, word);
    while (in[p] == ' ' || in[p] == '\t' || in[p] == '\r') p++;
    StringStack<256> line;
    if (in[p] && in[p] != '\n') p += Parser::readLine(in + p, line);
    const int used = execute(word, line);
    if (cleared) return;
    const char *rest = line.get() + used;
    rest += Parser::skipSpaces(rest);
    if (*rest) Log::error("Parser::preprocessor(): extra tokens at end of #%s directive\n\"%s\"\n", word.get(), rest);
    // The directive's text leaves the output; its line feeds stand where the text goes on.
    errorPosition = -1;
    r = p;
}

// Replaces the word just written at the end of the output if it names a define. With "x = MAX" and
// MAX as 16, start is 4, size drops from 7 to 4 and the output becomes "x = 16". True only if an
// argument list was consumed from the input, so an object-like define answers false although it
// was expanded.
bool ParserPass::expandWord() {
    const int start = wordStart;
    wordStart = -1;
    const Parser::Define *define = parser.findDefine(out + start, size - start);
    if (!define) return false;
    // Entries fixed inside the word (a comment split it) move to its start.
    for (int k = wordEntry; k < nextEntry; k++) {
        if ((*lines)[k] > start) (*lines)[k] = start;
    }
    parser.putDefine("__LINE__", String::itoa(currentLine(start)).get());
    StringStack<256> expansion;
    // Expanded into a separate buffer before size is cut, so a failing expansion leaves the output
    // as it was.
    const int consumed = parser.parse_define(*define, in + r, expansion);
    size = start;
    append(expansion.get(), expansion.size());
    r += consumed;
    return consumed > 0;
}

}  // namespace Orvanel
