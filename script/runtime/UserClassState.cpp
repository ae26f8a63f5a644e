// The user class record of the compiled-state cache: links to the base
// classes, overrides and virtual functions, the member descriptors, the
// function address table, the operators and the object table with every
// object's members, arrays and function table. Every number is an int32.
#include <cstring>

#include "core/Stream.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StateBounds.h"
#include "script/runtime/UserClass.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

constexpr const char *BAD_DATA = "UserClass::restoreState(): bad data\n";
constexpr int MAX_TABLE = Vector<int, int16_t>::MAX_SIZE;

int readCount(Stream *stream, int minBytes, int limit = INT32_MAX) {
    return StateBounds::count(stream, stream->readInt(), minBytes, limit, BAD_DATA);
}

void saveInts(Stream *stream, const Vector<int> &values) {
    stream->writeInt(values.size());
    for (int value : values) stream->writeInt(value);
}

}  // namespace

void UserClass::saveState(Stream *stream) {
    stream->writeInt(nextGeneration);
    stream->writeInt(classID);
    stream->writeInt(baseClassID);
    if (baseClassID != -1) {
        UserClass *base = getBase();
        int baseIndex = -1;
        for (int i = 0; base && i < interpreter->userClasses.size(); i++)
            if (interpreter->userClasses[i] == base) baseIndex = i;
        stream->writeInt(baseIndex);
    }
    saveInts(stream, baseClassIDs);
    stream->writeInt(overrides.size());
    for (const auto &entry : overrides) {
        stream->writeInt(entry.key);
        stream->writeInt(entry.value);
    }
    stream->writeInt(virtualFunctions.size());
    for (const auto &entry : virtualFunctions) stream->writeInt(entry.key);
    stream->writeInt(memberVariables.size());
    for (const MemberDescriptor &member : memberVariables) {
        stream->writeUChar(member.type & 0xff);
        stream->writeInt(member.classID);
    }
    stream->writeInt(memberArrays.size());
    for (const ArrayDescriptor &member : memberArrays) {
        stream->writeUChar(member.type);
        stream->writeInt(member.classID);
    }
    stream->writeInt(functionAddresses.size());
    for (int address : functionAddresses) stream->writeInt(address);
    for (int address : operators) stream->writeInt(address);

    stream->writeInt(objects.size());
    for (const Object *object : objects) {
        if (!object) {
            stream->writeUChar(0);
            continue;
        }
        stream->writeUChar(1);
        // A restored part has a block of its own: it counts every reference
        // that keeps it.
        stream->writeInt(countOf(object));
        stream->writeInt(object->generation);
        stream->writeInt(object->baseIndex);
        stream->writeInt(object->baseGeneration);
        for (int i = 0; i < memberVariables.size(); i++) object->members()[i].saveState(stream);
        for (int i = 0; i < memberArrays.size(); i++) {
            stream->writeInt(object->arrayIDs()[i]);
            stream->writeInt(object->ownedArrayIDs()[i]);
        }
        for (int i = 0; i < functionAddresses.size(); i++) stream->writeInt(object->functions()[i]);
    }
    saveInts(stream, freeIndices);
    saveInts(stream, pendingReleases);
}

// A restored part's table is read into one of its own, held by the part
// at once so that a damaged record frees it with the part; one equal to the
// class's addresses becomes the shared snapshot again.
void UserClass::restoreTable(Object *object, Stream *stream) {
    const int count = functionAddresses.size();
    object->table = new int[count];
    object->ownTable = 1;
    for (int i = 0; i < count; i++) object->table[i] = stream->readInt();
    if (std::memcmp(object->table, functionAddresses.get(), sizeof(int) * static_cast<size_t>(count)) != 0) return;
    FunctionTables::freeOwn(object->table);
    object->ownTable = 0;
    object->table = functionTables.shared(functionAddresses);
}

