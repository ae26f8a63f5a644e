// Macro expansion: one use of a define, every use inside a text, and the
// literals that pass through untouched.
#include "script/compiler/Parser.h"

#include <cstdint>

namespace Orvanel {

namespace {

// Limits that end runaway expansions: nesting of uses, the size of one
// expansion, and the bytes produced on the way to it.
constexpr int MAX_MACRO_DEPTH = 256;
constexpr int MAX_EXPANSION = 16 << 20;
constexpr int64_t MAX_WORK = 16 << 20;

// Expansion state of this thread: the defines whose value or body is being
// rescanned (left alone at any depth, so cycles end), the nesting depth and
// the bytes produced since the outermost use began. Inside a preprocessed
// text the work spans all its uses: one budget per use would let a short
// text of many uses multiply it.
struct Expansion {
    const Parser::Define *active[MAX_MACRO_DEPTH + 2];
    int activeCount = 0;
    int depth = 0;
    int texts = 0;
    int64_t work = 0;
};
thread_local Expansion expansion;

bool isActive(const Parser::Define &define) {
    for (int i = 0; i < expansion.activeCount; i++) {
        const Parser::Define *other = expansion.active[i];
        if (other == &define || other->name == define.name) return true;
    }
    return false;
}

// Marks a define as being rescanned for the lifetime of the guard.
struct ActiveGuard {
    bool pushed = false;
    explicit ActiveGuard(const Parser::Define *define) {
        if (define && expansion.activeCount < MAX_MACRO_DEPTH + 2) {
            expansion.active[expansion.activeCount++] = define;
            pushed = true;
        }
    }
    ~ActiveGuard() {
        if (pushed) expansion.activeCount--;
    }
};

struct DepthGuard {
    explicit DepthGuard(const Parser::Define &define) {
        if (expansion.depth >= MAX_MACRO_DEPTH) Parser::error("Parser::parse_define(): macro \"%s\" is too deep\n", define.name.get());
        if (expansion.depth++ == 0 && expansion.texts == 0) expansion.work = 0;
    }
    ~DepthGuard() { expansion.depth--; }
};

// Counts the bytes an expansion step produced and stops a use that grows too large.
void account(const Parser::Define &define, const String &out, int start) {
    const int produced = out.size() - start;
    expansion.work += produced;
    if (produced > MAX_EXPANSION || expansion.work > MAX_WORK)
        Parser::error("Parser::parse_define(): macro \"%s\" is too large\n", define.name.get());
}

// Output of the body substitution. Trailing spaces and tabs are held back
// until something else follows, so that a "##" can drop them without ever
// rewriting the text built so far.
class Body {
public:
    explicit Body(String &out) : out(out) {}

    void append(const char *text, int count) {
        int end = count;
        while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) end--;
        if (end > 0) {
            out.append(pending);
            pending.clear();
            out.append(text, end);
        }
        pending.append(text + end, count - end);
    }
    void append(char c) { append(&c, 1); }
    // The left side of a paste loses its trailing blanks.
    void paste() { pending.clear(); }
    void finish() {
        out.append(pending);
        pending.clear();
    }

private:
    String &out;
    StringStack<64> pending;
};

// Length of the literal that passes through untouched at text[0]: a
// character constant of the exact forms, or a whole string literal; else 0.
int literalAt(const char *text) {
    const int length = Parser::charConstantLength(text);
    if (!length && text[0] == '"') return Parser::literalLength(text);
    return length;
}

}  // namespace

Parser::ExpansionText::ExpansionText() {
    if (expansion.texts++ == 0) expansion.work = 0;
}

Parser::ExpansionText::~ExpansionText() {
    expansion.texts--;
}

int Parser::copyLiteral(const char *text, String &out) {
    const int length = literalAt(text);
    if (length) out.append(text, length);
    return length;
}

