#include "script/runtime/UserClass.h"
#include "script/runtime/ConstructionPlan.h"

// The object table: references, generations and the walk over base parts.
// Creating and freeing objects (which makes and removes their member
// arrays) and the class set-up live in their own sources, so that code
// which only counts references links without the array runtime.
#include "script/runtime/Interpreter.h"
#include "script/runtime/PartImage.h"
#include "script/runtime/PartStorage.h"
#include "script/runtime/SharedBlock.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

struct OperatorName {
    const char *name;
    int numArgs;
};

const OperatorName OPERATOR_NAMES[UserClass::NUM_OPERATORS] = {
    {"operator*", 2},  {"operator/", 2},  {"operator%", 2},  {"operator+", 2},  {"operator-", 2},
    {"operator<<", 2}, {"operator>>", 2}, {"operator==", 2}, {"operator!=", 2}, {"operator<=", 2},
    {"operator>=", 2}, {"operator<", 2},  {"operator>", 2},  {"set", 3},        {"get", 2},
    {"save", 0},       {"restore", 0},    {"save", 1},       {"restore", 1},    {"__~destructor__", 0},
};

}  // namespace

UserClass::UserClass() : interpreter(Interpreter::current()) { classesChanged(); }

UserClass::~UserClass() {
    classesChanged();
    if (plan && plan->holders > 0) {
        plan->orphaned = true;
    } else {
        delete plan;
    }
    delete image;
    for (Object *&object : objects) {
        if (!object) continue;
        Object *freed = object;
        object = nullptr;
        Object::destroy(freed);
    }
    // What the code that still had a retired part entered stored into it goes too.
    for (const Retired &part : retired) {
        part.object->destroyMembers();
        part.object->dropTable();
        if (part.groupOffset < 0) {
            Object::giveBack(part.object, part.groupOffset);
            continue;
        }
        SharedBlock *shared =
            reinterpret_cast<SharedBlock *>(reinterpret_cast<char *>(part.object) - part.groupOffset);
        if (--shared->retained == 0 && shared->live == 0) PartStorage::deallocate(shared, shared->bytes);
    }
}

const char *UserClass::getOperatorName(int number) {
    return number >= 0 && number < NUM_OPERATORS ? OPERATOR_NAMES[number].name : "";
}

int UserClass::getOperatorNumArgs(int number) {
    return number >= 0 && number < NUM_OPERATORS ? OPERATOR_NAMES[number].numArgs : -1;
}

UserClass *UserClass::findBase() {
    UserClass *found = interpreter ? interpreter->get_user_class(baseClassID) : nullptr;
    if (found != baseClass) classesChanged();
    baseClass = found;
    return baseClass == this ? nullptr : baseClass;
}

bool UserClass::derivesThroughBases(int classType) {
    // Read first: the walk may find a base anew, which counts a change.
    const uint32_t version = classVersion();
    for (UserClass *record = this; record; record = record->getBase()) {
        bool found = record->classID == classType;
        const Vector<int> &ids = record->baseClassIDs;
        for (int i = 0; i < ids.size() && !found; i++) found = ids[i] == classType;
        if (found) {
            derivedMemo = DerivedMemo{version, classType};
            return true;
        }
    }
    return false;
}

void UserClass::badObject(int index, const char *operation) {
    throwError("UserClass::%s(): bad object %d\n", operation, index);
}


namespace {

// Calls visit for a live part and, for a part of a shared block, for every
// live part below it in the block down to the first one gone: the parts
// whose handles and entries keep it too.
template <class Visit>
void forPartsBelow(const UserClass::Object *object, Visit visit) {
    if (object->groupOffset >= 0) {
        SharedBlock *shared = SharedBlock::of(const_cast<UserClass::Object *>(object));
        UserClass::Object **parts = shared->parts();
        const int position = shared->positionOf(object);
        if (position < shared->count) {
            for (int i = position; i >= 0 && parts[i]->groupOffset >= 0; i--) visit(parts[i]);
            return;
        }
    }
    visit(object);
}

}  // namespace

int UserClass::countBelow(const Object *object) {
    int count = 0;
    forPartsBelow(object, [&count](const Object *part) { count += part->references; });
    return count;
}

