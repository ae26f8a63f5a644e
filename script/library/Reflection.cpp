/*
 * Fills a Reflection record from the tables of the loaded program and answers questions about the
 * copy. reflect() empties the record, chooses a source by the value's type and, for a text, by a
 * fixed order of lookups, then hands over to one of four fillers. The fillers only append to the
 * tables, so a user class can gather its own scope and those of its bases through repeated calls
 * of reflectNameSpace. The other three fillers use the interpreter pointer untested and must run
 * after reflect() has set it. The getters read the copied tables through one shared index check.
 */
#include "script/library/Reflection.h"

#include <cstring>

#include "core/Log.h"
#include "script/binding/ExternClass.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

namespace {

// An attribute index of a table; none (or one outside it) reads as "".
const char *attributeIn(const NameSpace *scope, int index) {
    // The scope may be null: reflectUserClass passes the parent of a class's scope without testing
    // it.
    const char *text = scope ? scope->getAttributeName(index) : nullptr;
    return text ? text : "";
}

// Valid indexes run from 0 to size - 1, so an empty table refuses every one. The reference
// returned points into the record and lasts only until its tables are cleared.
template <class T>
const T &entryAt(const Vector<T> &table, int index, const char *getter) {
    if (index < 0 || index >= table.size()) throwError("Reflection::%s(): bad index %d\n", getter, index);
    return table[index];
}

template <class Entry>
void appendItems(Vector<Reflection::Item> &items, const Entry &table, const NameSpace *scope) {
    for (const auto &entry : table) {
        // Unnamed entries are dropped, so an item's index can differ from its place in the scope:
        // entries "a", "", "b" become items 0 and 1.
        if (!entry.name.size()) continue;
        items.append(Reflection::Item{entry.name, String(attributeIn(scope, entry.attribute))});
    }
}

// The class entry a class id names, null when its scope or entry is gone.
NameSpace::ClassEntry *classEntry(Interpreter *interpreter, int classID) {
    const int scopeID = NameSpace::scopeOf(classID), index = NameSpace::indexOf(classID);
    // The sign is tested first, so a negative id never reaches the scope table.
    NameSpace *scope = classID >= 0 && scopeID < interpreter->nameSpaces.size() ? interpreter->nameSpaces[scopeID] : nullptr;
    return scope && index < scope->classes.size() ? &scope->classes[index] : nullptr;
}

StringStack<256> fullName(const NameSpace *scope) {
    StringStack<256> result;
    // The parent's full name goes in front as it stands; a scope without a parent gives its own
    // name alone.
    if (scope->parent) result = scope->parent->getFullName();
    result.append(scope->getName());
    return result;
}

}  // namespace

// The result is dropped: a text that names nothing leaves an empty record after the logged
// message, while an unsuitable type throws.
Reflection::Reflection(const Variable &value) { reflect(value); }

// The interpreter pointer stays, so a record that is reflected again keeps using the Interpreter
// it found first.
void Reflection::clear() {
    name.clear();
    baseName.clear();
    attribute.clear();
    nameSpaces.clear();
    variables.clear();
    arrays.clear();
    functions.clear();
    classes.clear();
    constants.clear();
}

int Reflection::reflect(const Variable &value) {
    // Emptied before any lookup, since the fillers append; a failed call therefore leaves no
    // earlier description behind.
    clear();
    if (value.getType() == Variable::STRING) {
        if (!interpreter) interpreter = Interpreter::current();
        const char *text = value.getStringSafe();
        NameSpace *global = interpreter ? interpreter->globalNameSpace : nullptr;
        NameSpace *scope = nullptr;
        // Without an Interpreter this empty branch keeps the later ones from using the null
        // pointer, and the null scope leads to the message below. The order of the tests settles
        // shared names: a user class wins over a native class, that over a library, and a
        // namespace comes last.
        if (!interpreter) {
        } else if (global && global->isClass(text)) {
            reflectUserClass(global->getClassID(text));
            return 1;
        } else if (interpreter->is_extern_class(text)) {
            reflectExternClass(interpreter->get_extern_class(text));
            return 1;
        } else if (interpreter->is_extern_library(text)) {
            reflectLibrary(text);
            return 1;
        } else if (global && strcmp(text, "::") == 0) {
            scope = global;
        } else if (global) {
            scope = global->findNameSpace(text);
        }
        if (!scope) {
            Log::error("Reflection::reflect(): can't reflect \"%s\" name\n", text);
            return 0;
        }
        reflectNameSpace(scope);
        return 1;
    }
    if (!interpreter) interpreter = Interpreter::current();
    if (interpreter && value.getType() == Variable::USER_CLASS) {
        reflectUserClass(value.payload.handle.classID);
        return 1;
    }
    if (interpreter && value.getType() == Variable::EXTERN_CLASS) {
        reflectExternClass(value.payload.handle.classID);
        return 1;
    }
    // Object values also end here when no Interpreter was found.
    throwError("Reflection::reflect(): unknown type of argument (%s)\n", value.getTypeName().get());
}

