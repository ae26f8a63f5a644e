// The Parser's tables: defines, pragmas, include directories; loading a
// source file; and the one way every Parser failure is raised.
#include "script/compiler/Parser.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "core/File.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/TextFile.h"

namespace Orvanel {

namespace {

const char *const DEFAULT_DEFINES[] = {"_LINUX", "ARCH_X64", "NDEBUG"};

}  // namespace

Parser::Parser() = default;

Parser::~Parser() {
    files.clear();
    defines.clear();
    pragmas.clear();
    includePaths.clear();
}

void Parser::error(const char *format, ...) {
    // Per thread, so that preprocessing on several threads cannot mix messages.
    thread_local String message;
    va_list args;
    va_start(args, format);
    message.vprintf(format, args);
    va_end(args);
    throw static_cast<const char *>(message.get());
}

const Parser::Define *Parser::findDefine(const char *name, int length) const {
    const Map<String, Define>::Node *node = defines.find(StringStack<64>(name, length));
    return node ? &node->value : nullptr;
}

void Parser::putDefine(const char *name, const char *value) {
    Map<String, Define>::Node *node = defines.append(StringStack<64>(name));
    node->value.name = name;
    node->value.value = value;
    node->value.args.clear();
}

void Parser::setDefine(const char *name, const char *value, const char *args) {
    Define define;
    define.name = name;
    define.value = value;
    if (args) {
        try {
            // While any text remains a name must come, so blanks alone or
            // after the last ',' are a bad (empty) name.
            const char *s = args;
            StringStack<64> arg;
            while (*s) {
                s += readName(s, arg);
                define.args.append(arg);
                s += skipSpaces(s);
                if (!*s) break;
                s += expectSymbol(s, ',');
            }
        } catch (const char *message) {
            Log::error("%s", message);
            return;
        }
    }
    Map<String, Define>::Node *node = defines.find(StringStack<64>(name));
    if (node) {
        Log::error("Parser::setDefine(): \"%s\" is already defined\n", name);
    } else {
        node = defines.append(StringStack<64>(name));
    }
    node->value = static_cast<Define &&>(define);
}

void Parser::setDefines(const char *list) {
    if (!list) return;
    const char *s = list;
    try {
        StringStack<64> name;
        StringStack<256> value;
        for (;;) {
            while (*s == ',' || isBlank(*s)) s++;
            if (!*s) break;
            s += readName(s, name);
            s += skipSpaces(s);
            bool hasValue = true;
            if (*s == '=') {
                const char *end = strchr(s + 1, ',');
                if (!end) end = s + strlen(s);
                value = StringStack<256>(s + 1, static_cast<int>(end - s - 1));
                s = end;
            } else if (s[0] == '#' && s[1] == '{') {
                const char *end = strstr(s + 2, "#}");
                const char *stop = end ? end : s + strlen(s);
                value = StringStack<256>(s + 2, static_cast<int>(stop - s - 2));
                s = end ? end + 2 : stop;
            } else {
                hasValue = false;
            }
            setDefine(name.get(), hasValue ? value.get() : nullptr, nullptr);
            // After an entry only blanks may come before the next ','.
            s += skipSpaces(s);
            if (!*s) break;
            s += expectSymbol(s, ',');
        }
    } catch (const char *message) {
        Log::error("%s", message);
    }
}

void Parser::removeDefine(const char *name) { defines.remove(StringStack<64>(name)); }

bool Parser::isDefined(const char *name) const { return defines.find(StringStack<64>(name)) != nullptr; }

const String &Parser::getDefine(const char *name) const {
    static const String empty;
    const Map<String, Define>::Node *node = defines.find(StringStack<64>(name));
    return node ? node->value.value : empty;
}

void Parser::addDefaultDefines() {
    for (const char *name : DEFAULT_DEFINES) {
        if (!isDefined(name)) setDefine(name, nullptr, nullptr);
    }
}

void Parser::addPragma(const char *text) { pragmas.append(StringStack<256>(text)); }

bool Parser::isPragma(const char *text) const { return pragmas.find(StringStack<256>(text)) != nullptr; }

void Parser::addIncludePath(const char *directory) {
    StringStack<256> path = String::dirPath(directory);
    if (path.size() == 0) return;
    for (const String &existing : includePaths) {
        if (existing == path) return;
    }
    includePaths.append(path);
}

StringStack<256> Parser::findIncludeFile(const char *name) const {
    if (FileSystem::isAbsolute(name)) return StringStack<256>(name);
    for (const String &directory : includePaths) {
        StringStack<256> path = directory + name;
        if (FileSystem::isFile(path.get())) return path;
    }
    return StringStack<256>(name);
}

char *Parser::load(const char *name) {
    int64_t size = 0;
    char *buffer = nullptr;
    TextFile::readUtf8(name, MAX_TEXT, &buffer, &size);
    if (!buffer) {
        Log::error("Parser::load(): can't open \"%s\" file\n", name);
        return nullptr;
    }
    // The text is handed on zero-terminated: whatever followed a NUL byte
    // would be dropped without a word, so such a file (a binary one, most
    // likely) is refused instead.
    if (memchr(buffer, 0, static_cast<size_t>(size))) {
        delete[] buffer;
        Log::error("Parser::load(): \"%s\" file holds a NUL byte\n", name);
        return nullptr;
    }
    addDefaultDefines();
    // A UTF-8 mark before the first line is not part of the script.
    char *result = preprocessor(buffer + TextFile::utf8MarkLength(buffer, size), name);
    delete[] buffer;
    return result;
}

}  // namespace Orvanel
