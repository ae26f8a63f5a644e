// Making and freeing objects: the base parts, members, member arrays and
// function table of each part, and the reuse of freed indices.
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/UserArray.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

// Longest chain whose parts share one block; longer ones (never declared in
// practice) get a block per part.
constexpr int MAX_SHARED_PARTS = 256;

}  // namespace

// The parts of an object with bases share one block: one allocation for
// the whole object, and the walks over its parts stay in that block. They
// are entered in the tables deepest base first, which is also the order in
// which their member arrays are made.
std::pair<int, int> UserClass::createObject() {
    UserClass *chain[MAX_SHARED_PARTS];
    int count = 0;
    for (UserClass *record = this; record && count <= MAX_SHARED_PARTS; record = record->getBase()) {
        if (count == MAX_SHARED_PARTS) return createPart();
        chain[count++] = record;
    }
    if (count == 1) return createPart();
    Object::Size sizes[MAX_SHARED_PARTS];
    for (int i = 0; i < count; i++)
        sizes[i] = Object::Size{chain[i]->memberVariables.size(), chain[i]->memberArrays.size(),
                                chain[i]->functionAddresses.size()};
    Object *parts[MAX_SHARED_PARTS];
    if (!Object::makeShared(count, sizes, parts)) throwError("UserClass::createObject(): can't allocate memory\n");
    for (int i = 0; i < count; i++) parts[i]->generation = chain[i]->nextGeneration++;
    std::pair<int, int> entered{-1, -1};
    for (int i = count - 1; i >= 0; i--) {
        Object *object = parts[i];
        object->baseIndex = entered.first;
        object->baseGeneration = entered.second;
        object->basePart = i > 0;
        entered = chain[i]->addPart(object);
    }
    return entered;
}

// The base part is made first so that a failure leaves no half-linked part
// in this table. Member arrays are entered unconstructed: the class's member
// initialiser code constructs them.
std::pair<int, int> UserClass::createPart() {
    const int numMembers = memberVariables.size(), numArrays = memberArrays.size();
    Object *object = Object::make(numMembers, numArrays, functionAddresses.size());
    if (!object) throwError("UserClass::createObject(): can't allocate memory\n");
    object->generation = nextGeneration++;
    if (UserClass *base = getBase()) {
        std::pair<int, int> part;
        try {
            part = base->createPart();
        } catch (...) {
            Object::destroy(object);
            throw;
        }
        object->baseIndex = part.first;
        object->baseGeneration = part.second;
        base->objects[part.first]->basePart = 1;
    }
    return addPart(object);
}

// Members take their declared types, member arrays are made, and the part
// takes the last freed index or a new one.
std::pair<int, int> UserClass::addPart(Object *object) {
    const int numMembers = memberVariables.size(), numArrays = memberArrays.size();
    for (int i = 0; i < numMembers; i++) {
        object->members[i].setType(memberVariables[i].type);
        object->members[i].setClassID(memberVariables[i].classID);
    }
    int *owned = object->ownedArrayIDs();
    for (int i = 0; i < numArrays; i++) {
        UserArray *array = new UserArray();
        array->elementType = memberArrays[i].type;
        array->classID = memberArrays[i].classID;
        object->arrayIDs[i] = owned[i] = interpreter->addUserArray(array);
    }
    for (int i = 0; i < object->numFunctions; i++) object->functions[i] = functionAddresses[i];
    int index;
    if (freeIndices.size()) {
        index = freeIndices[freeIndices.size() - 1];
        freeIndices.resize(freeIndices.size() - 1);
        objects[index] = object;
    } else {
        objects.append(object);
        index = objects.size() - 1;
    }
    return {index, object->generation};
}

// The entry is emptied before the members go: a member that refers back to
// the object then finds it gone instead of half freed.
void UserClass::destructor(int index, int generation) {
    if (index == -1) return;
    Object *object = findObject(index, generation, "destructor");
    if (!object) return;
    if (UserClass *base = getBase()) base->destructor(object->baseIndex, object->baseGeneration);
    const int *owned = object->ownedArrayIDs();
    for (int i = 0; i < memberArrays.size() && i < object->numArrays; i++) interpreter->removeUserArray(owned[i]);
    freeIndices.append(index);
    objects[index] = nullptr;
    Object::destroy(object);
}

}  // namespace Orvanel