// The members of one scope; a class's base members are appended after them
// by the caller.
void Reflection::reflectNameSpace(NameSpace *scope) {
    // Each scope with a parent overwrites the name, which is why reflectUserClass sets it again at
    // its end.
    if (scope->parent) name = fullName(scope);
    for (NameSpace *child : scope->children) {
        // Scopes tied to a class are left out here; classes are listed from their own table below.
        if (!child->getName()[0] || child->classID != -1) continue;
        nameSpaces.append(Item{String(child->getName()), String(attributeIn(child, child->attribute))});
    }
    appendItems(variables, scope->variables, scope);
    appendItems(arrays, scope->arrays, scope);
    for (int k = 0; k < scope->functions.size(); k++) {
        const NameSpace::FunctionEntry &entry = scope->functions[k];
        if (!entry.name.size()) continue;
        Function function;
        // The id is built from k, the place in the scope's list, not from the place in the copied
        // table. With entries "f", "", "g", the function g has index 1 here but its id comes from
        // k = 2.
        function.id = NameSpace::makeID(k, scope->id) + 1;
        function.name = entry.name;
        function.type = entry.type;
        // The attribute index is looked up in the scope around the function's own space; without
        // such a space or parent, the scope being read serves.
        const NameSpace *enclosing = entry.space && entry.space->parent ? entry.space->parent : scope;
        function.attribute = attributeIn(enclosing, entry.attribute);
        for (const NameSpace::Argument &argument : entry.arguments)
            function.arguments.append(Item{argument.name, argument.type});
        functions.append(static_cast<Function &&>(function));
    }
    for (const NameSpace::ClassEntry &entry : scope->classes) {
        if (!entry.name.size()) continue;
        const NameSpace *enclosing = entry.space && entry.space->parent ? entry.space->parent : scope;
        classes.append(Item{entry.name, String(attributeIn(enclosing, entry.attribute))});
    }
    Interpreter *source = interpreter ? interpreter : Interpreter::current();
    if (!source) return;
    for (const NameSpace::ConstantEntry &entry : scope->constants) {
        // A scope's constant holds only an index into the Interpreter's table; one that points
        // outside is left out, so no constant is listed without a value.
        if (entry.index < 0 || entry.index >= source->constants.size()) continue;
        constants.append(Constant{entry.name, source->constants[entry.index]});
    }
}

// The class's own members, then each base's up the chain, nearest first.
// The chain is walked by a loop, bounded by the class table, so a damaged
// cycle of base ids cannot recurse for ever.
void Reflection::reflectUserClass(int classID) {
    NameSpace::ClassEntry *entry = classEntry(interpreter, classID);
    if (!entry || !entry->space) return;
    // Both texts are taken before the walk, because reflectNameSpace overwrites the name for each
    // scope it reads.
    const String ownName(fullName(entry->space));
    const String ownAttribute(attributeIn(entry->space->parent, entry->attribute));
    reflectNameSpace(entry->space);
    UserClass *record = interpreter->get_user_class(classID);
    // A sound chain of n classes needs at most n - 1 steps, so the bound never cuts one short.
    // With two classes that name each other as base, the loop stops after 2 steps.
    for (int steps = 0; record && record->baseClassID != -1 && steps < interpreter->userClasses.size(); steps++) {
        NameSpace::ClassEntry *base = classEntry(interpreter, record->baseClassID);
        // A missing base ends the walk but keeps the members gathered so far.
        if (!base || !base->space) break;
        if (steps == 0) baseName = fullName(base->space);
        // Members are not compared by name, so a method present in both class and base is listed
        // twice, the class's own first.
        reflectNameSpace(base->space);
        record = interpreter->get_user_class(record->baseClassID);
    }
    name = ownName;
    attribute = ownAttribute;
}

