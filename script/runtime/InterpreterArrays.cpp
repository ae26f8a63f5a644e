// Script arrays by id, for native code that receives an array id.
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

// Ids come from scripts: one outside the table reads as no array.
UserArray *Interpreter::getUserArray(int id) {
    return id >= 0 && id < userArrays.size() ? userArrays[id] : nullptr;
}

// An id that names no live array gives the message of the other kind.
Vector<Variable> &Interpreter::getArrayVector(int id) {
    UserArray *array = getUserArray(id);
    if (!array) throwError("UserArray::getVector(): is not a vector array\n");
    return array->getVector();
}

VariableMap &Interpreter::getArrayMap(int id) {
    UserArray *array = getUserArray(id);
    if (!array) throwError("UserArray::getMap(): is not a map array\n");
    return array->getMap();
}

}  // namespace Orvanel
