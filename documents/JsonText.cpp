// The Json text form: the reader behind load and parse, the formatted and
// compact writers, and save.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/File.h"
#include "core/Log.h"
#include "core/TextFile.h"
#include "documents/Json.h"

namespace Orvanel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char *skipBlanks(const char *p) {
    while (isBlank(*p)) p++;
    return p;
}

// The strict form into a cleared out.
const char *readJsonString(const char *p, String &out) {
    out.clear();
    return Json::readQuoted(p, out, true);
}

// Digits, the letters of hexadecimal and suffix forms, '.', and a sign right
// after an exponent letter.
bool isNumberByte(const char *p) {
    const char c = *p;
    if (c >= '0' && c <= '9') return true;
    if (c && strchr(".xXabcdeflABCDEFL", c)) return true;
    return (c == '-' || c == '+') && (p[-1] == 'e' || p[-1] == 'E');
}

// Past the number token at p (sign included).
const char *numberEnd(const char *p) {
    if (*p == '-' || *p == '+') p++;
    while (isNumberByte(p)) p++;
    return p;
}

thread_local String errorText;

// The value of four hexadecimal digits at p, or -1 when a byte among them
// is not one (the text's zero byte included, so nothing past it is read).
int hexUnit(const char *p) {
    int value = 0;
    for (int i = 0; i < 4; i++) {
        const char c = p[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A "\u" escape at p (the backslash), a surrogate pair as one code point,
// appended to out as UTF-8; answers the position after it. A zero code point
// adds nothing: a zero byte would end the text for every reader and writer.
const char *readUnicodeEscape(const char *p, String &out) {
    int code = hexUnit(p + 2);
    const char *next = p + 6;
    if (code >= 0xD800 && code <= 0xDBFF) {
        const int low = next[0] == '\\' && next[1] == 'u' ? hexUnit(next + 2) : -1;
        code = low >= 0xDC00 && low <= 0xDFFF ? 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00) : -1;
        next += 6;
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
        code = -1;
    }
    if (code < 0) {
        // The escape as written, cut at the end of the text.
        const String shown(p + 2, static_cast<int>(strnlen(p + 2, 4)));
        Json::throw_error("Json::read_string(): bad unicode escape \"\\u%s\"\n", shown.get());
    }
    if (code) {
        StringStack<256> utf8 = String::unicodeToUtf8(static_cast<unsigned>(code));
        out.append(utf8.get(), utf8.size());
    }
    return next;
}

const char *const TABS = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

void appendTabs(String &out, int count) {
    while (count > 0) {
        int n = count < 16 ? count : 16;
        out.append(TABS, n);
        count -= n;
    }
}

void appendNumber(String &out, double value) {
    char buffer[40];
    int length = snprintf(buffer, sizeof buffer, "%.17g", value);
    out.append(buffer, length);
}

}  // namespace

// Reads values into nodes, counting the nesting itself: a child just read is
// attached without rescanning the tree for its depth.
class JsonReader {
public:
    // Past the value at p, read into node at the given level.
    static const char *value(Json *node, const char *p, int level) {
        p = skipBlanks(p);
        const char c = *p;
        if (!c) return p;
        if (!strncmp(p, "null", 4)) {
            node->type = Json::JSON_NULL;
            return p + 4;
        }
        if (!strncmp(p, "true", 4)) {
            node->setBool(true);
            return p + 4;
        }
        if (!strncmp(p, "false", 5)) {
            node->setBool(false);
            return p + 5;
        }
        if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
            // String::atod stops inside the token by itself: the token's
            // characters include all that it reads.
            node->setNumber(String::atod(p));
            return numberEnd(p);
        }
        if (c == '"') return string(node, p);
        if (c == '[') return array(node, p + 1, level);
        if (c == '{') return object(node, p + 1, level);
        Json::throw_error("Json::do_parse(): unknown json token '%c'\n", c);
    }

private:
    // Apart from value so that the recursion's frames stay small.
    [[gnu::noinline]] static const char *string(Json *node, const char *p) {
        StringStack<256> text;
        p = readJsonString(p, text);
        node->setString(text.get());
        return p;
    }

    // A new child for the next element or member; the limit holds every level.
    static Json *newChild(int level) {
        if (level >= Json::MAX_DEPTH) Json::throw_error("Json::do_parse(): nesting depth is above %d\n", Json::MAX_DEPTH);
        return new Json();
    }

    // The child being read when an error comes is freed, not attached.
    static const char *child(Json *node, Json *item, const char *p, int level, const String *key) {
        try {
            p = value(item, p, level + 1);
        } catch (...) {
            delete item;
            throw;
        }
        if (key) item->name = *key;
        node->attach(item);
        return p;
    }

    static const char *array(Json *node, const char *p, int level) {
        node->type = Json::JSON_ARRAY;
        while (*p) {
            p = skipBlanks(p);
            if (*p == ']') return p + 1;
            if (*p == ',') p++;
            p = child(node, newChild(level), p, level, nullptr);
        }
        Json::throw_error("Json::do_parse(): can't find close tag\n");
    }

    static const char *object(Json *node, const char *p, int level) {
        node->type = Json::JSON_OBJECT;
        String key;
        while (*p) {
            p = skipBlanks(p);
            if (*p == '}') return p + 1;
            if (*p == ',') {
                p++;
                continue;
            }
            if (*p != '"') Json::throw_error("Json::do_parse(): unknown json token '%c'\n", *p);
            p = skipBlanks(readJsonString(p, key));
            if (*p != ':') Json::throw_error("Json::do_parse(): bad json pair delimiter '%c'\n", *p);
            p = child(node, newChild(level), p + 1, level, &key);
        }
        Json::throw_error("Json::do_parse(): can't find close tag\n");
    }
};

