// Lookups of compiled names: class and function ids, argument counts and the values
// of global variables and of elements of global arrays.
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "script/binding/ExternAdapters.h"
#include "script/binding/ExternClass.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// One leading "::" is dropped by moving the pointer, so the result lies inside the caller's text:
// "::a" gives "a", and "a" comes back unchanged.
const char *skipGlobalScope(const char *name) { return strncmp(name, "::", 2) == 0 ? name + 2 : name; }

// The count is part of the key, so overloads are cached apart: "foo" with 2 becomes "foo:2", and a
// request for any count becomes "foo:-1".
StringStack<256> cacheKey(const char *name, int numArgs) {
    StringStack<256> key;
    key.printf("%s:%d", name, numArgs);
    return key;
}

}  // namespace

// A null scope means the global one. Script classes are asked first, so one hides an extern class
// of the same name. Extern classes answer the complement of their index: index 0 gives -1 and
// index 3 gives -4. Failures are thrown, and the caller has to catch them.
int Interpreter::getClassID(const char *name, NameSpace *scope) {
    if (!scope) scope = globalNameSpace;
    if (!scope) throwError("Interpreter::getClassID(): interpreter is not loaded\n");
    if (scope->isClass(name)) return scope->getClassID(name);
    if (is_extern_class(name)) return ~get_extern_class(name);
    throwError("Interpreter::getClassID(): unknown class \"%s\"\n", name);
}

// Script functions answer symbol id + 1, extern ones the complement of their
// index; the class-and-method form answers the method's index in the extern
// class's table.
int Interpreter::getFunctionID(const char *name, int numArgs, NameSpace *scope) {
    if (!name) name = "";
    if (!scope) scope = globalNameSpace;
    if (!scope) throwError("Interpreter::getFunctionID(): interpreter is not loaded\n");
    // A count of -1 accepts any overload.
    if (numArgs == -1) {
        // Adding one keeps 0 free, which getFunction() returns for failure: symbol 0 becomes id 1,
        // while extern index 0 becomes -1.
        if (scope->isFunction(name)) return scope->getFunctionID(name) + 1;
        if (is_extern_function(name)) return ~get_extern_function(name);
    } else {
        if (scope->isFunction(name, numArgs)) return scope->getFunctionID(name, numArgs) + 1;
        // The flag is 0, so default arguments are not considered. If the name is known but no
        // overload has this count, the lookup throws here and the class form below is not tried.
        if (is_extern_function(name)) return ~get_extern_function(name, numArgs, 0);
    }
    const char *text = skipGlobalScope(name);
    String className;
    // For "::Foo::bar" the prefix is gone already; the block up to the first colon gives "Foo",
    // expectSymbol() takes the second colon, and the text at n is "bar".
    int n = Parser::readBlock(text, className, 0, ':');
    if (is_extern_class(className.get())) {
        n += Parser::expectSymbol(text + n, ':');
        ExternClassBase *record = externClasses[get_extern_class(className.get())].record;
        // Without a count the first method of that name stands for all of
        // them; with one, the table answers by name and count.
        if (numArgs == -1) {
            const int count = record->get_num_functions();
            for (int i = 0; i < count; i++) {
                // A table entry may have no name, so the pointer is tested before the comparison.
                const char *method = record->get_function_info(i).name.get();
                if (method && strcmp(method, text + n) == 0) return i;
            }
        } else {
            try {
                return record->get_function(text + n, numArgs);
            } catch (const char *) {
            }
        }
    }
    throwError("Interpreter::getFunctionID(): can't find \"%s\" function with %d arguments\n", name, numArgs);
}

// Errors end here: they are logged and become 0. Since the catch swallows the message, control
// still reaches leaveContext(), which has to match the successful tryEnterContext().
int Interpreter::getFunction(const char *name, int numArgs) {
    if (!tryEnterContext()) return 0;
    int id = 0;
    try {
        if (!globalNameSpace) throwError("Interpreter::getFunction(): global namespace is NULL\n");
        StringStack<256> key = cacheKey(name, numArgs);
        if (auto *cached = functionCache.find(key)) {
            id = cached->value;
        } else {
            // The id is resolved before the key is appended, so a name that fails leaves nothing
            // in the cache and is looked up afresh next time.
            id = getFunctionID(name, numArgs, globalNameSpace);
            functionCache.append(key)->value = id;
        }
    } catch (const char *message) {
        Log::error("%s", message);
        id = 0;
    }
    leaveContext();
    return id;
}

