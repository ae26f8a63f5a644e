// The extern registration tables and the lookups by name and index.
#include <cstring>

#include "core/Log.h"
#include "script/binding/ExternAdapters.h"
#include "script/binding/ExternClass.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

// Names from scripts may carry the global scope's "::".
const char *skipGlobalScope(const char *name) { return strncmp(name, "::", 2) == 0 ? name + 2 : name; }

// Index mapped to name, or -1.
int findName(const Map<String, int> &names, const char *name) {
    // A stored index can be 0, so a miss has to be -1 and callers compare with that, not with
    // zero.
    const auto *node = names.find(StringStack<256>(name));
    return node ? node->value : -1;
}

}  // namespace

// Libraries are kept as bare names with no index or record, so a second call with the same name
// only logs and leaves the list as it was.
void Interpreter::addExternLibrary(const char *name) {
    StringStack<256> key(name);
    if (externLibraries.find(key)) {
        Log::error("Interpreter::addExternLibrary(): \"%s\" library is already defined\n", name);
        return;
    }
    externLibraries.append(key);
}

// A rejected adapter is deleted: no caller keeps a pointer to it.
void Interpreter::addExternVariable(const char *name, ExternVariableBase *variable) {
    StringStack<256> key(name);
    if (externVariableNames.find(key)) {
        Log::error("Interpreter::addExternVariable(): \"%s\" variable is already defined\n", name);
        delete variable;
        return;
    }
    // The entry goes in before its name is mapped, because the index is the table's size after the
    // append, less one.
    externVariables.append(ExternVariableEntry{variable, String(name)});
    externVariableNames.append(key)->value = externVariables.size() - 1;
}

// Overloads differ in their argument counts; all of them are compared, and
// the name map keeps the first index of the name. A name the map lacks has
// no overload yet, so the start-up registration of hundreds of functions
// skips the walk; overloads all lie at or after the first index.
void Interpreter::addExternFunction(const char *name, ExternFunctionBase *function) {
    // The count is read once, up front, because the comparisons, the message and the choice of
    // overload all depend on it.
    const int numArgs = function->get_num_args();
    StringStack<256> key(name);
    const auto *first = externFunctionNames.find(key);
    if (first) {
        // With "a" of one argument at index 5, "b" at 6 and "a" of two arguments at 7, the walk
        // for "a" starts at 5. It has to compare names as well as counts, since other functions
        // lie between the overloads.
        for (int i = first->value; i < externFunctions.size(); i++) {
            const ExternFunctionEntry &entry = externFunctions[i];
            if (strcmp(entry.name.get(), name) == 0 && entry.function->get_num_args() == numArgs) {
                Log::error("Interpreter::addExternFunction(): \"%s\" function with %d arguments is already defined\n",
                           name, numArgs);
                delete function;
                return;
            }
        }
    }
    externFunctions.append(ExternFunctionEntry{function, String(name)});
    // Only the first overload writes the map. If a later one replaced the index, the walks that
    // start there would miss the earlier overloads.
    if (!first) externFunctionNames.append(key)->value = externFunctions.size() - 1;
}

// A second name for a known native type is refused like a second class of
// the same name. The refused record stays with the caller.
void Interpreter::addExternClass(const char *name, ExternClassBase *record) {
    StringStack<256> key(name);
    // Both tests come before any append, so a refused class leaves all three tables unchanged. One
    // type is enough to look up because the four types of a class are registered together below.
    if (externClassNames.find(key) || externClassTypes.find(record->get_pointer_type())) {
        Log::error("Interpreter::addExternClass(): \"%s\" class is already defined\n", name);
        return;
    }
    externClasses.append(ExternClassEntry{record, String(name)});
    // One index serves the name and all four type ids. Indices follow the order of registration,
    // so changing that order renumbers the classes.
    const int index = externClasses.size() - 1;
    externClassNames.append(key)->value = index;
    externClassTypes.append(record->get_pointer_type())->value = index;
    externClassTypes.append(record->get_reference_type())->value = index;
    externClassTypes.append(record->get_const_pointer_type())->value = index;
    externClassTypes.append(record->get_const_reference_type())->value = index;
}

// The pointer, reference and const forms of a class all lead to the same index. A type that was
// not registered gives -1 without a message.
int Interpreter::findExternClass(const ExternTypeId &type) {
    const auto *node = externClassTypes.find(type);
    return node ? node->value : -1;
}

// The name is looked up as it stands: a leading "::" is not removed here, as it is in
// get_extern_class().
int Interpreter::findExternClass(const char *name) { return findName(externClassNames, name); }

int Interpreter::get_extern_class(const char *name) {
    int index = findName(externClassNames, skipGlobalScope(name));
    // The message prints the name as the caller wrote it, "::" included, although the lookup used
    // the shortened one.
    if (index == -1) throwError("Interpreter::get_extern_class(): can't find \"%s\" class\n", name);
    return index;
}