// The scanning rule: names are examined only at the start of the text and
// right after a delimiter or a literal. Every define found that is not being
// rescanned is expanded in place.
int Parser::expandText(const Define *skip, const char *text, String &out) const {
    ActiveGuard guard(skip);
    const char *s = text;
    bool start = true;
    StringStack<64> name;
    while (*s) {
        if (!start && !isDelimiter(*s)) {
            const char *run = s;
            while (*s && !isDelimiter(*s)) s++;
            out.append(run, static_cast<int>(s - run));
            continue;
        }
        const int literal = copyLiteral(s, out);
        if (literal) {
            s += literal;
        } else if (start) {
            start = false;
        } else {
            out.append(*s++);
        }
        if (!isNameStart(static_cast<unsigned char>(*s))) continue;
        const int length = readName(s, name);
        const Map<String, Define>::Node *node = defines.find(name);
        if (!node || isActive(node->value)) continue;
        s += length;
        s += parse_define(node->value, s, out);
    }
    return static_cast<int>(s - text);
}

// Index of the parameter named by the name at text, or -1; length receives
// the name's length.
static int findParameter(const Parser::Define &define, const char *text, String &name, int &length) {
    length = Parser::readName(text, name);
    for (int i = 0; i < define.args.size(); i++) {
        if (define.args[i] == name) return i;
    }
    return -1;
}

// Body substitution: parameters become their pre-expanded arguments, "#name"
// stringifies one, and "##" pastes the texts on either side together.
void Parser::substitute(const Define &define, const Vector<String> &args, String &out) const {
    Body body(out);
    const char *s = define.value.get();
    bool start = true;
    StringStack<64> name;
    int length;
    while (*s) {
        if (s[0] == '#' && s[1] == '#') {
            body.paste();
            s += 2;
            while (*s == ' ' || *s == '\t') s++;
            start = false;
        } else if (!start && !isDelimiter(*s)) {
            const char *run = s;
            while (*s && !isDelimiter(*s)) s++;
            body.append(run, static_cast<int>(s - run));
            continue;
        } else {
            const int literal = literalAt(s);
            if (literal) {
                body.append(s, literal);
                s += literal;
            } else if (start) {
                start = false;
            } else {
                const int hashed =
                    *s == '#' && isNameStart(static_cast<unsigned char>(s[1])) ? findParameter(define, s + 1, name, length) : -1;
                if (hashed < 0) {
                    body.append(*s++);
                } else {
                    // "#name": the argument in double quotes, its quotes escaped.
                    const String &arg = args[hashed];
                    s += 1 + length;
                    body.append('"');
                    const char *a = arg.get();
                    for (const char *q = a; *q; q++) {
                        if (*q == '"') {
                            body.append(a, static_cast<int>(q - a));
                            body.append("\\\"", 2);
                            a = q + 1;
                        }
                    }
                    body.append(a, static_cast<int>(arg.get() + arg.size() - a));
                    body.append('"');
                    continue;
                }
            }
        }
        if (!isNameStart(static_cast<unsigned char>(*s))) continue;
        const int index = findParameter(define, s, name, length);
        if (index < 0) continue;
        s += length;
        body.append(args[index].get(), args[index].size());
    }
    body.finish();
}

int Parser::parse_define(const Define &define, const char *text, String &out) const {
    DepthGuard depth(define);
    const int start = out.size();
    if (define.args.size() == 0) {
        expandText(&define, define.value.get(), out);
        account(define, out, start);
        return 0;
    }
    // A function-like name must be followed by its argument list.
    const int n = skipSpaces(text);
    if (text[n] != '(') expectSymbol(text, '(');
    StringStack<256> list;
    const int consumed = readBlock(text, list, '(', ')');
    // The argument text read counts as work too: an unclosed list runs to the
    // end of the text, and every nested use inside it reads its own rest again.
    account(define, list, 0);
    // Items at nesting depth 0; splitting stops at the first empty item. The
    // count is checked before any item is expanded, so a wrong use costs
    // no expansion work.
    Vector<String> args;
    StringStack<256> item;
    for (const char *s = list.get();;) {
        s += readBlock(s, item, 0, ',');
        if (item.size() == 0) break;
        args.append(String(static_cast<const char *>(item.get()), item.size()));
    }
    if (args.size() != define.args.size())
        error("Parser::parse_define(): macro \"%s\" requires %d arguments\n", define.name.get(), define.args.size());
    for (String &arg : args) {
        String expanded;
        expandText(nullptr, arg.get(), expanded);
        account(define, expanded, 0);
        arg = static_cast<String &&>(expanded);
    }
    String body;
    substitute(define, args, body);
    account(define, body, 0);
    expandText(&define, body.get(), out);
    account(define, out, start);
    return consumed;
}

}  // namespace Orvanel
