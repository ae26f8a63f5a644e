// Script arrays by id, for native code that receives an array id.
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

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

int Interpreter::isArrayMap(int id) {
    UserArray *array = getUserArray(id);
    return array && array->type == UserArray::MAP;
}

int Interpreter::isArrayVector(int id) {
    UserArray *array = getUserArray(id);
    return array && array->type == UserArray::VECTOR;
}

// The array leaves the table under the lock and is deleted outside it: its
// elements may give back references whose owners reach the table again.
int Interpreter::removeUserArray(int id) {
    UserArray *array;
    {
        SpinLockGuard guard(&registryLock);
        if (id < 0 || id >= userArrays.size() || !userArrays[id]) return 0;
        array = userArrays[id];
        userArrays[id] = nullptr;
        freeArrayIds.append(id);
    }
    UserArray::destroy(array);
    return 1;
}

void Interpreter::bindArray(int &slot, int id) {
    if (slot == id) return;
    if (UserArray *next = getUserArray(id)) next->pins++;
    const int previous = slot;
    slot = id;
    unpinArray(previous);
}

void Interpreter::unpinArray(int id) {
    UserArray *array = getUserArray(id);
    if (!array || array->pins <= 0) return;
    if (--array->pins == 0 && array->orphan) removeUserArray(id);
}

void Interpreter::dropMemberArray(int id) {
    UserArray *array = getUserArray(id);
    if (array && array->pins > 0)
        array->orphan = true;
    else
        removeUserArray(id);
}

}  // namespace Orvanel
