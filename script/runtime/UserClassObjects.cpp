// Making and freeing objects: the base parts, members, member arrays and
// function table of each part, and the reuse of freed indices.
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/UserArray.h"
#include "script/values/Variable.h"

namespace Orvanel {

// The base part is made first so that a failure leaves no half-linked part
// in this table. Member arrays are entered unconstructed: the class's member
// initialiser code constructs them.
std::pair<int, int> UserClass::createObject() {
    const int numMembers = memberVariables.size(), numArrays = memberArrays.size();
    Object *object = Object::make(numMembers, numArrays, functionAddresses.size());
    if (!object) throwError("UserClass::createObject(): can't allocate memory\n");
    object->generation = nextGeneration++;
    if (UserClass *base = getBase()) {
        std::pair<int, int> part;
        try {
            part = base->createObject();
        } catch (...) {
            Object::destroy(object);
            throw;
        }
        object->baseIndex = part.first;
        object->baseGeneration = part.second;
        base->objects[part.first]->basePart = 1;
    }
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
