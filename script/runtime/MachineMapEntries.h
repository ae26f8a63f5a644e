#pragma once
// Map arrays in the machine's handlers: the entry of a key read, stored or
// checked in place, without the key's copy onto the stack (a text key's
// copy allocates) and without the array's method table. Only where the
// key is a text, an int or a long and so is every key of the map
// (VariableMap::searchesPlainly): the search then runs no script operator
// and throws nothing. Every other case (a missing key on a read, a map of
// mixed keys, an array of another kind) takes the array's own method with
// its messages.
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/MachineObjects.h"
#include "script/runtime/Opcodes.h"
#include "script/values/HandleCounts.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace MachineMapEntries {

// The array (or that of array `id`) where it is a map that searches key in
// place; null for every other array, id or key.
[[gnu::always_inline]] inline UserArray *plainMap(UserArray *array, const Variable &key) {
    return array && array->type == UserArray::MAP && array->map().searchesPlainly(key) ? array : nullptr;
}
[[gnu::always_inline]] inline UserArray *plainMap(Interpreter *interpreter, int id, const Variable &key) {
    return plainMap(interpreter->getUserArray(id), key);
}

// The value under key in map array `map` (null: none); null where the key
// is absent or not searched in place. Out of line, as the map stores below:
// the element handlers of vectors keep their code and registers as they
// were.
[[gnu::noinline]] inline Variable *entryOf(UserArray *map, const Variable &key) {
    const UserArray *array = plainMap(map, key);
    if (!array) return nullptr;
    VariableMap::Node *node = array->map().findAlike(key);
    return node ? &node->value : nullptr;
}

// A vector's element or a map's entry under key, read in place; null where
// neither is. An int key is a vector's index alone: the vector and packed
// loops keep their tests as they were, and int-keyed maps take the array's
// own method.
// keyed comes back as the array an int key found (null for any other key),
// for the packed read that follows a miss (MachineObjects::readPacked): a
// packed vector has no Variables, and a second lookup of the array would
// cost the number read as much again.
[[gnu::always_inline]] inline Variable *elementOrEntry(Interpreter *interpreter, int id, const Variable &key,
                                                       UserArray *&keyed) {
    keyed = MachineObjects::arrayOfKey(interpreter, id, key);
    if (key.type == Variable::INT) return MachineObjects::vectorElement(keyed, key);
    return entryOf(interpreter->getUserArray(id), key);
}

// The value under key that a store writes: a vector's element under an int
// key, else a map's entry, made (int 0) where absent as the array's store
// makes it.
[[gnu::noinline]] inline Variable *entryToStore(Interpreter *interpreter, int id, const Variable &key) {
    UserArray *array = plainMap(interpreter, id, key);
    return array ? &array->map().append(key)->value : nullptr;
}
[[gnu::always_inline]] inline Variable *storeSlot(Interpreter *interpreter, int id, const Variable &key) {
    if (key.type == Variable::INT) return MachineObjects::vectorElement(interpreter, id, key);
    return entryToStore(interpreter, id, key);
}

// check(key) of map array `id`: 1 or 0, or -1 where the map does not
// answer in place.
[[gnu::always_inline]] inline int checkAnswer(Interpreter *interpreter, int id, const Variable &key) {
    const UserArray *array = plainMap(interpreter, id, key);
    return array ? array->map().findAlike(key) != nullptr : -1;
}

constexpr int CHECK_ROW = UserArray::CHECK_ROW;

// Whether code at pc is `callaf a, check` with one argument.
[[gnu::always_inline]] inline bool isCheckCall(const int *pc) {
    return opcodeOf(pc[0]) == OP_CALLAF && pc[2] == CHECK_ROW;
}

constexpr int CHECK_OR_DEFAULT_ROW = UserArray::CHECK_ROW + 1;

// check(k, d) of map array `map` (null: none), its default d already on
// top and the key read in place, as `push d; pushvar k; callaf m, check`
// runs for `m.check(k, NULL)`: the entry's value replaces the default where
// the key is present, else the default stays, as the row leaves them,
// without the key's copy (a text's copy costs more than the search). The
// dead slot above, where the key would go, must release nothing when it is
// left as it is. False, with nothing changed, where the map does not search
// in place.
[[gnu::noinline]] inline bool checkOrDefault(Interpreter *interpreter, VariableStack &stack, UserArray *map,
                                             const Variable &key) {
    const UserArray *array = plainMap(map, key);
    if (!array || !stack.holds(1) || !stack.hasRoom(1) || !MachineObjects::deadSlotFree(interpreter, stack.get(-1)))
        return false;
    if (const VariableMap::Node *node = array->map().findAlike(key)) {
        Variable &answer = stack.top();
        if (!HandleCounts::copyOnto(answer, node->value, interpreter))
            MachineActivation::copyNumber(answer, node->value, interpreter);
    }
    return true;
}

// Whether variable id reads the same storage inside an entered object as
// outside it: the entry installs the storage of class bodies alone.
[[gnu::always_inline]] inline bool outsideClasses(Interpreter *interpreter, int id) {
    const int scope = NameSpace::scopeOf(id);
    return scope < interpreter->nameSpaces.size() && interpreter->nameSpaces[scope] &&
           interpreter->nameSpaces[scope]->classID == -1;
}

}  // namespace MachineMapEntries

}  // namespace Orvanel
