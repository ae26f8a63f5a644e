#pragma once
// The parts of the class records' cache sections that do not depend on the
// native class: the Interpreter's class list, the bounds of counts and ids
// read from a stream, and the sections' messages. Compiled once.
#include "core/Vector.h"
#include "script/binding/ExternTypeId.h"

namespace Orvanel {

class ExternClassBase;
class Interpreter;
class Stream;

namespace ExternClassState {

// The Interpreter's class list without messages: the count, the record at
// an index (null outside the list) and the index of an identity (-1 none).
int numClasses(Interpreter *interpreter);
ExternClassBase *classAt(Interpreter *interpreter, int index);
int classIndex(Interpreter *interpreter, const ExternTypeId &type);

// "ExternClass::<operation>(): can't restore state in \"%s\" class\n".
[[noreturn]] void cantRestore(const char *operation, const char *className);

// A count read from the stream: at least 0, at most what the table type can
// hold, and entries of minBytes each must fit into the data left; else the
// operation's can't-restore message.
int readCount(Stream *stream, int minBytes, const char *operation, const char *className);

// A free list read from the stream: every entry names a slot of a table of
// size entries that holds nothing (empty[i]), each at most once.
void readFreeList(Stream *stream, Vector<int> &list, const Vector<uint8_t> &empty, const char *operation,
                  const char *className);

}  // namespace ExternClassState

}  // namespace Orvanel
