#pragma once
// The preprocessor and lexer of the script language. A Parser turns a source
// file into the preprocessed text that the compiler reads, keeps the define
// table, the pragmas and the include directories, and maps every offset of
// the last preprocessed text back to its source file, line and line text.
// The scanners are static: they hold the text rules of the whole compiler.
#include "core/Map.h"
#include "core/Set.h"
#include "core/String.h"
#include "core/Vector.h"

namespace Orvanel {

class Stream;

class Parser {
public:
    struct Define {
        String name;
        String value;        // empty for a define without value
        Vector<String> args; // parameter names; empty for an object-like define
    };

    struct SourceFile {
        String name;
        // Entry 0: where the text begins in the preprocessed text; entry k:
        // where its k-th line feed stands (or would stand); last: where it ends.
        Vector<int> lines;
    };

    // Longest text the line map can address: offsets are ints and the
    // preprocessor starts with an output of twice the text.
    static constexpr int MAX_TEXT = 0x1FFFFFFF;

    Parser();
    ~Parser();

    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    // Preprocessed text in a new buffer (release with delete[]), or null after
    // a failure that has already been printed.
    char *load(const char *name);
    char *preprocessor(const char *text, const char *sourceName);

    // Defines. Failures of these are printed, never thrown.
    void setDefine(const char *name, const char *value, const char *args);
    void setDefines(const char *list);
    void removeDefine(const char *name);
    bool isDefined(const char *name) const;
    const String &getDefine(const char *name) const;
    void addDefaultDefines();

    void addPragma(const char *text);
    bool isPragma(const char *text) const;

    void addIncludePath(const char *directory);
    StringStack<256> findIncludeFile(const char *name) const;
    int getNumIncludePaths() const { return includePaths.size(); }
    const char *getIncludePath(int index) const { return includePaths[index].get(); }

    // Line map of the last preprocessed text.
    void clearFiles();
    StringStack<256> getLineText(const char *text, int position) const;
    int getLineNumber(int position) const;
    const char *getFileName(int position) const;

    // Formats the message into a per-thread buffer and throws its characters
    // as a const char *.
    [[noreturn]] static void error(const char *format, ...) __attribute__((format(printf, 1, 2)));

    // Macro expansion: one use (text follows the name), every use inside a
    // text, and literals passed through untouched.
    int parse_define(const Define &define, const char *text, String &out) const;
    // Held while a text is preprocessed (its includes nest inside): all the
    // text's macro uses share one expansion work budget.
    struct ExpansionText {
        ExpansionText();
        ~ExpansionText();
        ExpansionText(const ExpansionText &) = delete;
        ExpansionText &operator=(const ExpansionText &) = delete;
    };
    int expandText(const Define *skip, const char *text, String &out) const;
    static int copyLiteral(const char *text, String &out);

    // Conditions of #if / #elif and of #ifdef / #ifndef.
    int parse_if(const char *text) const;
    int parse_ifdef(const char *text) const;

    // Scanners: each answers the bytes consumed, leading blanks included.
    static int skipSpaces(const char *text);
    static int getSymbol(const char *text);
    static int expectSymbol(const char *text, int symbol);
    static int readName(const char *text, String &name);
    static int expectName(const char *text, const char *name);
    static int readToken(const char *text, String &token);
    static int readLine(const char *text, String &line);
    static int readConstant(const char *text, String &constant);
    static int readBlock(const char *text, String &block, int open, int close);
    static int readArea(const char *text, String &area);

    // The compiled-state record: pragmas, defines and source-file records.
    int saveState(Stream *stream) const;
    int restoreState(Stream *stream);

    // Character classes shared by the preprocessor and the compiler.
    static bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isNameStart(int c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c == '~';
    }
    static bool isNameChar(int c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
    static bool isDelimiter(int c);
    // Length of a literal whose opening quote is at text[0], closing quote
    // included; an unterminated literal runs to the end of the text.
    static int literalLength(const char *text);
    // 3 or 4 for a character constant of the exact forms 'c' and '\c', else 0.
    static int charConstantLength(const char *text);

    // Everything a load changes: include directories, pragmas, defines and
    // source-file records. A load takes a copy first and puts it back last.
    struct Settings {
        Vector<String> includePaths;
        Set<String> pragmas;
        Map<String, Define> defines;
        Vector<SourceFile> files;
    };
    Settings getSettings() const;
    void setSettings(Settings &&settings);

    const Map<String, Define> &getDefines() const { return defines; }
    const Set<String> &getPragmas() const { return pragmas; }
    const Vector<SourceFile> &getFiles() const { return files; }

private:
    friend class ParserPass;

    const Define *findDefine(const char *name, int length) const;
    // Writes a define without the "already defined" message (__FILE__, __LINE__).
    void putDefine(const char *name, const char *value);
    // Index of the record covering the position (the last one wins), or -1;
    // line receives the line number.
    int findRecord(int position, int &line) const;

    // Counts '(' against ')' and '{' against '}' outside literals; a failure
    // at a closing character leaves its offset in errorPosition.
    static void check_braces(const char *text, int &errorPosition);

    int parseIf(const char *text, int depth) const;
    int parseIfdef(const char *text, int depth) const;
    void substitute(const Define &define, const Vector<String> &args, String &out) const;

    Vector<String> includePaths;
    Set<String> pragmas;
    Map<String, Define> defines;
    Vector<SourceFile> files;
};

}  // namespace Orvanel