bool UserClass::enteredBelow(const Object *object) {
    bool entered = false;
    forPartsBelow(object, [&entered](const Object *part) { entered |= part->entered != 0; });
    return entered;
}

// A part that counts alone takes the step itself; every part of a chain of
// blocks of their own carries it, the walk covering the chain.
void UserClass::retainParts(Object *object) {
    if (countsAlone(object)) {
        object->references++;
        return;
    }
    UserClass *record = this;
    for (int steps = 0; object && steps <= MAX_PART_WALK; steps++) {
        object->references++;
        UserClass *base = record->getBase();
        if (!base) return;
        object = base->findObject(object->baseIndex, object->baseGeneration, nullptr);
        record = base;
    }
}

// A release with no reference left fails before any count is changed. The
// object normally goes on the pending lists of its classes, and the runtime
// runs the pending destructors after the script call; releaseNow frees it
// at once where that makes no difference.
void UserClass::releaseParts(Object *top, int index, int generation) {
    if (top->dying) return;
    // Whether a part reached 0.
    bool zeroed = false;
    if (baseClassID == -1) {
        if (top->references == 1 && releaseAlone(top, index)) return;
        if (top->references <= 0) throwError("UserClass::releaseObject(): reference counter is negative\n");
        zeroed = --top->references == 0;
    } else if (top->groupOffset >= 0) {
        if (top->references == 1 && releaseWhole(top, index)) return;
        // The release lowers what keeps the part and every live part above
        // it in its block: each is checked before the one count changes.
        SharedBlock *shared = SharedBlock::of(top);
        Object **parts = shared->parts();
        int kept = countOf(top);
        for (int i = shared->positionOf(top);;) {
            if (kept <= 0) throwError("UserClass::releaseObject(): reference counter is negative\n");
            zeroed |= kept == 1;
            if (++i >= shared->count || parts[i]->groupOffset < 0) break;
            kept += parts[i]->references;
        }
        top->references--;
    } else {
        // One walk down the chain decrements; a part without references
        // undoes the parts above it before the message.
        UserClass *record = this;
        Object *object = top;
        for (int steps = 0; object && steps <= MAX_PART_WALK; steps++) {
            if (object->references <= 0) {
                UserClass *undo = this;
                for (Object *part = top; part && part != object; part = nextPart(undo, part)) part->references++;
                throwError("UserClass::releaseObject(): reference counter is negative\n");
            }
            zeroed |= --object->references == 0;
            object = nextPart(record, object);
        }
    }
    if (!zeroed) return;
    if (countOf(top) == 0 && releaseNow(index, generation)) return;
    UserClass *record = this;
    for (int steps = 0; steps <= MAX_PART_WALK; steps++) {
        Object *part = record->findObject(index, generation, nullptr);
        if (!part) return;
        if (countOf(part) == 0) {
            part->queued = 1;
            record->queueRelease(index);
        }
        UserClass *base = record->getBase();
        if (!base) return;
        record = base;
        index = part->baseIndex;
        generation = part->baseGeneration;
    }
}

UserClass::Object *UserClass::Object::make(int numMembers, int numArrays, int numFunctions) {
    void *block = PartStorage::allocate(blockBytes(numMembers, numArrays));
    return block ? build(block, numMembers, numArrays, numFunctions) : nullptr;
}

UserClass::Object *UserClass::findObjectPointer(int id, int index, int generation) {
    if (index == -1) return nullptr;
    UserClass *part = this;
    for (;;) {
        Object *object = part->findObject(index, generation, "getObjectPointer");
        if (!object) return nullptr;
        if (part->classID == id) return object;
        part = part->getBase();
        if (!part || object->baseIndex == -1)
            throwError("UserClass::getObjectPointer(): is not a suitable user class\n");
        index = object->baseIndex;
        generation = object->baseGeneration;
    }
}

void UserClass::clearObjects() {
    for (Object *object : objects) {
        if (!object || !object->members()) continue;
        for (int i = 0; i < memberVariables.size(); i++) object->members()[i].setInt(0);
    }
}

int UserClass::getNumObjects() const {
    int count = 0;
    for (const Object *object : objects) count += object != nullptr;
    return count;
}

}  // namespace Orvanel
