// Object built-ins: handle identities, casts between extern classes, the
// ownership of native objects between scripts and native code, and the
// tests for deleted objects and base classes.
#include <cstdint>

#include "core/Log.h"
#include "script/library/BuiltinLanguage.h"
#include "script/library/BuiltinTypeTests.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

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

namespace {

// The user class a cast's type names: its class id, else -1 (an extern
// class, or no class at all, which the extern path reports).
int userClassOf(Interpreter *interpreter, const Variable &type) {
    if (type.getType() == Variable::INT) {
        const int id = type.getIntSafe();
        return id >= 0 && interpreter->get_user_class(id) ? id : -1;
    }
    const StringStack<256> name(type.getStringSafe());
    try {
        const int id = interpreter->getClassID(name.get());
        return id >= 0 ? id : -1;
    } catch (const char *) {
        return -1;
    }
}

// A user object keeps its handle, which always names the class it was made
// as; its class chain decides which classes it may be used as: that class
// and its bases. No user object is of an extern class.
bool userObjectIs(Interpreter *interpreter, const Variable &object, int classID) {
    if (classID < 0) return false;
    const Variable::Handle &handle = object.payload.handle;
    if (handle.classID < 0 || handle.object == -1) return true;
    UserClass *userClass = interpreter->get_user_class(handle.classID);
    return userClass && userClass->derivesFrom(classID);
}

}  // namespace

// The type is popped; the object below it stays as the result, re-typed
// when it can be used as an object of the target class, else unchanged
// after a message: a method of one class must never run on an object of
// another.
void class_cast(Interpreter *interpreter, VariableStack &stack) {
    const Variable &type = stack.pop();
    Variable &object = stack.top();
    if (type.getType() != Variable::INT && type.getType() != Variable::STRING)
        throwError("class_cast(): unknown type of argument (%s)\n", type.getTypeName().get());
    const int userTarget = userClassOf(interpreter, type);
    StringStack<256> target;
    bool cast = false;
    if (object.getType() == Variable::USER_CLASS) {
        if (userTarget == -1 && type.getType() == Variable::INT && type.getIntSafe() >= 0)
            throwError("class_cast(): bad class id %d\n", type.getIntSafe());
        cast = userObjectIs(interpreter, object, userTarget);
    } else if (userTarget == -1 && type.getType() == Variable::INT) {
        cast = object.setExternClassType(interpreter, type.getIntSafe());
    } else if (userTarget == -1) {
        const StringStack<256> name(type.getStringSafe());
        cast = object.setExternClassType(interpreter, name.get());
    } else if (object.getType() != Variable::EXTERN_CLASS) {
        throwError("Variable::setExternClassType(): can't convert %s to %s\n", object.getTypeName().get(),
                   interpreter->get_user_class_name(userTarget).get());
    }
    if (cast) return;
    if (userTarget >= 0) {
        target = interpreter->get_user_class_name(userTarget);
    } else if (type.getType() == Variable::INT) {
        const char *name = interpreter->getExternClassName(~type.getIntSafe());
        target = name ? name : "";
    } else {
        target = type.getStringSafe();
    }
    Log::error("class_cast(): can't cast %s to %s\n", object.getTypeName().get(), target.get());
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