// Fills a record made by the plain constructor. Array ids are checked
// against the array table restored before; free and pending indices
// against the object table. Code addresses are checked by the cache reader
// once the code is back.
void UserClass::restoreState(Stream *stream) {
    classesChanged();
    Interpreter *owner = interpreter;
    nextGeneration = stream->readInt();
    classID = stream->readInt();
    baseClassID = stream->readInt();
    baseClass = nullptr;
    if (baseClassID != -1) {
        const int index = StateBounds::index(stream->readInt(), -1, owner->userClasses.size(), BAD_DATA);
        baseClass = index == -1 ? nullptr : owner->userClasses[index];
    }
    baseClassIDs.resize(readCount(stream, 4));
    for (int &id : baseClassIDs) id = stream->readInt();
    for (int i = 0, n = readCount(stream, 8); i < n; i++) {
        const int key = stream->readInt();
        overrides.append(key)->value = stream->readInt();
    }
    for (int i = 0, n = readCount(stream, 4); i < n; i++) virtualFunctions.append(stream->readInt());
    memberVariables.resize(readCount(stream, 5, MAX_TABLE));
    for (MemberDescriptor &member : memberVariables) {
        member.type = static_cast<int8_t>(stream->readUChar());
        member.classID = stream->readInt();
    }
    memberArrays.resize(readCount(stream, 5, MAX_TABLE));
    for (ArrayDescriptor &member : memberArrays) {
        member.type = static_cast<uint8_t>(stream->readUChar());
        member.classID = stream->readInt();
    }
    functionTables.changed();
    functionAddresses.resize(readCount(stream, 4, MAX_TABLE));
    for (int &address : functionAddresses) address = stream->readInt();
    for (int &address : operators) address = stream->readInt();
    if (operators[DESTRUCTOR] != -1 && owner) owner->destructorsSeen = true;

    const int numMembers = memberVariables.size();
    const int numArrays = memberArrays.size();
    const int numFunctions = functionAddresses.size();
    objects.resize(readCount(stream, 1));
    for (Object *&slot : objects) slot = nullptr;
    for (Object *&slot : objects) {
        if (stream->readUChar() == 0) continue;
        // Each object needs its fields, members, arrays and functions.
        StateBounds::count(stream, 1, 16 + 2 * numMembers + 8 * numArrays + 4 * numFunctions, 1, BAD_DATA);
        Object *object = Object::make(numMembers, numArrays, numFunctions);
        if (!object) throwStateError("UserClass::restoreState(): can't allocate memory\n");
        slot = object;
        object->references = stream->readInt();
        object->generation = stream->readInt();
        object->baseIndex = stream->readInt();
        object->baseGeneration = stream->readInt();
        if (object->baseIndex != -1) object->groupOffset = Object::OWN_CHAIN;
        // Whether it is another object's base part is not saved: only the
        // pending pass may free it.
        object->queued = 1;
        for (int i = 0; i < numMembers; i++) object->members()[i].restoreState(stream);
        int *owned = object->ownedArrayIDs();
        for (int i = 0; i < numArrays; i++) {
            object->arrayIDs()[i] = StateBounds::index(stream->readInt(), -1, owner->userArrays.size(), BAD_DATA);
            owned[i] = StateBounds::index(stream->readInt(), -1, owner->userArrays.size(), BAD_DATA);
        }
        if (numFunctions) restoreTable(object, stream);
    }
    // A free index must name an empty slot: a live one would be handed out twice.
    freeIndices.resize(readCount(stream, 4));
    for (int &index : freeIndices) {
        index = StateBounds::index(stream->readInt(), 0, objects.size(), BAD_DATA);
        if (objects[index]) throwStateError(BAD_DATA);
    }
    pendingReleases.resize(readCount(stream, 4));
    for (int &index : pendingReleases) index = StateBounds::index(stream->readInt(), 0, objects.size(), BAD_DATA);
    pendingTags.resize(pendingReleases.size());
    for (PendingTag &tag : pendingTags) tag = PendingTag{nullptr, 0};
    currentObject = -1;
    currentGeneration = -1;
    mostDerivedClass = -1;
}

}  // namespace Orvanel