int Interpreter::get_extern_variable(const char *name) {
    int index = findName(externVariableNames, skipGlobalScope(name));
    if (index == -1) throwError("Interpreter::get_extern_variable(): can't find \"%s\" variable\n", name);
    return index;
}

// Without a count this answers the overload registered first, whatever its arguments. The result
// is a plain table index; getFunctionID() turns it into an id by complementing it.
int Interpreter::get_extern_function(const char *name) {
    int index = findName(externFunctionNames, skipGlobalScope(name));
    if (index == -1) throwError("Interpreter::get_extern_function(): can't find \"%s\" function\n", name);
    return index;
}

// The overload with exactly that count; with the flag, else the first of the
// name that has a default-argument text, whatever its count.
int Interpreter::get_extern_function(const char *name, int numArgs, int flag) {
    const char *bare = skipGlobalScope(name);
    // The first index both proves that the name exists and gives the two walks below their start,
    // so an unknown name and a wrong count get different messages.
    const int first = findName(externFunctionNames, bare);
    if (first == -1) throwError("Interpreter::get_extern_function(): can't find \"%s\" function\n", name);
    for (int i = first; i < externFunctions.size(); i++) {
        const ExternFunctionEntry &entry = externFunctions[i];
        // An exact count wins over default arguments, even when an overload with defaults was
        // registered earlier.
        if (strcmp(entry.name.get(), bare) == 0 && entry.function->get_num_args() == numArgs) return i;
    }
    if (flag) {
        // Suppose overloads take one and three arguments and only the second has defaults: a
        // request for two with the flag set answers the three-argument one. The count of the
        // result can thus differ from numArgs, and the caller has to allow for it.
        for (int i = first; i < externFunctions.size(); i++) {
            const ExternFunctionEntry &entry = externFunctions[i];
            if (strcmp(entry.name.get(), bare) == 0 && entry.function->get_defaults().size() != 0) return i;
        }
    }
    throwError("Interpreter::get_extern_function(): can't find \"%s\" function with %d arguments\n", name, numArgs);
}

// Unlike the get_ lookups by name, a bad index is logged and answered with null, so callers must
// test the result. The record returned is the table's own pointer.
ExternClassBase *Interpreter::getExternClass(int index) {
    if (index < 0 || index >= externClasses.size()) {
        Log::error("Interpreter::getExternClass(): bad type %d\n", index);
        return nullptr;
    }
    return externClasses[index].record;
}

// The text belongs to the table entry, so the caller must not free it; a bad index gives null.
const char *Interpreter::getExternClassName(int index) {
    if (index < 0 || index >= externClasses.size()) {
        Log::error("Interpreter::getExternClassName(): bad type %d\n", index);
        return nullptr;
    }
    return externClasses[index].name.get();
}

ExternFunctionBase *Interpreter::getExternFunction(int id) {
    // Extern ids are complemented indices: -1 is entry 0 and -3 is entry 2, so with three entries
    // -4 is refused. Zero and positive ids are refused first because their complement is negative
    // and names no entry.
    if (id >= 0 || ~id >= externFunctions.size()) {
        Log::error("Interpreter::getExternFunction(): bad function id %d\n", id);
        return nullptr;
    }
    return externFunctions[~id].function;
}

// This form takes the name without removing "::", wants the exact count with no fallback to
// defaults, and logs instead of throwing.
ExternFunctionBase *Interpreter::getExternFunction(const char *name, int numArgs) {
    const int first = findName(externFunctionNames, name);
    if (first == -1) {
        Log::error("Interpreter::getExternFunction(): can't find \"%s\" extern function\n", name);
        return nullptr;
    }
    for (int i = first; i < externFunctions.size(); i++) {
        const ExternFunctionEntry &entry = externFunctions[i];
        if (strcmp(entry.name.get(), name) == 0 && entry.function->get_num_args() == numArgs) return entry.function;
    }
    Log::error("Interpreter::getExternFunction(): can't find \"%s\" extern function with %d arguments\n", name,
               numArgs);
    return nullptr;
}

int Interpreter::is_extern_class(const char *name) {
    return findName(externClassNames, skipGlobalScope(name)) != -1;
}

// True means that some overload exists, not one of a given count, so get_extern_function() with a
// count can still throw after it.
int Interpreter::is_extern_function(const char *name) {
    return findName(externFunctionNames, skipGlobalScope(name)) != -1;
}

int Interpreter::is_extern_variable(const char *name) {
    return findName(externVariableNames, skipGlobalScope(name)) != -1;
}

int Interpreter::is_extern_library(const char *name) {
    return externLibraries.find(StringStack<256>(name)) != nullptr;
}

int Interpreter::getNumExternClasses() { return externClasses.size(); }

int Interpreter::get_num_extern_functions() { return externFunctions.size(); }

// This takes a table index from 0 to get_num_extern_functions() - 1, not the complemented id that
// getExternFunction() expects.
int Interpreter::get_num_extern_function_args(int index) { return externFunctions[index].function->get_num_args(); }

const String &Interpreter::get_extern_function_name(int index) { return externFunctions[index].name; }

}  // namespace Orvanel
