#pragma once
// Updates through an object compile between the object's entry and its
// leave: the entry installs the object's storage as its classes' scopes, so
// that the member reads and writes as a variable. A text the update computes
// (the value, an index) means what it means outside, though: inside a method
// whose own members live in one of those scopes, an own member, an own
// method, this or super would reach the entered object instead. Such texts
// are computed before the entry and wait in the machine's registers.
#include <functional>

#include "script/compiler/UpdateOperands.h"

namespace Orvanel {

class Interpreter;
class NameSpace;

namespace EnteredStores {

// Whether text, compiled in scope while an object whose class is owner is
// entered, would name something that the entry hides: the methods of the
// scope's class and its bases, their member variables and arrays, this or
// super, when one of those classes is owner, a base of owner or derived
// from it (the object entered may be of a class derived from owner, whose
// parts are all installed). Names after a '.' are members of other values.
bool hidesNames(Interpreter *interpreter, NameSpace *scope, int owner, const char *text);

// The update with the object on top: every text it computes, in its own
// order, before the entry of owner, then the update itself taking them
// back from the registers, then leave (a leave operation) on owner. update
// is compiled twice, the first time only to learn its texts, so it may
// emit nothing but code and compile texts only through its operand; it
// computes at most three texts.
void compileOutside(Interpreter *interpreter, NameSpace *scope, int owner, int leave,
                    const std::function<void(const UpdateOperand &)> &update);

// The update of member id of owner compiled at start, `enterobject owner;
// [pushvar id;] <value>; [op;] popvar id; leaveobject owner`, rewritten as
// `storebegin owner; [storeread owner, id;] <value>; [op;] storemember
// owner, id` where the value only reads variables, constants and members
// through handles and computes with the arithmetic operations: the machine
// then needs to enter the object only where something could tell. A step
// of the member, `enterobject owner; incvar id; leaveobject owner` (or
// decvar), becomes `storebegin owner; storeread owner, id; inc; storemember
// owner, id` (or dec). Any other code stays as it is.
void skipEntry(Interpreter *interpreter, int start, int owner, int id);

}  // namespace EnteredStores
}  // namespace Orvanel
