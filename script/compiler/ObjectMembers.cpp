// Member access on an object of either class kind.
#include "script/compiler/ObjectMembers.h"

#include "script/compiler/NameSpace.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/values/UserArray.h"

namespace Orvanel::ObjectMembers {

namespace {

bool isObject(int tag) { return tag == Variable::USER_CLASS || tag == Variable::EXTERN_CLASS; }

}  // namespace

bool classOfType(Interpreter *interpreter, NameSpace *scope, const char *type, int &tag, int &classID) {
    if (!type || !*type) return false;
    return StatementSupport::resolveType(interpreter, scope, type, tag, classID) && isObject(tag);
}

bool classOfVariable(Interpreter *interpreter, int id, int &tag, int &classID) {
    const Variable &value = interpreter->nameSpaces[NameSpace::scopeOf(id)]->values[NameSpace::indexOf(id)];
    tag = value.getType();
    classID = isObject(tag) ? value.payload.handle.classID : -1;
    return isObject(tag);
}

bool classOfArray(Interpreter *interpreter, int id, int &tag, int &classID) {
    NameSpace *owner = interpreter->nameSpaces[NameSpace::scopeOf(id)];
    const UserArray *array = interpreter->userArrays[owner->arrayIDs[NameSpace::indexOf(id)]];
    tag = array ? static_cast<int>(array->elementType) : static_cast<int>(Variable::INT);
    classID = array ? array->classID : -1;
    return isObject(tag);
}

void onPushed(Interpreter *interpreter, int tag, int classID, bool statement, const char *text, NameSpace *scope,
              const std::function<void()> &push) {
    if (tag == Variable::USER_CLASS) {
        const int begin = interpreter->code.size();
        push();
        // A lone variable push may be moved behind a dynamic call's arguments.
        const bool lone = interpreter->code.size() == begin + 2 && interpreter->code[begin] == OP_PUSHVAR;
        interpreter->parse_user_class(classID, statement ? OP_LEAVEOBJECTDROP : OP_LEAVEOBJECTKEEP, text, scope,
                                      lone ? begin : -1);
        return;
    }
    interpreter->parse_extern_class_begin(classID, text, scope);
    push();
    interpreter->parse_extern_class_end(classID, statement ? OP_CALLECFP : OP_CALLECF, text, scope);
}

void onTop(Interpreter *interpreter, int tag, int classID, bool statement, const char *text, NameSpace *scope) {
    if (tag == Variable::USER_CLASS) {
        interpreter->parse_user_class(classID, statement ? OP_LEAVEOBJECTDROP : OP_LEAVEOBJECTKEEP, text, scope);
        return;
    }
    // The method's arguments go below the object: it waits in a hidden variable.
    const int hidden = scope->addVariable(Variable::INT, -1, nullptr);
    interpreter->emit(OP_POPVAR, hidden);
    onPushed(interpreter, tag, classID, statement, text, scope, [&] { interpreter->emit(OP_PUSHVAR, hidden); });
}

}  // namespace Orvanel::ObjectMembers
