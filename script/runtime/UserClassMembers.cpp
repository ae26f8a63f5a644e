// Member access through an object value: the part of the named class is
// found by walking up the primary base chain and read in place, without
// making the object current.
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/UserArray.h"
#include "script/values/Variable.h"

namespace Orvanel {

UserClass::Object *UserClass::findPart(int classID, int &index, int &generation, const char *operation,
                                       UserClass *&record) {
    record = this;
    for (int steps = 0;; steps++) {
        Object *object = record->livePart(index, generation, operation);
        if (record->classID == classID) return object;
        UserClass *base = record->getBase();
        if (!base || object->baseIndex == -1 || steps > objects.size() + 1024)
            throwError("UserClass::%s(): is not a suitable user class\n", operation);
        record = base;
        index = object->baseIndex;
        generation = object->baseGeneration;
    }
}

// Member indices come from compiled code; one beyond the part's members is
// refused rather than read.
Variable &UserClass::memberOf(int classID, int member, int index, int generation, const char *operation) {
    UserClass *record;
    Object *object = findPart(classID, index, generation, operation, record);
    if (member < 0 || member >= record->memberVariables.size())
        throwError("UserClass::%s(): bad member %d\n", operation, member);
    return object->members()[member];
}

void UserClass::pushVariable(int classID, int member, int index, int generation, VariableStack &stack) {
    const Variable &value = memberOf(classID, member, index, generation, "pushVariable");
    // Counted through the class's own Interpreter, whose code is running:
    // a member read is common enough that the thread's lookup shows.
    if (interpreter)
        stack.push().set(value, interpreter);
    else
        stack.push(value);
}

void UserClass::pushVariableElement(int classID, int member, int index, int generation, const Variable &element,
                                    VariableStack &stack) {
    const Variable &value = memberOf(classID, member, index, generation, "pushVariableElement");
    // The element index may be the slot the result goes to: it is read first.
    Variable key(element);
    Variable result;
    value.getElement(result, key);
    stack.push(result);
}

void UserClass::pushVariableSwizzle(int classID, int member, int index, int generation, int swizzle,
                                    VariableStack &stack) {
    const Variable &value = memberOf(classID, member, index, generation, "pushVariableSwizzle");
    Variable result;
    value.getSwizzle(result, swizzle);
    stack.push(result);
}

void UserClass::pushArrayVariable(int classID, int member, int index, int generation, const Variable &key,
                                  VariableStack &stack) {
    UserClass *record;
    Object *object = findPart(classID, index, generation, "pushArrayVariable", record);
    if (member < 0 || member >= record->memberArrays.size())
        throwError("UserClass::pushArrayVariable(): bad member %d\n", member);
    UserArray *array = interpreter ? interpreter->getUserArray(object->arrayIDs()[member]) : nullptr;
    if (!array) throwError("UserClass::pushArrayVariable(): bad array %d\n", object->arrayIDs()[member]);
    Variable copy(key);
    array->push(stack, copy);
}

}  // namespace Orvanel
