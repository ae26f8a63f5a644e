// Class-independent helpers of the class records' cache sections.
#include "script/binding/ExternClassStateSupport.h"

#include "core/Stream.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StateBounds.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

int ExternClassState::numClasses(Interpreter *interpreter) {
    return interpreter ? interpreter->externClasses.size() : 0;
}

// Null covers both a missing Interpreter and an index outside the list. restore_objects needs that
// for an index read from the stream and turns it into the can't-restore message; save_objects can
// use the result unchecked because its index stays below numClasses().
ExternClassBase *ExternClassState::classAt(Interpreter *interpreter, int index) {
    if (!interpreter || index < 0 || index >= interpreter->externClasses.size()) return nullptr;
    return interpreter->externClasses[index].record;
}

int ExternClassState::classIndex(Interpreter *interpreter, const ExternTypeId &type) {
    return interpreter ? interpreter->findExternClass(type) : -1;
}

void ExternClassState::cantRestore(const char *operation, const char *className) {
    throwError("ExternClass::%s(): can't restore state in \"%s\" class\n", operation, className);
}

int ExternClassState::readCount(Stream *stream, int minBytes, const char *operation, const char *className) {
    const int count = stream->readInt();
    // The callers size tables with this count, so it is checked before it is returned. The product
    // is taken in 64 bits: 500000000 entries of 9 bytes make 4500000000, which an int could not
    // hold.
    if (count < 0 || count > Vector<int>::MAX_SIZE ||
        (count > 0 && static_cast<int64_t>(count) * minBytes > StateBounds::remaining(stream)))
        cantRestore(operation, className);
    return count;
}

void ExternClassState::readFreeList(Stream *stream, Vector<int> &list, const Vector<uint8_t> &empty,
                                    const char *operation, const char *className) {
    list.clear();
    const int n = readCount(stream, 4, operation, className);
    Vector<uint8_t> seen(empty.size());
    for (uint8_t &mark : seen) mark = 0;
    list.resize(n);
    for (int &id : list) {
        id = stream->readInt();
        // The range test comes first because the other two index with id. With empty = {1, 0, 1}
        // the list 2, 0 passes, while 1 fails as occupied and 2, 2 fails at its second entry
        // through seen.
        if (id < 0 || id >= empty.size() || !empty[id] || seen[id]) cantRestore(operation, className);
        seen[id] = 1;
    }
}

}  // namespace Orvanel
