// The Vesk text reader. There are no syntax errors: every text reads into
// some tree, and nothing is read past the terminating NUL.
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
const char *skip(const char *p) {
    for (;;) {
        while (isBlank(*p)) p++;
        if (p[0] != '/') return p;
        if (p[1] == '/') {
            p += 2;
            while (*p && *p != '\n') p++;
        } else if (p[1] == '*') {
            const char *end = strstr(p + 2, "*/");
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

int VeskNode::skip_spaces(const char *text) {
    return static_cast<int>(skip(text) - text);
}

bool VeskNode::is_separator(char c) {
    return c && strchr("\t\n\r #/<=>[]{}", c) != nullptr;
}

int VeskNode::read_token(const char *text, String &out) {
    out.clear();
    const char *p = skip(text);
    const char *start = p;
    while (*p && !is_separator(*p)) p++;
    out.append(start, static_cast<int>(p - start));
    return static_cast<int>(p - text);
}

int VeskNode::read_string(const char *text, String &out) {
    const char *p = skip(text);
    if (p[0] == '#' && p[1] == '{') {
        out.clear();
        const char *start = p + 2;
        const char *end = strstr(start, "#}");
        const char *stop = end ? end : start + strlen(start);
        out.append(start, static_cast<int>(stop - start));
        return static_cast<int>((end ? end + 2 : stop) - text);
    }
    if (*p == '"') {
        out.clear();
        // Json's six escapes; an unknown one drops with its backslash.
        return static_cast<int>(Json::readQuoted(p, out, false) - text);
    }
    return read_token(text, out);
}

// One reading of a text: the conditions in effect, innermost first, and the
// stop that a text nested too deeply brings. Positions are pointers; the int
// counts of the public readers stay below 2 GiB because load refuses more.
class VeskReader {
public:
    ~VeskReader() {
        while (conditions) pop();
    }

    // Past the node at p, read into node at the given level.
    const char *node(VeskNode *target, const char *p, int level) {
        p = skip(p);
        if (!*p) return p;
        p += VeskNode::read_string(p, target->type);
        p = skip(p);
        String word;
        const char *after = p + VeskNode::read_string(p, word);
        if (strcmp(word.get(), "if") != 0) {
            target->name = word;
            p = skip(after);
            if (*p == '=') {
                p++;
                p += target->value.read(p);
            }
        } else {
            target->name.clear();
        }
        bool own = condition(p);
        p = skip(p);
        if (*p == '<') p = arguments(target, p + 1);
        if (!own) own = condition(p);
        if (conditions) target->setConditions(conditions);
        p = skip(p);
        if (*p == '{') p = block(target, p, level);
        if (own) pop();
        return p;
    }

    bool stopped = false;

private:
    const char *arguments(VeskNode *target, const char *p) {
        while (*p && *p != '>') {
            VeskArg *arg = new VeskArg();
            const int consumed = arg->read(p);
            p += consumed > 0 ? consumed : 1;
            target->addArg(arg);
        }
        return *p ? p + 1 : p;
    }

    // "if" (a prefix: "iffy" counts) and the bracketed text, or an empty
    // condition without '['; pushes it and moves p past it. Without "if"
    // only the blanks and comments are passed.
    bool condition(const char *&p) {
        p = skip(p);
        if (!startsWithIf(p)) return false;
        p = pushCondition(skip(p + 2));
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
    const char *block(VeskNode *target, const char *p, int level) {
        p = skip(p + 1);
        int open = 0;
        while (*p && *p != '}' && !stopped) {
            p = skip(p);
            if (startsWithIf(p)) {
                p = skip(pushCondition(skip(p + 2)));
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
            p = skip(p);
            if (open > 0 && *p == '}') {
                p = skip(p + 1);
                open--;
                pop();
            }
        }
        if (stopped) return p;
        return *p ? p + 1 : p;
    }

    VeskCondition *conditions = nullptr;
};

int VeskNode::parse(const char *text) {
    VeskReader reader;
    reader.node(this, text ? text : "", level);
    return reader.stopped ? 0 : 1;
}

int VeskNode::load(const char *path) {
    clear();
    const char *text = nullptr;
    char *buffer = TextFile::loadDocument("VeskNode", path, &text);
    if (!buffer) return 0;
    int result = 0;
    // An XML file begins with '<': such a text is not read as Vesk.
    const char *first = skip(text);
    if (*first != '<' && *first != '>') result = parse(text);
    delete[] buffer;
    return result;
}

}  // namespace Orvanel
