#pragma once
// Value records: how scripts write one value to a stream and read it back.
// A record is the value's type number as one byte, then its payload in the
// stream's byte order: numbers and vector, matrix and quaternion components
// in storage order, a text as a variable-length length (bytes before the
// first zero, plus one) and those bytes with a zero. Only types 0 to 16 have
// a record; there is no header, count or padding.
#include "core/Vector.h"
#include "script/values/VariableMap.h"

namespace Orvanel {

class Stream;
class Variable;

namespace ValueRecords {

// Tags above this one have no record.
constexpr int LAST_TAG = 16;

// Writes the tag, then (for a type with a record) the payload; 1 when every
// byte went out. A type without a record throws its message after the tag
// has been written; a failed tag write answers 0 before that.
int write(Stream *stream, const Variable &value);

// Reads one record into result, starting from the type's default. Answers
// false when not even the tag byte could be read: result is then int 0 and
// the stream's error flag is set. Throws the unknown-type message for a tag
// outside 0 to 16 (as a signed byte) and the string reader's message for a
// damaged text.
bool read(Stream *stream, Variable &result);

// Empty the container, then append records (vector) or set key and value
// records (map) while the stream says more is available. A stream whose
// reads fail without ever ending would go on forever, so the loop also
// stops after the record (or pair) whose tag byte could not be read; that
// record still counts, as the end of a file shows only after a read met it.
void readAll(Stream *stream, Vector<Variable> &elements);
void readAll(Stream *stream, VariableMap &entries);

}  // namespace ValueRecords
}  // namespace Orvanel
