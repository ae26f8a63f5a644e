// The Vesk text reader. There are no syntax errors: every text reads into
// some tree, and nothing is read past the terminating NUL. A text that ends
// inside a construct (one cut short) gets one warning.
#include <cstring>

#include "core/Log.h"
#include "core/TextFile.h"
#include "documents/Json.h"
#include "documents/VeskNode.h"

namespace Orvanel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Past blanks and comments; an unclosed comment runs to the end.
const char *skip(const char *p, VeskCut *cut) {
    for (;;) {
        while (isBlank(*p)) p++;
        if (p[0] != '/') return p;
        if (p[1] == '/') {
            p += 2;
            while (*p && *p != '\n') p++;
        } else if (p[1] == '*') {
            const char *end = strstr(p + 2, "*/");
            if (!end) VeskCut::note(cut, "a comment", p);
            p = end ? end + 2 : p + strlen(p);
        } else {
            return p;
        }
    }
}

bool startsWithIf(const char *p) {
    return p[0] == 'i' && p[1] == 'f';
}

}  // namespace

int VeskNode::skip_spaces(const char *text, VeskCut *cut) {
    return static_cast<int>(skip(text, cut) - text);
}

bool VeskNode::is_separator(char c) {
    return c && strchr("\t\n\r #/<=>[]{}", c) != nullptr;
}

int VeskNode::read_token(const char *text, String &out) {
    out.clear();
    const char *p = skip(text, nullptr);
    const char *start = p;
    while (*p && !is_separator(*p)) p++;
    out.append(start, static_cast<int>(p - start));
    return static_cast<int>(p - text);
}

int VeskNode::read_string(const char *text, String &out, VeskCut *cut) {
    const char *p = skip(text, cut);
    if (p[0] == '#' && p[1] == '{') {
        out.clear();
        const char *start = p + 2;
        const char *end = strstr(start, "#}");
        const char *stop = end ? end : start + strlen(start);
        if (!end) VeskCut::note(cut, "a raw text", p);
        out.append(start, static_cast<int>(stop - start));
        return static_cast<int>((end ? end + 2 : stop) - text);
    }
    if (*p == '"') {
        out.clear();
        // Json's six escapes; an unknown one drops with its backslash.
        bool closed;
        const char *end = Json::readQuoted(p, out, false, &closed);
        if (!closed) VeskCut::note(cut, "a quoted text", p);
        return static_cast<int>(end - text);
    }
    return read_token(text, out);
}

// One reading of a text: the conditions in effect, innermost first, the
// stop that a text nested too deeply brings, and what the text ended inside.
// Positions are pointers; the int counts of the public readers stay below
// 2 GiB because load refuses more.
class VeskReader {
public:
    ~VeskReader() {
        while (conditions) pop();
    }

    // Past the node at p, read into node at the given level.
    const char *node(VeskNode *target, const char *p, int level) {
        p = skip(p, &cut);
        if (!*p) return p;
        p += VeskNode::read_string(p, target->type, &cut);
        p = skip(p, &cut);
        String word;
        const char *after = p + VeskNode::read_string(p, word, &cut);
        if (strcmp(word.get(), "if") != 0) {
            target->name = word;
            p = skip(after, &cut);
            if (*p == '=') {
                p++;
                p += target->value.read(p, &cut);
            }
        } else {
            target->name.clear();
        }
        bool own = condition(p);
        p = skip(p, &cut);
        if (*p == '<') p = arguments(target, p);
        if (!own) own = condition(p);
        if (conditions) target->setConditions(conditions);
        p = skip(p, &cut);
        if (*p == '{') p = block(target, p, level);
        if (own) pop();
        return p;
    }

    // The one warning for a text that ended inside a construct: the
    // outermost one, by the line where it opened.
    void warnIfCut(const char *text) const {
        if (!cut.opening) return;
        int line = 1;
        for (const char *p = text; p < cut.opening; p++) line += *p == '\n';
        Log::warning("VeskNode::do_parse(): %s opened at line %d is not closed\n", cut.what, line);
    }

    bool stopped = false;

private:
    // From the '<' at angle to past the '>' that closes the list.
    const char *arguments(VeskNode *target, const char *angle) {
        const char *p = angle + 1;
        while (*p && *p != '>') {
            VeskArg *arg = new VeskArg();
            const int consumed = arg->read(p, &cut);
            p += consumed > 0 ? consumed : 1;
            target->addArg(arg);
        }
        if (*p) return p + 1;
        VeskCut::note(&cut, "an argument list", angle);
        return p;
    }

    // "if" (a prefix: "iffy" counts) and the bracketed text, or an empty
    // condition without '['; pushes it and moves p past it. Without "if"
    // only the blanks and comments are passed.
    bool condition(const char *&p) {
        p = skip(p, &cut);
        if (!startsWithIf(p)) return false;
        p = pushCondition(skip(p + 2, &cut));
        return true;
    }

    [[gnu::noinline]] const char *pushCondition(const char *p) {
        if (*p != '[') {
            conditions = VeskCondition::push(conditions, "", 0);
            return p;
        }
        const char *start = p + 1;
        const char *end = strchr(start, ']');
        const char *stop = end ? end : start + strlen(start);
        if (!end) VeskCut::note(&cut, "a condition", p);
        StringStack<256> text("(", 1);
        text.append(start, static_cast<int>(stop - start));
        text.append(')');
        conditions = VeskCondition::push(conditions, text.get(), text.size());
        return end ? end + 1 : stop;
    }

    void pop() {
        VeskCondition *inner = conditions;
        conditions = inner->getOuter();
        VeskCondition::retain(conditions);
        VeskCondition::release(inner);
    }

    // An if-block header takes the character after its condition as its
    // brace, whatever it is, and the block closes at most one if-block after
    // each entry. Every turn moves on by one byte at least.
    const char *block(VeskNode *target, const char *brace, int level) {
        const char *p = skip(brace + 1, &cut);
        int open = 0;
        while (*p && *p != '}' && !stopped) {
            p = skip(p, &cut);
            if (startsWithIf(p)) {
                p = skip(pushCondition(skip(p + 2, &cut)), &cut);
                if (*p) p++;
                open++;
            }
            if (level >= VeskNode::MAX_DEPTH) {
                Log::error("VeskNode::do_parse(): nesting depth is above %d\n", VeskNode::MAX_DEPTH);
                stopped = true;
                return p;
            }
            VeskNode *child = new VeskNode();
            child->level = level + 1;
            const char *next = node(child, p, level + 1);
            p = next > p || !*p ? next : p + 1;
            target->children.append(child);
            p = skip(p, &cut);
            if (open > 0 && *p == '}') {
                p = skip(p + 1, &cut);
                open--;
                pop();
            }
        }
        if (stopped) return p;
        if (*p) return p + 1;
        VeskCut::note(&cut, "a block", brace);
        return p;
    }

    VeskCondition *conditions = nullptr;
    VeskCut cut;
};

int VeskNode::parse(const char *text) {
    if (!text) text = "";
    VeskReader reader;
    reader.node(this, text, level);
    if (reader.stopped) return 0;
    reader.warnIfCut(text);
    return 1;
}

int VeskNode::load(const char *path) {
    clear();
    const char *text = nullptr;
    char *buffer = TextFile::loadDocument("VeskNode", path, &text);
    if (!buffer) return 0;
    int result = 0;
    // An XML file begins with '<': such a text is not read as Vesk.
    const char *first = skip(text, nullptr);
    if (*first != '<' && *first != '>') result = parse(text);
    delete[] buffer;
    return result;
}

}  // namespace Orvanel
