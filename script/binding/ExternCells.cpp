// The script arrays behind written-back parameters and list results
// (ExternOutArguments.h).
#include "script/binding/ExternOutArguments.h"

#include "script/binding/ExternArguments.h"
#include "script/binding/ExternResults.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {
namespace ExternCells {

namespace {

// Null stands for a null interpreter, an id without an array and an array that is not a vector, so
// callers need only one test.
UserArray *liveVector(Interpreter *interpreter, int id) {
    UserArray *array = interpreter ? interpreter->getUserArray(id) : nullptr;
    return array && array->type == UserArray::VECTOR ? array : nullptr;
}

}  // namespace

// Answers the array id behind a compiled call's slot, or -1 when the slot holds int 0 and the
// parameter is nullable. Any other slot that leads to no vector of at least minSize elements ends
// in a throw.
int arrayOf(Interpreter *interpreter, const Variable &slot, const ExternTypeId &pointerType, bool nullable,
            int minSize) {
    if (slot.getType() == Variable::INT) {
        const int value = slot.scalar.i;
        if (value == 0) {
            if (nullable) return -1;
            throw ExternConvert::OBJECT_IS_NULL;
        }
        // Compiled calls pass ~id, which is negative for every real id.
        if (value < 0) {
            // Undoes the complement: -1 gives id 0 and -6 gives id 5. Complementing instead of
            // negating keeps id 0 distinct from the null value 0.
            const int id = ~value;
            UserArray *array = interpreter ? interpreter->getUserArray(id) : nullptr;
            // A non-vector array gets its own message; an unknown id or a vector that is too short
            // falls through to the conversion message below.
            if (array && array->type != UserArray::VECTOR) throwError("UserArray::getVector(): is not a vector array\n");
            if (array && array->vectorSize() >= minSize) return id;
        }
    }
    throwError("Variable::getExternClassObject(): can't convert %s to %s\n", slot.getTypeName().get(),
               pointerType.name());
}

// The pointer leads into the array's own storage, so it must be used before the array is cleared
// or resized. An empty vector gives null.
Variable *cell(Interpreter *interpreter, int id) {
    UserArray *array = liveVector(interpreter, id);
    return array && array->vectorSize() > 0 ? &array->unpacked()[0] : nullptr;
}

// Replaces the list's contents, but leaves the list untouched when the id has no live vector.
void readInts(Interpreter *interpreter, int id, Vector<int> &list) {
    UserArray *array = liveVector(interpreter, id);
    if (!array) return;
    list.clear();
    Variable scratch;
    for (int i = 0; i < array->vectorSize(); i++) list.append(array->elementView(i, scratch).getIntSafe());
}

void writeInts(Interpreter *interpreter, int id, const Vector<int> &list) {
    UserArray *array = liveVector(interpreter, id);
    if (!array) return;
    // The array takes the list's length: five elements and a list of three leave three, and an
    // empty list leaves none.
    Vector<Variable> &out = resetList(interpreter, id, list.size());
    for (int i = 0; i < list.size(); i++) out[i].setInt(list[i]);
}

// Reads the array id from the top slot without popping it, so the call's arguments must already be
// off the stack.
int listTarget(Interpreter *interpreter, VariableStack &stack, const char *typeName) {
    if (stack.getTop() >= 0) {
        const Variable &below = stack.top();
        if (below.getType() == Variable::INT && below.scalar.i < 0 && liveVector(interpreter, ~below.scalar.i))
            return ~below.scalar.i;
    }
    throwError("ExternClassFunction::run(): a %s result needs an array\n", typeName);
}

// The id must name a live vector, because the lookup is not tested here; writeInts tests it first.
Vector<Variable> &resetList(Interpreter *interpreter, int id, int count) {
    UserArray *array = liveVector(interpreter, id);
    // The elements go first, so that handles they held are dropped before
    // the new ones are made; the array itself and its id stay.
    array->clear();
    Vector<Variable> &values = array->unpacked();
    values.resize(count);
    return values;
}

void storeObject(Interpreter *interpreter, Variable &slot, const ExternTypeId &pointerType, const void *object) {
    ExternConvert::storeObject(interpreter, slot, pointerType, object);
}

}  // namespace ExternCells
}  // namespace Orvanel
