// Script arrays: construction, the containers, the method table and the
// stack discipline of each method row.
#include "script/values/UserArray.h"

#include <cstring>
#include <new>

#include "script/runtime/Interpreter.h"
#include "script/runtime/PartStorage.h"
#include "script/runtime/ThrowError.h"
#include "script/values/MapSpares.h"

namespace Orvanel {

const UserArray::Function UserArray::functions[NUM_FUNCTIONS] = {
    {"id", 0, nullptr},         {"size", 0, nullptr},      {"resize", 1, nullptr},     {"allocate", 1, nullptr},
    {"clear", 0, nullptr},      {"delete", 0, nullptr},    {"delete", 2, nullptr},     {"append", 1, nullptr},
    {"append", 2, nullptr},     {"append", 3, "[]"},       {"remove", 0, nullptr},     {"remove", 1, nullptr},
    {"remove", 2, nullptr},     {"removeFast", 1, nullptr}, {"take", 1, nullptr},      {"set", 2, nullptr},
    {"get", 1, nullptr},        {"key", 1, nullptr},       {"find", 1, nullptr},       {"find", 2, nullptr},
    {"check", 1, nullptr},      {"check", 2, nullptr},     {"left", 1, nullptr},       {"right", 1, nullptr},
    {"compare", 1, "[]"},       {"copy", 1, "[]"},         {"swap", 1, "[]"},          {"swap", 2, nullptr},
    {"merge", 1, "[]"},         {"sort", 0, nullptr},      {"sort", 1, "[]"},          {"lerp", 3, "[],[]"},
    {"step", 1, nullptr},       {"typeinfo", 0, nullptr},  {"call", -1, nullptr},
};

UserArray::UserArray() : UserArray(Interpreter::current()) {}

UserArray::UserArray(Interpreter *owner) : interpreter(owner) {}

// The containers free their nodes and elements; elements holding objects
// only drop their references. The emptied map and the elements' buffer are
// kept for the next ones, the map's entries ended first as before.
UserArray::~UserArray() {
    MapSpares::give(mapStore);
    MapSpares::giveBuffer(values);
}

namespace {

// The block of a member array: the record rounded up to the part storage's granule.
constexpr size_t MEMBER_BLOCK =
    (sizeof(UserArray) + PartStorage::GRANULE - 1) / PartStorage::GRANULE * PartStorage::GRANULE;

}  // namespace

UserArray *UserArray::makeMember(Interpreter *owner) {
    void *block = PartStorage::allocate(MEMBER_BLOCK);
    if (!block) throwError("UserClass::createObject(): can't allocate memory\n");
    UserArray *array = ::new (block) UserArray(owner);
    array->besideParts = true;
    return array;
}

// The elements go first (they may free other arrays and parts), then the block.
void UserArray::destroy(UserArray *array) {
    if (!array || !array->besideParts) {
        delete array;
        return;
    }
    array->~UserArray();
    PartStorage::deallocate(array, MEMBER_BLOCK);
}

bool UserArray::valuesHoldNoObject() const {
    if (!entriesHoldNoObject()) return false;
    for (const Variable &value : values)
        if (namesObject(value)) return false;
    return true;
}

bool UserArray::plainEntries() const {
    if (mapStore->size() > ENTRIES_LOOKED_AT) return false;
    return !mapStore->anyNode(
        [](const VariableMap::Node &node) { return namesObject(node.key) || namesObject(node.value); });
}

VariableMap &UserArray::makeMap() {
    mapStore = MapSpares::take();
    return *mapStore;
}

const VariableMap &UserArray::emptyMap() {
    static const VariableMap empty;
    return empty;
}

void UserArray::unknownType(const char *method) { throwError("UserArray::%s(): unknown array type\n", method); }

void UserArray::constructor(int size) {
    if (size >= 0) {
        type = VECTOR;
        // Int and double elements start (or stay) packed; their default is 0.
        if (startPacked(elementType)) {
            clearPacked();
            growPacked(size);
            return;
        }
        Vector<Variable> &vector = unpacked();
        if (size != vector.size()) vector.resize(size);
        // Every run of the declaration starts from the element type's default.
        for (int i = 0; i < size; i++) {
            vector[i].setType(elementType);
            vector[i].setClassID(classID);
        }
    } else if (size == -1) {
        // A vector that becomes a map keeps its elements as Variables.
        if (packed) unpack();
        type = MAP;
        // The emptied map frees the node that a foreach may hold. An array
        // that never held a map keeps none: its first entry takes one, as
        // empty as this one, so that a member map left empty costs no map
        // to make and give back.
        cursorNode = nullptr;
        if (mapStore) mapStore->clear();
    } else if (size == -2) {
        if (packed) unpack();
        type = MAP;
    } else {
        throwError("UserArray::constructor(): bad array size %d\n", size);
    }
}

Vector<Variable> &UserArray::getVector() {
    if (type != VECTOR) throwError("UserArray::getVector(): is not a vector array\n");
    return unpacked();
}

VariableMap &UserArray::getMap() {
    if (type != MAP) throwError("UserArray::getMap(): is not a map array\n");
    return map();
}

// An id that names no live array (or any id, without an Interpreter) gives
// the message of an array of the other kind; it is never dereferenced.
UserArray *UserArray::otherArray(int id) { return interpreter ? interpreter->getUserArray(id) : nullptr; }

UserArray *UserArray::otherVectorArray(int id) {
    UserArray *other = otherArray(id);
    if (!other || other->type != VECTOR) throwError("UserArray::getVector(): is not a vector array\n");
    return other;
}

Vector<Variable> &UserArray::otherVector(int id) { return otherVectorArray(id)->unpacked(); }

VariableMap &UserArray::otherMap(int id) {
    UserArray *other = otherArray(id);
    if (!other) throwError("UserArray::getMap(): is not a map array\n");
    return other->getMap();
}

Interpreter *UserArray::runtime(const char *method) {
    if (!interpreter) throwError("UserArray::%s(): unknown interpreter\n", method);
    return interpreter;
}

VariableMap::Node *UserArray::nodeAfter(const VariableMap &map, const Variable &key) {
    VariableMap::Node *node = map.getRoot();
    VariableMap::Node *candidate = nullptr;
    while (node) {
        if (node->key == key) return map.next(node);
        if (key < node->key) {
            candidate = node;
            node = node->smaller;
        } else {
            node = node->greater;
        }
    }
    return candidate;
}

int UserArray::getFunction(const char *name, int numArgs) {
    for (int row = 0; row < NUM_FUNCTIONS; row++)
        if (functions[row].numArgs == numArgs && strcmp(functions[row].name, name) == 0) return row;
    throwError("UserArray::getFunction(): can't find \"%s\" function with %d arguments\n", name, numArgs);
}

const char *UserArray::getFunctionDefaults(int row) {
    if (row < 0 || row >= NUM_FUNCTIONS) throwError("UserArray::runFunction(): unknown function\n");
    return functions[row].defaults;
}

StringStack<256> UserArray::do_typeinfo() {
    StringStack<256> text("(");
    if (type == VECTOR) {
        // A packed element is described as the Variable it stands for.
        Variable scratch;
        for (int i = 0; i < vectorSize(); i++) {
            text += i ? ", " : " ";
            text += elementView(i, scratch).getTypeInfo();
        }
    } else if (type == MAP) {
        bool first = true;
        for (VariableMap::Node *node = map().first(); node; node = map().next(node)) {
            text += first ? " " : ", ";
            first = false;
            text += node->key.getTypeInfo();
            text += " : ";
            text += node->value.getTypeInfo();
        }
    } else {
        unknownType("do_typeinfo");
    }
    text += " )";
    return text;
}

}  // namespace Orvanel
