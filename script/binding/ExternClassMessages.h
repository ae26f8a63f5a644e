#pragma once
// The messages of the class records, shared by every record's template so
// that each text exists once. The throwing ones end the running script call;
// the registration ones print one line and let registration go on.
namespace Orvanel {
namespace ExternClassMessages {

// Operations that a later part of the binding provides.
[[noreturn]] void notImplemented(const char *operation);
[[noreturn]] void objectIsNull(const char *className);
[[noreturn]] void badFunction(int index, const char *className);
[[noreturn]] void noConstructor(int numArgs);

// The object side: "ExternClass::<operation>(): bad object %d in ..." for an
// id or index outside its table, and the texts of the handle operations.
[[noreturn]] void badObject(const char *operation, int id, const char *className);
[[noreturn]] void badConstructor(int index, const char *className);
[[noreturn]] void cantCreate(const char *className);
[[noreturn]] void notConstructed(const char *className);
[[noreturn]] void noBaseClass(const char *typeName, const char *className);
[[noreturn]] void objectDeleted(const char *functionName, const char *className);
// A failure that cannot be thrown (a release from a value's destructor).
void releaseFailed(const char *message);

void constructorDefined(int numArgs);
void sameClass();
void baseDefined(const void *base);
void baseIsNull();
void baseNotAtStart(const char *baseName, const char *className);
void constructorNoMemory();
void baseNoMemory();

}  // namespace ExternClassMessages
}  // namespace Orvanel
