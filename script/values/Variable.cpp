#include "script/values/Variable.h"

#include <cstddef>

#include "core/Log.h"
#include "script/runtime/Interpreter.h"
#include "script/values/HandleCounts.h"

namespace Orvanel {

static_assert(offsetof(Variable, payload) == 16, "the payload is 16-aligned inside the value");

namespace {

const char *const TYPE_NAMES[Variable::NUM_TYPES + 1] = {
    "int",   "long",  "float", "double", "vec2", "vec3",  "vec4",   "dvec2",   "dvec3",      "dvec4",        "ivec2",
    "ivec3", "ivec4", "mat4",  "dmat4",  "quat", "string", "guid", "palette", "user class", "extern class", nullptr,
};

}  // namespace

const char *Variable::typeNameOf(int type) {
    if (type == ERROR_STRING) return "error_string";
    // Tags outside the table never reach a message index.
    if (type < 0 || type >= NUM_TYPES) return "unknown";
    return TYPE_NAMES[type];
}

Variable::Variable(Variable &&other) noexcept
    : type(other.type), scalar(other.scalar), data(other.data), string(other.string) {
    payload.handle = other.payload.handle;
    other.type = INT;
    other.scalar.i = 0;
    other.data = nullptr;
    other.string = nullptr;
}

Variable::Variable(Interpreter *interpreter, const ExternTypeId &type, void *object, int append, int manage)
    : Variable() {
    setExternClassObject(interpreter, type, object, append, manage);
}

// A release can throw, and a throw out of a destructor ends the process:
// the message is printed here instead.
Variable::~Variable() noexcept {
    if (holdsReference()) {
        try {
            releaseHeld(Interpreter::current());
        } catch (const char *message) {
            Log::error("%s", message);
        }
    }
    if (data) deallocateData(data);
    if (string) {
        string->~VariableText();
        deallocateString(string);
    }
}

// Our own reference goes first; then tag, payload and the source's reference
// move over, and our side storage goes to the source, which frees or reuses it.
Variable &Variable::operator=(Variable &&other) {
    if (this == &other) return *this;
    releaseCurrent();
    type = other.type;
    scalar = other.scalar;
    payload.handle = other.payload.handle;
    Data *cell = data;
    data = other.data;
    other.data = cell;
    VariableText *text = string;
    string = other.string;
    other.string = text;
    other.type = INT;
    other.scalar.i = 0;
    return *this;
}

}  // namespace Orvanel
