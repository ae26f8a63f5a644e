/*
 * Formats the failure texts of class records from plain names, ids and counts, so nothing here
 * depends on a native class. Failures of running, constructing or looking up go through throwError
 * and do not come back to the caller. Problems met while registering constructors and bases, and
 * failed releases, are only logged; control then returns, and the caller itself must drop or skip
 * the item.
 */
#include "script/binding/ExternClassMessages.h"

#include "core/Log.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace ExternClassMessages {

void notImplemented(const char *operation) { throwError("ExternClass::%s(): not implemented\n", operation); }

void objectIsNull(const char *className) {
    throwError("ExternClass::run_function(): object is NULL in \"%s\" class\n", className);
}

void badFunction(int index, const char *className) {
    throwError("ExternClass::run_function(): bad function %d in \"%s\" class\n", index, className);
}

// Unlike its neighbours, this text carries only the argument count, not the class.
void noConstructor(int numArgs) {
    throwError("ExternClass::get_constructor(): can't find constructor with %d arguments\n", numArgs);
}

void badObject(const char *operation, int id, const char *className) {
    throwError("ExternClass::%s(): bad object %d in \"%s\" class\n", operation, id, className);
}

void badConstructor(int index, const char *className) {
    throwError("ExternClass::construct(): bad constructor %d in \"%s\" class\n", index, className);
}

// Reports that construction gave no object; a plain constructor adapter, for one, answers null
// when its allocation fails.
void cantCreate(const char *className) {
    throwError("ExternClass::construct(): can't create object in \"%s\" class\n", className);
}

void notConstructed(const char *className) {
    throwError("ExternClass::destructor(): object is not constructed in \"%s\" class\n", className);
}

// The first name is the identity that was looked for, the second the class whose bases were
// searched.
void noBaseClass(const char *typeName, const char *className) {
    throwError("ExternClass::run_function(): can't find \"%s\" base class in \"%s\" class\n", typeName, className);
}

void objectDeleted(const char *functionName, const char *className) {
    throwError("ExternClass::run_function(): %s, object is deleted in \"%s\" class\n", functionName, className);
}

// The text goes in as an argument, not as the format, so a percent sign inside it is printed as it
// stands.
void releaseFailed(const char *message) { Log::error("%s", message); }

void constructorDefined(int numArgs) {
    Log::error("ExternClass::add_constructor(): constructor with %d arguments is already defined\n", numArgs);
}

void sameClass() { Log::error("ExternClass::addBaseClass(): is the same class\n"); }

// Prints the pointer's value only; the base is not read through it.
void baseDefined(const void *base) {
    Log::error("ExternClass::addBaseClass(): %p base class is already defined\n", base);
}

void baseIsNull() { Log::error("ExternClass::addBaseClass(): base class is NULL\n"); }

// Objects travel as untyped pointers that a record casts to its own class. A base 8 bytes into the
// object would thus be handed an address 8 bytes too low if the pointer were passed on unchanged.
void baseNotAtStart(const char *baseName, const char *className) {
    Log::error("ExternClass::addBaseClass(): \"%s\" base class is not at the start of \"%s\" class\n", baseName,
               className);
}

void baseNoMemory() { Log::error("ExternClass::addBaseClass(): can't allocate memory for base class\n"); }

void constructorNoMemory() { Log::error("ExternClass::add_constructor(): can't allocate memory for constructor\n"); }

}  // namespace ExternClassMessages
}  // namespace Orvanel
