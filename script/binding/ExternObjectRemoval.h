#pragma once
// Frees the object ids of one native object in every class record of an
// Interpreter, without deleting the object.
//
// A handle made from a native result (a pointer or a reference that a method
// returned) does not own its object. When the native owner frees such an
// object, its ids would keep a dangling pointer, and a later object at the
// same address could be reached through an old (id, instance). Native owners
// that free objects they handed to scripts call this first; every handle to
// the object then reads as no object. Deleting a script-made object does the
// same step before the object goes.
namespace Orvanel {

class ExternClassBase;
class Interpreter;

// Walks the class indices 0, 1, ..., reading the number of records anew for
// every index, and frees the pointer's id in each record that has one. With
// a null Interpreter only `own` is searched; `own` (may be null) is also
// searched when the Interpreter does not hold it.
void removeExternObjectIds(Interpreter *interpreter, void *object, ExternClassBase *own = nullptr);

}  // namespace Orvanel
