// Class set-up by the compiler and the load: bases, overrides, virtual
// functions, and the member descriptors and operator functions that finish
// reads from the class scope.
#include <cstring>

#include "core/String.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/UserArray.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

bool listed(const Vector<int> &ids, int id) {
    for (int listedID : ids)
        if (listedID == id) return true;
    return false;
}

NameSpace *classScope(Interpreter *interpreter, int classID) {
    NameSpace::ClassEntry *entry = findClassEntry(interpreter, classID);
    return entry ? entry->space : nullptr;
}

}  // namespace

// The override map and the base-id list are rebuilt from the new chain. A
// chain that leads back to this class ends where it would repeat, so no walk
// over base parts can run forever.
void UserClass::setBaseClassID(int baseID) {
    classesChanged();
    baseClassID = baseID;
    baseClass = nullptr;
    baseClassIDs.clear();
    overrides.clear();
    if (baseID == -1 || !interpreter) return;
    baseClass = interpreter->get_user_class(baseID);
    if (baseClass == this) baseClass = nullptr;
    for (UserClass *ancestor = baseClass; ancestor; ancestor = ancestor->getBase()) {
        if (ancestor == this || listed(baseClassIDs, ancestor->classID)) break;
        baseClassIDs.append(ancestor->classID);
        addOverrides(ancestor->classID);
    }
    if (!baseClass) return;
    for (int id : baseClass->baseClassIDs)
        if (id != classID && !listed(baseClassIDs, id)) addBaseClassID(id);
}

void UserClass::addBaseClassID(int id) {
    if (id == classID || listed(baseClassIDs, id))
        throwError("UserClass::addBaseClassID(): \"%s\" base class is already defined\n",
                   interpreter ? interpreter->get_user_class_name(id).get() : "");
    baseClassIDs.append(id);
    addOverrides(id);
}

// Methods are matched by name and parameter count; the own scope's lookup
// also reaches inherited methods, which have the base's id and map to nothing.
// Ids are symbol ids of the methods.
void UserClass::addOverrides(int baseID) {
    NameSpace *own = classScope(interpreter, classID);
    NameSpace *base = classScope(interpreter, baseID);
    UserClass *baseRecord = interpreter->get_user_class(baseID);
    if (!own || !base || own == base) return;
    for (int i = 0; i < base->functions.size(); i++) {
        const NameSpace::FunctionEntry &method = base->functions[i];
        int numArgs = method.arguments.size();
        if (!own->isFunction(method.name.get(), numArgs)) continue;
        int baseFunction = NameSpace::makeID(i, base->id);
        int ownFunction = own->getFunctionID(method.name.get(), numArgs);
        if (ownFunction == baseFunction) continue;
        overrides.append(baseFunction)->value = ownFunction;
        if (baseRecord) baseRecord->virtualFunctions.append(baseFunction);
        // A class between this one and the base inherits the method, and its
        // own code may call it on an object of this class: the call must
        // stay a dispatch there too, so every base listed so far (the
        // nearer ones) marks it as well.
        for (int id : baseClassIDs)
            if (UserClass *between = interpreter->get_user_class(id)) between->virtualFunctions.append(baseFunction);
    }
}

void UserClass::addVirtualFunction(int functionID) { virtualFunctions.append(functionID); }

int UserClass::isVirtualFunction(int functionID) const { return virtualFunctions.find(functionID) ? 1 : 0; }

// Operators come from the base first, so a class's own operator functions
// replace inherited ones; the destructor is never inherited, because the
// base's runs through the chain anyway.
// The tables are read anew: what was built from them (see PartImage) is
// built again.
void UserClass::finish() {
    classesChanged();
    NameSpace::ClassEntry *entry = findClassEntry(interpreter, classID);
    NameSpace *scope = entry ? entry->space : nullptr;
    memberVariables.clear();
    memberArrays.clear();
    functionAddresses.clear();
    functionTables.changed();
    for (int &address : operators) address = -1;
    if (UserClass *base = getBase())
        for (int op = 0; op < DESTRUCTOR; op++) operators[op] = base->operators[op];
    if (!scope) return;
    for (int i = 0; i < scope->values.size(); i++) {
        const Variable &value = scope->values[i];
        bool object = value.type == Variable::USER_CLASS || value.type == Variable::EXTERN_CLASS;
        memberVariables.append(MemberDescriptor{value.type, object ? value.payload.handle.classID : -1});
    }
    for (int i = 0; i < scope->arrayIDs.size(); i++) {
        UserArray *array = interpreter->getUserArray(scope->arrayIDs[i]);
        memberArrays.append(array ? ArrayDescriptor{array->elementType, array->classID} : ArrayDescriptor{0, -1});
    }
    for (int i = 0; i < scope->functionAddresses.size(); i++) functionAddresses.append(scope->functionAddresses[i]);

    String destructorName("__~");
    destructorName += entry->name.get();
    destructorName += "__";
    for (int i = 0; i < scope->functions.size(); i++) {
        const NameSpace::FunctionEntry &method = scope->functions[i];
        int numArgs = method.arguments.size();
        int address = i < scope->functionAddresses.size() ? scope->functionAddresses[i] : -1;
        if (numArgs == 0 && strcmp(method.name.get(), destructorName.get()) == 0) {
            operators[DESTRUCTOR] = address;
            if (address != -1) interpreter->destructorsSeen = true;
            continue;
        }
        const char *name = method.name.get();
        size_t length = strlen(name);
        if (length < 5 || strncmp(name, "__", 2) != 0 || strcmp(name + length - 2, "__") != 0) continue;
        for (int op = 0; op < DESTRUCTOR; op++) {
            const char *opName = getOperatorName(op);
            if (getOperatorNumArgs(op) == numArgs && strlen(opName) == length - 4 &&
                strncmp(name + 2, opName, length - 4) == 0)
                operators[op] = address;
        }
    }
}

}  // namespace Orvanel
