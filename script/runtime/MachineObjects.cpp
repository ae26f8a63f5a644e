// The parts of the machine's object operations that stay out of its loop.
#include "script/runtime/MachineObjects.h"

namespace Orvanel::MachineObjects {

bool sameObjects(Interpreter *interpreter, const Variable::Handle &left, const Variable::Handle &right, int op,
                 int &same) {
    UserClass *record = left.classID < 0 ? nullptr : MachineClassCache::find(interpreter, left.classID);
    if (record && record->operators[op] != -1) return false;
    UserClass *other = right.classID == left.classID ? record
                       : right.classID < 0            ? nullptr
                                                      : MachineClassCache::find(interpreter, right.classID);
    same = comparedPart(record, left) == comparedPart(other, right);
    return true;
}

}  // namespace Orvanel::MachineObjects