void Reflection::reflectExternClass(int index) {
    ExternClassBase *record = interpreter->getExternClass(index);
    if (!record) return;
    for (int i = 0; i < record->get_num_functions(); i++) {
        Function function;
        function.id = i;
        function.name = record->get_function_info(i).name;
        // Only the number of arguments is filled in; their names and types stay empty.
        function.arguments.resize(record->get_function_num_args(i));
        functions.append(static_cast<Function &&>(function));
    }
    if (record->get_num_base_classes() > 0) {
        // Only the first base is named, and its methods are not appended. A base that is not
        // registered gives -1 and leaves baseName empty.
        const int base = interpreter->findExternClass(record->get_base_class(0)->get_pointer_type());
        const char *baseText = base != -1 ? interpreter->getExternClassName(base) : nullptr;
        if (baseText) baseName = baseText;
    }
    name = interpreter->getExternClassName(index);
}

// Functions of a nested library ("L.sub.f") keep a '.' after the prefix is
// dropped and are left out.
void Reflection::reflectLibrary(const char *library) {
    // The dot keeps "Lib.f" from matching library "L". For "L", the function "L.f" is listed as
    // "f", while "L.sub.f" leaves "sub.f" and is skipped.
    const StringStack<256> prefix = StringStack<256>(library) + String(".");
    for (int i = 0; i < interpreter->get_num_extern_functions(); i++) {
        const char *functionName = interpreter->get_extern_function_name(i).get();
        if (strncmp(functionName, prefix.get(), prefix.size()) != 0) continue;
        const StringStack<256> rest = String::replace(functionName, prefix.get(), "");
        if (strchr(rest.get(), '.')) continue;
        Function function;
        // The index among all native functions, not the place in this table.
        function.id = i;
        function.name = rest;
        function.arguments.resize(interpreter->get_num_extern_function_args(i));
        functions.append(static_cast<Function &&>(function));
    }
    name = library;
}

const String &Reflection::getNameSpaceName(int i) const { return entryAt(nameSpaces, i, "getNameSpaceName").name; }
const String &Reflection::getNameSpaceAttribute(int i) const {
    return entryAt(nameSpaces, i, "getNameSpaceAttribute").attribute;
}
const String &Reflection::getVariableName(int i) const { return entryAt(variables, i, "getVariableName").name; }
const String &Reflection::getVariableAttribute(int i) const {
    return entryAt(variables, i, "getVariableAttribute").attribute;
}
const String &Reflection::getArrayName(int i) const { return entryAt(arrays, i, "getArrayName").name; }
const String &Reflection::getArrayAttribute(int i) const { return entryAt(arrays, i, "getArrayAttribute").attribute; }
int Reflection::getFunctionID(int i) const { return entryAt(functions, i, "getFunctionID").id; }
const String &Reflection::getFunctionName(int i) const { return entryAt(functions, i, "getFunctionName").name; }
const String &Reflection::getFunctionType(int i) const { return entryAt(functions, i, "getFunctionType").type; }
const String &Reflection::getFunctionAttribute(int i) const {
    return entryAt(functions, i, "getFunctionAttribute").attribute;
}
int Reflection::getNumFunctionArgs(int i) const { return entryAt(functions, i, "getNumFunctionArgs").arguments.size(); }
const String &Reflection::getFunctionArgName(int i, int j) const {
    // The function index is checked before the argument index, and both report under the same
    // getter name.
    return entryAt(entryAt(functions, i, "getFunctionArgName").arguments, j, "getFunctionArgName").name;
}
const String &Reflection::getFunctionArgType(int i, int j) const {
    // An argument's type is kept in the attribute field of its Item.
    return entryAt(entryAt(functions, i, "getFunctionArgType").arguments, j, "getFunctionArgType").attribute;
}
const String &Reflection::getClassName(int i) const { return entryAt(classes, i, "getClassName").name; }
const String &Reflection::getClassAttribute(int i) const { return entryAt(classes, i, "getClassAttribute").attribute; }
const String &Reflection::getConstantName(int i) const { return entryAt(constants, i, "getConstantName").name; }
const Variable &Reflection::getConstantValue(int i) const { return entryAt(constants, i, "getConstantValue").value; }

}  // namespace Orvanel