// Positions are counted in int: longer texts are refused by load, and the
// reader itself works on pointers.
int Json::do_parse(const char *text) {
    return static_cast<int>(JsonReader::value(this, text, getDepth()) - text);
}

int Json::read_number(const char *text, String &out) {
    out.clear();
    const char *p = skipBlanks(text);
    const char *end = numberEnd(p);
    out.append(p, static_cast<int>(end - p));
    return static_cast<int>(end - text);
}

int Json::read_string(const char *text, String &out) {
    const char *p = skipBlanks(text);
    if (*p != '"') {
        out.clear();
        return static_cast<int>(p - text);
    }
    return static_cast<int>(readJsonString(p, out) - text);
}

// Runs without escapes are appended whole.
const char *Json::readQuoted(const char *p, String &out, bool strict, bool *closed) {
    p++;
    for (;;) {
        const char *run = p;
        while (*p && *p != '"' && *p != '\\') p++;
        if (p > run) out.append(run, static_cast<int>(p - run));
        if (*p != '\\') {
            if (closed) *closed = *p != 0;
            return *p ? p + 1 : p;
        }
        const char c = p[1];
        switch (c) {
            case '"':
            case '/':
            case '\\': out.append(c); break;
            case 'n': out.append('\n'); break;
            case 'r': out.append('\r'); break;
            case 't': out.append('\t'); break;
            // Escapes that common writers emit: only the strict Json form reads them.
            case 'b':
            case 'f':
            case 'u':
                if (!strict) break;
                if (c == 'u') {
                    p = readUnicodeEscape(p, out);
                    continue;
                }
                out.append(c == 'b' ? '\b' : '\f');
                break;
            default:
                if (strict) throw_error("Json::read_string(): unknown token \"\\%c\"\n", c);
                if (!c) {
                    if (closed) *closed = false;
                    return p + 1;
                }
        }
        p += 2;
    }
}

int Json::skipSpaces(const char *text) {
    return static_cast<int>(skipBlanks(text) - text);
}

