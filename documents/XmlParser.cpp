// The text reader: tokenizers, entity decoding, the recursive element reader
// and the file and stream entry points with their encodings.
#include <cstdarg>
#include <cstring>
#include <unordered_map>
#include <string>

#include "core/File.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "documents/Xml.h"

namespace Orvanel {

namespace {

// Texts handed to the readers count in int.
constexpr uint64_t MAX_TEXT_SIZE = 0x7FFFFFFF;

// Above this many arguments a repeated name is found through a hash map.
constexpr int LINEAR_DUPLICATE_SEARCH = 16;

bool isXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where an unquoted name or value ends, and where an argument list ends.
bool endsList(char c) {
    return c == '<' || c == '>' || c == '/' || c == '=';
}
bool endsName(char c) {
    return !c || endsList(c) || isXmlBlank(c);
}

bool startsWith(const char *text, const char *prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Above this a character reference stands for nothing (UTF-8 sequences end
// at four bytes).
constexpr unsigned MAX_CODE_POINT = 0x1FFFFF;

// Named entities, after the '&'.
struct Entity {
    const char *name;
    char value;
};
constexpr Entity ENTITIES[] = {
    {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}, {"nbsp;", ' '},
};

// Decodes [text, end) into out.
void decodeRange(const char *text, const char *end, String &out) {
    const char *s = text;
    while (s < end && *s) {
        const char *amp = static_cast<const char *>(memchr(s, '&', static_cast<size_t>(end - s)));
        const char *stop = amp ? amp : end;
        out.append(s, static_cast<int>(stop - s));
        if (!amp) break;
        s = amp + 1;
        // A '&' that ends the text has nothing to stand for.
        if (s >= end || !*s) break;
        bool named = false;
        for (const Entity &entity : ENTITIES) {
            size_t length = strlen(entity.name);
            if (static_cast<size_t>(end - s) >= length && strncmp(s, entity.name, length) == 0) {
                out.append(entity.value);
                s += length;
                named = true;
                break;
            }
        }
        if (named) continue;
        if (*s == '#') {
            const char *digits = ++s;
            // The value saturates: a long run of digits must not wrap round
            // to a small code point.
            unsigned code = 0;
            for (; s < end && *s >= '0' && *s <= '9'; s++)
                code = code > MAX_CODE_POINT ? code : code * 10 + static_cast<unsigned>(*s - '0');
            StringStack<256> number(digits, static_cast<int>(s - digits));
            if (s < end && *s == ';') {
                // A zero code point is dropped like one past the range: a zero
                // byte would end the text for every writer and reader.
                if (code) {
                    StringStack<256> utf8 = String::unicodeToUtf8(code);
                    out.append(utf8.get(), utf8.size());
                }
                s++;
            } else {
                Log::error("Xml::decode(): bad character &#%s\n", number.get());
            }
            continue;
        }
        out.append(*s++);
    }
}

// The message of a thrown parse error stays valid until this thread formats
// the next one; other threads have their own.
thread_local StringStack<256> parseErrorText;

}  // namespace

StringStack<256> Xml::decode(const char *text) {
    StringStack<256> out;
    if (text) decodeRange(text, text + strlen(text), out);
    return out;
}

void Xml::printError(const char *format, ...) const {
    va_list args;
    va_start(args, format);
    StringStack<256> message = String::vformat(format, args);
    va_end(args);
    const char *path = getLoadPath();
    if (path)
        Log::error("Xml file \"%s\": %s", path, message.get());
    else
        Log::error("%s", message.get());
}

void Xml::throwParseError(const char *format, ...) const {
    va_list args;
    va_start(args, format);
    parseErrorText.vprintf(format, args);
    va_end(args);
    throw static_cast<const char *>(parseErrorText.get());
}

int Xml::skipBlanks(const char *text) {
    const char *s = text;
    for (; isXmlBlank(*s); s++)
        if (*s == '\n') line++;
    return static_cast<int>(s - text);
}

int Xml::skip_comments(const char *text) {
    const char *s = text;
    for (;;) {
        s += skipBlanks(s);
        if (s[0] != '<' || (s[1] != '?' && s[1] != '!')) break;
        if (s[1] == '?') {
            const char *end = strstr(s + 2, "?>");
            s = end ? end + 2 : s + strlen(s);
        } else if (s[2] == '-' && s[3] == '-') {
            const char *end = strstr(s + 4, "-->");
            s = end ? end + 3 : s + strlen(s);
        } else if (startsWith(s + 2, "[CDATA[")) {
            break;
        } else {
            // Declarations nest: '<!DOCTYPE a [<!ENTITY b>]>' ends at its last '>'.
            int depth = 0;
            const char *p = s + 2;
            for (; *p; p++) {
                if (*p == '<') depth++;
                if (*p == '>' && --depth < 0) break;
            }
            if (!*p) throwParseError("Xml::skip_comments(): bad count of '<' and '>' symbols\n");
            s = p + 1;
        }
    }
    return static_cast<int>(s - text);
}

int Xml::read_string(const char *text, String &out, bool singleQuotes) {
    out.clear();
    const char *s = text + skipBlanks(text);
    if (*s == '"' || (singleQuotes && *s == '\'')) {
        const char quote = *s;
        const char *start = ++s;
        for (; *s && *s != quote; s++)
            if (*s == '\n') line++;
        out.append(start, static_cast<int>(s - start));
        if (!*s) throwParseError("Xml::read_string(): unfinished quoted string \"%s\"\n", out.get());
        s++;
    } else {
        const char *start = s;
        while (!endsName(*s)) s++;
        out.append(start, static_cast<int>(s - start));
    }
    s += skipBlanks(s);
    return static_cast<int>(s - text);
}

int Xml::read_args(const char *text, ArgList &list) {
    list.clear();
    if (!text) return 0;
    std::unordered_map<std::string, int> seen;
    const char *s = text + skipBlanks(text);
    StringStack<256> raw;
    while (*s && !endsList(*s)) {
        s += read_string(s, raw);
        Arg arg{decode(raw.get()), String(), 0};
        if (*s == '=') {
            // Either quote kind may enclose a value; the writer uses double quotes.
            if (s[1] != '"' && s[1] != '\'')
                printError("Xml::read_args(): invalid XML, attribute '%s' must have quotes around its value in line %d\n",
                           arg.name.get(), line + 1);
            s++;
            s += read_string(s, raw, true);
            arg.value = decode(raw.get());
        }
        int earlier = -1;
        if (list.size() < LINEAR_DUPLICATE_SEARCH) {
            for (int i = 0; i < list.size() && earlier == -1; i++)
                if (list[i].name == arg.name) earlier = i;
        } else {
            if (seen.empty())
                for (int i = list.size() - 1; i >= 0; i--) seen[std::string(list[i].name.get(), list[i].name.size())] = i;
            auto found = seen.find(std::string(arg.name.get(), arg.name.size()));
            if (found != seen.end()) earlier = found->second;
        }
        if (earlier != -1)
            printError("Xml::read_args(): \"%s\" argument is already defined with \"%s\" value\n", arg.name.get(),
                       list[earlier].value.get());
        if (list.size() >= MAX_ARGS) throwParseError("Xml::read_args(): too many arguments\n");
        if (!seen.empty()) seen.emplace(std::string(arg.name.get(), arg.name.size()), list.size());
        list.append(static_cast<Arg &&>(arg));
    }
    return static_cast<int>(s - text);
}

int Xml::readArrayElement(const char *text, String &out) {
    out.clear();
    const char *s = text;
    while (isXmlBlank(*s)) s++;
    const char *start = s;
    while (*s && *s != ',' && !isXmlBlank(*s)) s++;
    out.append(start, static_cast<int>(s - start));
    while (isXmlBlank(*s)) s++;
    if (*s == ',') s++;
    while (isXmlBlank(*s)) s++;
    return static_cast<int>(s - text);
}

int Xml::do_parse(const char *text) {
    return parseElement(text, 1);
}

// Kept apart from parseElement, like the other helpers with text buffers, so
// that the frames of the recursion stay small.
__attribute__((noinline)) int Xml::parseHeader(const char *text) {
    StringStack<256> raw;
    int consumed = read_string(text, raw);
    name = decode(raw.get());
    return consumed + read_args(text + consumed, args);
}

// After "</": the name, then '>'.
__attribute__((noinline)) int Xml::parseCloseTag(const char *text) {
    StringStack<256> raw;
    int consumed = read_string(text, raw);
    StringStack<256> closing = decode(raw.get());
    if (!(closing == name))
        throwParseError("Xml::do_parse(): bad xml close tag \"</%s>\" must be \"</%s>\"\n", closing.get(), name.get());
    if (text[consumed] != '>') {
        if (!text[consumed]) throwParseError("Xml::do_parse(): can't find close tag \"</%s>\"\n", name.get());
        throwParseError("Xml::do_parse(): bad xml close tag \"</%s%c\"\n", name.get(), text[consumed]);
    }
    return consumed + 1;
}

// Data text runs to the first close tag of this element's own name; child
// markup and other close tags inside it are data. Newlines in data are not
// counted, also not in the close tags tried and rejected on the way.
__attribute__((noinline)) int Xml::findDataEnd(const char *text) {
    const int before = line;
    StringStack<256> raw;
    for (const char *s = text;;) {
        const char *close = strstr(s, "</");
        if (!close) throwParseError("Xml::do_parse(): can't find close tag \"</%s>\"\n", name.get());
        line = before;
        int consumed = read_string(close + 2, raw);
        if (close[2 + consumed] == '>' && decode(raw.get()) == name) {
            StringStack<256> decoded;
            decodeRange(text, close, decoded);
            storeData(decoded.get(), decoded.size());
            return static_cast<int>(close + 2 + consumed + 1 - text);
        }
        s = close + 2;
    }
}

int Xml::parseContent(const char *text, int depth) {
    const char *s = text;
    for (;;) {
        if (!*s) throwParseError("Xml::do_parse(): can't find close tag \"</%s>\"\n", name.get());
        if (s[0] == '<' && s[1] == '/') return static_cast<int>(s + 2 - text) + parseCloseTag(s + 2);
        if (startsWith(s, "<![CDATA[")) {
            const char *start = s + 9;
            const char *end = strstr(start, "]]>");
            const char *stop = end ? end : start + strlen(start);
            storeData(start, static_cast<int>(stop - start));
            flags |= RAW_DATA;
            s = end ? end + 3 : stop;
        } else if (s[0] == '<' && s[1] == '!') {
            s += skip_comments(s);
        } else if (*s == '<') {
            if (depth >= MAX_DEPTH) throwParseError("Xml::do_parse(): nesting depth is above %d\n", MAX_DEPTH);
            // The element being read when an error is thrown is not attached.
            PendingChild child;
            child.node->line = line;
            s += child.node->parseElement(s, depth + 1);
            line = child.node->line;
            attach(child.node);
            child.node = nullptr;
        } else if (*s == '>') {
            throwParseError("Xml::do_parse(): unknown xml token '%c'\n", '>');
        } else {
            const int before = line;
            const char *next = s + skip_comments(s);
            if (!*next) throwParseError("Xml::do_parse(): can't find close tag \"</%s>\"\n", name.get());
            if (*next == '<' || *next == '>') {
                s = next;
                continue;
            }
            line = before;
            return static_cast<int>(s - text) + findDataEnd(s);
        }
    }
}

int Xml::parseElement(const char *text, int depth) {
    const char *s = text + skip_comments(text);
    if (!*s) return static_cast<int>(s - text);
    if (*s != '<') throwParseError("Xml::do_parse(): unknown xml token '%c'\n", *s);
    s++;
    s += parseHeader(s);
    if (s[0] == '/' && s[1] == '>') {
        s += 2;
        return static_cast<int>(s + skip_comments(s) - text);
    }
    if (*s != '>') throwParseError("Xml::do_parse(): unfinished xml header in \"%s\" node\n", name.get());
    s++;
    if (name == String("br")) return static_cast<int>(s + skip_comments(s) - text);
    return static_cast<int>(s - text) + parseContent(s, depth);
}

int Xml::parse(const char *text) {
    clear();
    line = 0;
    if (!text) return 1;
    try {
        do_parse(text);
    } catch (const char *message) {
        printError("%s", message);
        return 0;
    }
    return 1;
}

namespace {

// Each 16-bit unit on its own becomes one to three UTF-8 bytes; surrogate
// halves are not joined. Answers false when the result would be too long.
bool utf16ToUtf8(const unsigned char *bytes, uint64_t size, bool lowFirst, String &out) {
    const uint64_t units = (size - 1) / 2;
    if (units * 3 > static_cast<uint64_t>(String::MAX_LENGTH)) {
        uint64_t length = 0;
        for (uint64_t i = 0; i < units; i++) {
            unsigned lo = bytes[2 + 2 * i], hi = 2 + 2 * i + 1 < size ? bytes[3 + 2 * i] : 0;
            unsigned unit = lowFirst ? lo | hi << 8 : hi | lo << 8;
            length += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        }
        if (length > static_cast<uint64_t>(String::MAX_LENGTH)) return false;
    }
    for (uint64_t i = 0; i < units; i++) {
        unsigned first = bytes[2 + 2 * i];
        unsigned second = 2 + 2 * i + 1 < size ? bytes[3 + 2 * i] : 0;
        unsigned unit = lowFirst ? first | second << 8 : second | first << 8;
        char encoded[3];
        int length;
        if (unit < 0x80) {
            encoded[0] = static_cast<char>(unit);
            length = 1;
        } else if (unit < 0x800) {
            encoded[0] = static_cast<char>(0xC0 | unit >> 6);
            encoded[1] = static_cast<char>(0x80 | (unit & 0x3F));
            length = 2;
        } else {
            encoded[0] = static_cast<char>(0xE0 | unit >> 12);
            encoded[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            encoded[2] = static_cast<char>(0x80 | (unit & 0x3F));
            length = 3;
        }
        out.append(encoded, length);
    }
    return true;
}

}  // namespace

int Xml::loadFromStream(Stream *stream, uint64_t size, int binary) {
    clear();
    line = 0;
    if (!stream) return 0;
    if (binary) return loadBinary(stream, size);
    // The readers count in int: a larger text is refused before anything is allocated.
    if (size > MAX_TEXT_SIZE) return 0;
    char *buffer = static_cast<char *>(::operator new(static_cast<size_t>(size) + 1));
    if (!buffer) return 0;
    memset(buffer, 0, static_cast<size_t>(size) + 1);
    stream->read(buffer, 1, static_cast<size_t>(size));
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(buffer);
    String converted;
    const char *text = buffer;
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        if (size > 2 && !utf16ToUtf8(bytes, size, bytes[0] == 0xFF, converted)) {
            ::operator delete(buffer);
            return 0;
        }
        text = converted.get();
    }
    if (startsWith(text, "\xEF\xBB\xBF")) text += 3;
    int result = 1;
    try {
        do_parse(text);
    } catch (const char *message) {
        Log::error("%sXml::loadFromStream(): can't load\n", message);
        result = 0;
    }
    ::operator delete(buffer);
    return result;
}

int Xml::load(const char *path, int quiet) {
    clear();
    if (!path) {
        if (!quiet) Log::error("Xml::load(): file name cannot be NULL\n");
        return 0;
    }
    line = 0;
    File file;
    if (!file.open(path, "rb")) {
        if (!quiet) Log::error("Xml::load(): can't open \"%s\" file\n", path);
        return 0;
    }
    const int magic = file.readInt();
    file.seekSet(0);
    const int64_t size = file.getSize();
    const int result = loadFromStream(&file, static_cast<uint64_t>(size < 0 ? 0 : size), magic == BINARY_MAGIC);
    if (!result) Log::error("Xml::load(): can't load \"%s\" file\n", path);
    file.close();
    loadPath = path;
    return result;
}

}  // namespace Orvanel
