// Object built-ins: handle identities, casts between extern classes, the
// ownership of native objects between scripts and native code, and the
// tests for deleted objects and base classes.
#include <cstdint>

#include "script/library/BuiltinLanguage.h"
#include "script/library/BuiltinTypeTests.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace Builtin {

namespace {

bool isObject(const Variable &value) {
    return value.getType() == Variable::USER_CLASS || value.getType() == Variable::EXTERN_CLASS;
}

}  // namespace

// (class, instance) in one long; a negative instance or generation is
// sign-extended over the class, so it reads as that negative number.
void instanceid(Variable &result, const Variable &value) {
    if (!isObject(value)) throwError("instanceid(): unknown type of argument (%s)\n", value.getTypeName().get());
    const Variable::Handle &handle = value.payload.handle;
    const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(handle.classID)) << 32;
    const uint64_t low = static_cast<uint64_t>(static_cast<int64_t>(handle.instance));
    result.setLong(static_cast<int64_t>(high | low));
}

void instanceinfo(Variable &result, const Variable &value) {
    if (!isObject(value)) throwError("instanceinfo(): unknown type of argument (%s)\n", value.getTypeName().get());
    StringStack<256> text;
    text.printf("%d:%d", value.payload.handle.classID, value.payload.handle.instance);
    result.setString(text);
}

// The type is popped; the object below it is re-typed in place and stays as
// the result. The native pointer is taken over as it is: the target class
// does not check that the object is one of its own.
void class_cast(Interpreter *interpreter, VariableStack &stack) {
    const Variable &type = stack.pop();
    Variable &object = stack.top();
    if (type.getType() == Variable::INT) {
        object.setExternClassType(interpreter, type.getIntSafe());
    } else if (type.getType() == Variable::STRING) {
        const StringStack<256> name(type.getStringSafe());
        object.setExternClassType(interpreter, name.get());
    } else {
        throwError("class_cast(): unknown type of argument (%s)\n", type.getTypeName().get());
    }
}

// The four ownership operations work on their argument in place, which
// stays on the stack as the result.
void class_append(Interpreter *interpreter, VariableStack &stack) { stack.top().appendExternClass(interpreter); }
void class_manage(Interpreter *interpreter, VariableStack &stack) { stack.top().manageExternClass(interpreter); }
void class_remove(Interpreter *interpreter, VariableStack &stack) { stack.top().removeExternClass(interpreter); }
void class_release(Interpreter *interpreter, VariableStack &stack) { stack.top().releaseExternClass(interpreter); }

// Deleted and null are one question: a value that names no live object.
void is_deleted(Variable &result, const Variable &value) { is_null(result, value); }

// The base as a class id (an int as it is, an object as its class) or as a
// name; any other base answers 0.
void is_base_class(Variable &result, const Variable &base, const Variable &object) {
    int answer = 0;
    switch (base.getType()) {
        case Variable::INT:
            answer = object.isBaseClass(base.getIntSafe());
            break;
        case Variable::USER_CLASS:
            answer = object.isBaseClass(base.payload.handle.classID);
            break;
        case Variable::EXTERN_CLASS:
            answer = object.isBaseClass(~base.payload.handle.classID);
            break;
        case Variable::STRING:
            answer = object.isBaseClass(base.getStringSafe());
            break;
        default:
            break;
    }
    result.setInt(answer);
}

}  // namespace Builtin
}  // namespace Orvanel