int Interpreter::isFunction(const char *name, int numArgs) {
    if (!tryEnterContext()) return 0;
    int found = 0;
    try {
        if (!globalNameSpace) throwError("Interpreter::isFunction(): global namespace is NULL\n");
        if (functionCache.find(cacheKey(name, numArgs)) || globalNameSpace->isFunction(name, numArgs)) {
            found = 1;
        } else {
            const char *bare = skipGlobalScope(name);
            // The extern table is walked directly because get_extern_function() would throw on a
            // miss, and here a miss is an ordinary answer. Only an exact count matches; defaults
            // do not help.
            for (const ExternFunctionEntry &entry : externFunctions) {
                if (strcmp(entry.name.get(), bare) == 0 && entry.function->get_num_args() == numArgs) {
                    found = 1;
                    break;
                }
            }
        }
    } catch (const char *message) {
        Log::error("%s", message);
        found = 0;
    }
    leaveContext();
    return found;
}

// Ids come from scripts: one that names no function prints like id 0.
int Interpreter::getNumFunctionArgs(int id) {
    if (id < 0) {
        // getExternFunction() undoes the complement, checks the range and logs a bad id itself, so
        // null needs no second message.
        ExternFunctionBase *function = getExternFunction(id);
        return function ? function->get_num_args() : 0;
    }
    if (id > 0) {
        // This undoes the one added by getFunctionID(): id 5 is symbol 4, which holds both the
        // scope number and the index within that scope.
        int symbol = id - 1;
        int scope = NameSpace::scopeOf(symbol), index = NameSpace::indexOf(symbol);
        // The order matters: the scope must be in range before its slot is read, and the slot can
        // be null, so it is tested before its function list is used.
        if (scope < nameSpaces.size() && nameSpaces[scope] && index < nameSpaces[scope]->functions.size())
            return nameSpaces[scope]->functions[index].arguments.size();
    }
    Log::error("Interpreter::getNumFunctionArgs(): bad function id %d\n", id);
    return 0;
}

// The value a name stands for: a global variable, or element [index] of a
// global vector array. A miss prints with the operation's prefix, unless
// operation is null, and gives null. A map array throws its own message.
Variable *Interpreter::findGlobalValue(const char *name, const char *operation) {
    if (!name) name = "";
    // The callers have already checked that globalNameSpace is not null. The whole name is tried
    // as a variable before any bracket is looked for.
    if (globalNameSpace->isVariable(name)) {
        int id = globalNameSpace->getVariableID(name);
        return &nameSpaceVariables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
    }
    const char *bracket = strchr(name, '[');
    int index;
    // "items[3]" gives index 3 and the array name "items", cut at the bracket. With "items[i]" no
    // number is read, so the whole text is reported as an unknown variable.
    if (bracket && sscanf(bracket, "[%d]", &index) == 1) {
        StringStack<256> arrayName(name, static_cast<int>(bracket - name));
        if (globalNameSpace->isArray(arrayName.get())) {
            int id = globalNameSpace->getArrayID(arrayName.get());
            Vector<Variable> &elements =
                getArrayVector(nameSpaceArrays[NameSpace::scopeOf(id)][NameSpace::indexOf(id)]);
            // The lower bound is needed because "%d" also reads negative numbers. With three
            // elements, 0 to 2 are accepted.
            if (index >= 0 && index < elements.size()) return &elements[index];
            if (operation)
                Log::error("Interpreter::%s(): bad array index \"%d\" for \"%s\" variable\n", operation, index,
                           arrayName.get());
            return nullptr;
        }
        if (operation) Log::error("Interpreter::%s(): unknown variable \"%s\"\n", operation, arrayName.get());
        return nullptr;
    }
    if (operation) Log::error("Interpreter::%s(): unknown variable \"%s\"\n", operation, name);
    return nullptr;
}

Variable Interpreter::getVariable(const char *name) {
    Variable result;
    if (!globalNameSpace) {
        Log::error("Interpreter::getVariable(): interpreter is not loaded\n");
        return result;
    }
    // On a miss the message is already logged and the default-constructed result is returned.
    if (Variable *value = findGlobalValue(name, "getVariable")) result.set(*value);
    return result;
}

void Interpreter::setVariable(const char *name, const Variable &value) {
    if (!globalNameSpace) {
        Log::error("Interpreter::setVariable(): interpreter is not loaded\n");
        return;
    }
    // The pointer leads to the stored value itself, so this changes the global or the array
    // element in place; on a miss nothing is written.
    if (Variable *target = findGlobalValue(name, "setVariable")) target->set(value);
}

int Interpreter::isVariable(const char *name) {
    if (!globalNameSpace) {
        Log::error("Interpreter::isVariable(): interpreter is not loaded\n");
        return 0;
    }
    // The null operation keeps a miss silent. An element such as "items[3]" counts as a variable
    // while its index is in range.
    return findGlobalValue(name, nullptr) != nullptr;
}

}  // namespace Orvanel