void Json::throw_error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    errorText.vprintf(format, args);
    va_end(args);
    throw static_cast<const char *>(errorText.get());
}

int Json::load(const char *path) {
    clear();
    const char *text = nullptr;
    char *buffer = TextFile::loadDocument("Json", path, &text);
    if (!buffer) return 0;
    int result = 1;
    try {
        do_parse(text);
    } catch (const char *error) {
        Log::error("%sJson::load(): can't load \"%s\" file\n", error, path);
        result = 0;
    }
    delete[] buffer;
    return result;
}

int Json::parse(const char *text) {
    clear();
    try {
        do_parse(text ? text : "");
    } catch (const char *error) {
        Log::error("%s", error);
        return 0;
    }
    return 1;
}

int Json::save(const char *path) const {
    File file;
    if (!file.openForSave(path)) {
        Log::error("Json::save(): can't create \"%s\" file\n", path);
        return 0;
    }
    StringStack<256> text = getFormattedSubTree();
    const size_t length = static_cast<size_t>(text.size());
    const bool written = file.write(text.get(), 1, length) == length;
    // Buffered bytes may fail only when the file is finished.
    if (!written || !file.commit()) {
        Log::error("Json::save(): can't write \"%s\" file\n", path);
        return 0;
    }
    return 1;
}

// The node a writer starts from: this one for a null path.
const Json *Json::findSubTree(const char *path, const char *function) const {
    if (!path) return this;
    const Json *node = find(path);
    if (!node) Log::error("Json::%s(): can't find \"%s\" json path\n", function, path);
    return node;
}

StringStack<256> Json::getFormattedSubTree(const char *path) const {
    StringStack<256> out;
    if (const Json *node = findSubTree(path, "getFormattedSubTree")) node->write_formatted(out, 0);
    return out;
}

StringStack<256> Json::getSubTree(const char *path) const {
    StringStack<256> out;
    if (const Json *node = findSubTree(path, "getSubTree")) node->write_compact(out);
    return out;
}

// Five bytes are escaped; '/' and other control bytes stay as they are.
void Json::write_string(const char *text, String &out) {
    out.append('"');
    const char *p = text ? text : "";
    for (;;) {
        const char *run = p;
        while (*p && !strchr("\t\n\r\"\\", *p)) p++;
        if (p > run) out.append(run, static_cast<int>(p - run));
        if (!*p) break;
        const char c = *p++;
        out.append('\\');
        out.append(c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : c);
    }
    out.append('"');
}

bool Json::writeScalar(String &out) const {
    switch (type) {
        case JSON_NULL: out.append("null", 4); return true;
        case JSON_BOOL: out.append(boolValue ? "true" : "false"); return true;
        case JSON_NUMBER: appendNumber(out, number); return true;
        case JSON_STRING: write_string(getString(), out); return true;
        default: return false;
    }
}

void Json::write_formatted(String &out, int level) const {
    if (writeScalar(out)) return;
    const bool object = type == JSON_OBJECT;
    out.append(object ? "{\n" : "[\n", 2);
    for (int i = 0; i < children.size(); i++) {
        appendTabs(out, level + 1);
        if (object) {
            write_string(children[i]->name.get(), out);
            out.append(": ", 2);
        }
        children[i]->write_formatted(out, level + 1);
        if (i + 1 < children.size())
            out.append(",\n", 2);
        else
            out.append('\n');
    }
    appendTabs(out, level);
    out.append(object ? '}' : ']');
}

void Json::write_compact(String &out) const {
    if (writeScalar(out)) return;
    const bool object = type == JSON_OBJECT;
    out.append(object ? '{' : '[');
    for (int i = 0; i < children.size(); i++) {
        if (i) out.append(',');
        if (object) {
            write_string(children[i]->name.get(), out);
            out.append(':');
        }
        children[i]->write_compact(out);
    }
    out.append(object ? '}' : ']');
}

}  // namespace Orvanel
