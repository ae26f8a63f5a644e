// Converters of the texts that the compiler meets (type names, swizzles,
// argument lists, operator tokens) and the fixed diagnostic texts.
#include <cstring>

#include "script/compiler/Parser.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

struct TypeName {
    const char *name;
    int type;
};

// The first 18 are the script's built-in type names; the last two name
// object values only.
const TypeName TYPE_NAMES[] = {
    {"void", Variable::INT},     {"int", Variable::INT},         {"long", Variable::LONG},
    {"float", Variable::FLOAT},  {"double", Variable::DOUBLE},   {"vec2", Variable::VEC2},
    {"vec3", Variable::VEC3},    {"vec4", Variable::VEC4},       {"dvec2", Variable::DVEC2},
    {"dvec3", Variable::DVEC3},  {"dvec4", Variable::DVEC4},     {"ivec2", Variable::IVEC2},
    {"ivec3", Variable::IVEC3},  {"ivec4", Variable::IVEC4},     {"mat4", Variable::MAT4},
    {"dmat4", Variable::DMAT4},  {"quat", Variable::QUAT},       {"string", Variable::STRING},
    {"user_class", Variable::USER_CLASS}, {"extern_class", Variable::EXTERN_CLASS},
};
constexpr int NUM_BUILTIN_TYPES = 18;

int findTypeName(const char *name, int count) {
    for (int i = 0; i < count; i++)
        if (strcmp(TYPE_NAMES[i].name, name) == 0) return i;
    return -1;
}

// Names that stand for three components of a 4x4 matrix: its axes and its
// translation.
struct ComponentWord {
    const char *word;
    int first;
};
const ComponentWord COMPONENT_WORDS[] = {
    {"tangent", 0},
    {"binormal", 4},
    {"normal", 8},
    {"position", 12},
};

bool isIndexDigit(char c) { return c >= '0' && c <= '3'; }

// Reads one token of a swizzle at text into components; answers the bytes
// read, 0 for an unknown token.
int readComponents(const char *text, int *components, int &count) {
    if (text[0] == 'm') {
        if (!isIndexDigit(text[1]) || !isIndexDigit(text[2])) return 0;
        components[count++] = (text[1] - '0') + 4 * (text[2] - '0');
        return 3;
    }
    const bool column = strncmp(text, "col", 3) == 0;
    if (column || strncmp(text, "row", 3) == 0) {
        if (!isIndexDigit(text[3])) return 0;
        const int index = text[3] - '0';
        const int length = text[4] == '3' ? 3 : 4;
        for (int i = 0; i < length; i++) components[count++] = column ? 4 * index + i : index + 4 * i;
        return length == 3 ? 5 : 4;
    }
    for (const ComponentWord &word : COMPONENT_WORDS) {
        const int length = static_cast<int>(strlen(word.word));
        if (strncmp(text, word.word, length) == 0) {
            for (int i = 0; i < 3; i++) components[count++] = word.first + i;
            return length;
        }
    }
    switch (text[0]) {
        case 'x': case 'r': components[count++] = 0; return 1;
        case 'y': case 'g': components[count++] = 1; return 1;
        case 'z': case 'b': components[count++] = 2; return 1;
        case 'w': case 'a': components[count++] = 3; return 1;
        case '0': components[count++] = 16; return 1;
        case '1': components[count++] = 32; return 1;
        default: return 0;
    }
}

}  // namespace

int Interpreter::get_builtin_type(const char *name) {
    int index = findTypeName(name, sizeof(TYPE_NAMES) / sizeof(TYPE_NAMES[0]));
    if (index == -1) throwError("Interpreter::get_builtin_type(): unknown type of Variable\n");
    return TYPE_NAMES[index].type;
}

int Interpreter::is_builtin_type(const char *name) { return findTypeName(name, NUM_BUILTIN_TYPES) != -1; }

// Up to four components of six bits each above the count. A token that
// would pass the fourth component fails as a whole: the components array
// has room for a full token beyond four.
int Interpreter::get_swizzle(const char *text) {
    int components[4 + 4];
    int count = 0;
    const char *position = text;
    while (*position) {
        if (count == 4) throwError("Interpreter::get_swizzle(): unknown component \"%s\"\n", text);
        if (*position == '_') position++;
        const int length = readComponents(position, components, count);
        if (length == 0 || count > 4) throwError("Interpreter::get_swizzle(): unknown component \"%s\"\n", text);
        position += length;
    }
    if (count == 0) throwError("Interpreter::get_swizzle(): unknown component \"%s\"\n", text);
    int swizzle = count;
    for (int i = 0; i < count; i++) swizzle |= components[i] << (6 * (i + 1));
    return swizzle;
}

// Commas inside parentheses, braces and quotes separate nothing; square
// brackets do not protect them.
int Interpreter::get_num_args(const char *text) {
    text += Parser::skipSpaces(text);
    int count = 0;
    StringStack<256> argument;
    while (*text) {
        text += Parser::readBlock(text, argument, 0, ',');
        count++;
    }
    return count;
}

int Interpreter::get_priority(int token) {
    if (token == 11 || token == 12) return 16;
    if (token >= 13 && token <= 38) return 15;
    if (token >= 39 && token <= 42) return 14;
    if (token >= 43 && token <= 46) return 13;
    if (token >= 47 && token <= 49) return 12;
    if (token == 50 || token == 51) return 11;
    if (token == 52 || token == 53) return 10;
    if (token >= 59 && token <= 62) return 9;
    if (token == 57 || token == 58) return 8;
    if (token == 54) return 7;
    if (token == 55) return 6;
    if (token == 56) return 5;
    if (token == 63) return 4;
    if (token == 64) return 3;
    if (token == 65) return 2;
    if (token == 66) return 1;
    return 0;
}

// The conditional counts 0 like the unary operators: its condition belongs to
// the conditional, never to a && or || on its left.
int Interpreter::get_stack_delta(int token) {
    if (token == 11 || (token >= 39 && token <= 46) || token == 65) return 0;
    if (token >= 47 && token <= 64) return -1;
    return 1;
}

int Interpreter::is_label(const char *text) {
    int n = 0;
    while (Parser::isNameChar(text[n]) && text[n] != ':' && text[n] != '~') n++;
    if (n == 0 || text[n] != ':' || text[n + 1] != 0) return 0;
    return strcmp(text, "public:") != 0 && strcmp(text, "private:") != 0 && strcmp(text, "default:") != 0;
}

int Interpreter::is_name(const char *text) { return Parser::isNameStart(static_cast<unsigned char>(text[0])); }

StringStack<256> Interpreter::getDisassemble() {
    return StringStack<256>("this binary is built without debugging support\n");
}

StringStack<256> Interpreter::getMemoryUsage() {
    return StringStack<256>("this binary is built without debugging support\n");
}

StringStack<256> Interpreter::getStackDump() {
    return StringStack<256>("this binary is built without debugging support\n");
}

StringStack<256> Interpreter::getExternInfo() { return StringStack<256>("this binary is built without extern info\n"); }

}  // namespace Orvanel
