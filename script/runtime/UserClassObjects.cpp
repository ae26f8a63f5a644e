// Making and freeing objects: the base parts, members, member arrays and
// shared function table of each part, and the reuse of freed indices.
#include <cstring>
#include <new>

#include "script/runtime/Interpreter.h"
#include "script/runtime/PartImage.h"
#include "script/runtime/PartStorage.h"
#include "script/runtime/SharedBlock.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassInline.h"
#include "script/values/UserArray.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

// Parts a destructor call frees in one loop; the rest of a longer chain
// goes first, through a call for the part below the last.
constexpr int MAX_FREED_AT_ONCE = 64;

}  // namespace

// The parts of an object with bases share one block: one allocation for
// the whole object, and the walks over its parts stay in that block. They
// are entered in the tables deepest base first, which is also the order in
// which their member arrays are made.
std::pair<int, int> UserClass::createObject() {
    UserClass *bases[MAX_SHARED_PARTS];
    int numBases = 0;
    for (UserClass *base = getBase(); base; base = base->getBase()) {
        if (numBases == MAX_SHARED_PARTS) return createPart();
        bases[numBases++] = base;
    }
    return createObject(bases, numBases);
}

inline const PartImage &UserClass::currentImage(UserClass *const *bases, int numBases) {
    if (!image) image = new PartImage();
    if (!image->fits(this, bases, numBases)) image->build(this, bases, numBases);
    return *image;
}

// The part is in the table already: an array that fails to take its size
// leaves it there, to go with the object, as the initialiser's code would.
// Inline in copyImage, as the sizing loop was before stores joined it.
[[gnu::always_inline]] inline void UserClass::sizeArrays(const Object *object, int part, const ArraySizing *&next,
                                                         const ArraySizing *end) {
    const int *owned = object->ownedArrayIDs();
    for (; next != end && next->part == part; next++) {
        if (next->array >= object->numArrays) continue;
        UserArray *array = interpreter->userArrays[owned[next->array]];
        // Most member arrays are only sized: the stores stay out of line.
        if (next->numStores) [[unlikely]]
            makeSized(interpreter, array, next->size, next->stores, next->numStores);
        else
            array->constructor(next->size);
    }
}

template <bool SIZED>
[[gnu::always_inline]] inline std::pair<int, int> UserClass::copyImage(const PartImage &image,
                                                                     const ArraySizing *sizings,
                                                                     const ArraySizing *end) {
    const int count = image.parts.size();
    char *block = static_cast<char *>(PartStorage::allocate(image.size));
    if (!block) throwError("UserClass::createObject(): can't allocate memory\n");
    std::memcpy(block, image.bytes, image.size);
    const PartImage::Part *parts = image.parts.get();
    const int16_t *fixes = image.fixes.get();
    // A class without bases (most objects): its one part, without the
    // chain's links.
    if (count == 1) {
        Object *object = reinterpret_cast<Object *>(block);
        object->generation = nextGeneration++;
        for (int k = 0; k < parts[0].numFixes; k++) setDefault(object->members()[fixes[k]], memberVariables[fixes[k]]);
        const std::pair<int, int> entered = tablePart(object);
        if (SIZED) sizeArrays(object, 0, sizings, end);
        return entered;
    }
    Object **list = reinterpret_cast<SharedBlock *>(block)->parts();
    std::pair<int, int> entered{-1, -1};
    Object *above = nullptr;
    for (int i = count - 1; i >= 0; i--) {
        const PartImage::Part &part = parts[i];
        Object *object = reinterpret_cast<Object *>(block + part.offset);
        object->base = above;
        list[i] = above = object;
        UserClass *record = part.record;
        // Each class of a chain counts its own generations: one per part.
        object->generation = record->nextGeneration++;
        object->baseIndex = entered.first;
        object->baseGeneration = entered.second;
        for (int k = 0; k < part.numFixes; k++) {
            const int member = fixes[part.firstFix + k];
            setDefault(object->members()[member], record->memberVariables[member]);
        }
        entered = record->tablePart(object);
        if (SIZED) record->sizeArrays(object, i, sizings, end);
    }
    return entered;
}

// The parts are copied from the class's image, which is built anew once
// the classes changed; then each is entered, deepest first, linked to the
// part above it.
std::pair<int, int> UserClass::createObject(UserClass *const *bases, int numBases) {
    if (numBases >= MAX_SHARED_PARTS) [[unlikely]]
        return createPart();
    return copyImage<false>(currentImage(bases, numBases), nullptr, nullptr);
}

bool UserClass::createSized(UserClass *const *bases, int numBases, const ArraySizing *sizings, int count,
                            std::pair<int, int> &object) {
    if (numBases >= MAX_SHARED_PARTS) [[unlikely]]
        return false;
    object = copyImage<true>(currentImage(bases, numBases), sizings, sizings + count);
    return true;
}

// The stores a plan accepts never fail: a vector's index lies within its
// size, and every key and value is a constant that holds no object.
[[gnu::noinline]] void UserClass::makeSized(Interpreter *interpreter, UserArray *array, int size, const int *stores,
                                           int numStores) {
    array->constructor(size);
    for (int i = 0; i < numStores; i++)
        array->set(interpreter->constants[stores[2 * i]], interpreter->constants[stores[2 * i + 1]]);
}

// The base part is made first so that a failure leaves no half-linked part
// in this table. Member arrays are entered unconstructed: the class's member
// initialiser code constructs them.
// Out of line: inlined into createObject, it made every `new` save
// registers that only this rare path uses.
[[gnu::noinline]] std::pair<int, int> UserClass::createPart() {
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
        object->groupOffset = Object::OWN_CHAIN;
        base->objects[part.first]->basePart = 1;
    }
    return addPart(object);
}

// A new member is an int 0 without storage: an object member only needs
// its null handle, which holds no reference. Number members (the
// commonest) take their zero as setType gives it to a new value, without
// the call: nothing is held to let go.
void UserClass::setDefault(Variable &member, const MemberDescriptor &descriptor) {
    switch (descriptor.type) {
        case Variable::USER_CLASS:
        case Variable::EXTERN_CLASS:
            member.type = static_cast<Variable::Type>(descriptor.type);
            member.payload.handle = Variable::Handle{descriptor.classID, -1, -1, 0};
            return;
        case Variable::INT:
        case Variable::FLOAT:
            member.type = static_cast<Variable::Type>(descriptor.type);
            member.scalar.i = 0;
            return;
        case Variable::LONG:
            member.type = Variable::LONG;
            member.payload.l = 0;
            return;
        case Variable::DOUBLE:
            member.type = Variable::DOUBLE;
            member.payload.d = 0.0;
            return;
        default:
            member.setType(descriptor.type);
            member.setClassID(descriptor.classID);
    }
}

// Members take their declared types, the function table the class's
// shared one, and the part is entered.
std::pair<int, int> UserClass::addPart(Object *object) {
    const int numMembers = memberVariables.size();
    for (int i = 0; i < numMembers; i++) setDefault(object->members()[i], memberVariables[i]);
    object->table = functionTables.shared(functionAddresses);
    return tablePart(object);
}

// Member arrays are made, and the part takes the last freed index or a new
// one.
[[gnu::always_inline]] inline std::pair<int, int> UserClass::tablePart(Object *object) {
    const int numArrays = memberArrays.size();
    int *owned = object->ownedArrayIDs();
    for (int i = 0; i < numArrays; i++) {
        UserArray *array = UserArray::makeMember(interpreter);
        array->elementType = memberArrays[i].type;
        array->classID = memberArrays[i].classID;
        object->arrayIDs()[i] = owned[i] = interpreter->addUserArray(array);
    }
    int index;
    if (freeIndices.size()) {
        index = freeIndices.pop();
        objects[index] = object;
    } else {
        objects.append(object);
        index = objects.size() - 1;
    }
    return {index, object->generation};
}

// Every part of an object that goes passes here: small enough for the loops
// below to inline; the release of objects without bases calls it directly.
// A member bound to another array (`items = other;`) no longer names it.
void UserClass::freePart(Object *object, int index, bool entered) {
    if (object->numArrays) dropArrays(object);
    vacate(index);
    if (entered) [[unlikely]] {
        retire(object, index);
        return;
    }
    Object::destroy(object);
}

void UserClass::dropArrays(Object *object) {
    const int *owned = object->ownedArrayIDs();
    for (int i = 0; i < memberArrays.size() && i < object->numArrays; i++) {
        if (object->arrayIDs()[i] != owned[i]) interpreter->unpinArray(object->arrayIDs()[i]);
        interpreter->dropMemberArray(owned[i]);
    }
}

// A part of a shared block stops counting as live (the walks over its
// object then see it gone) but holds the block until it is given back.
void UserClass::retire(Object *object, int index) {
    const int32_t offset = object->groupOffset;
    if (offset >= 0) {
        SharedBlock *shared = SharedBlock::of(object);
        shared->live--;
        shared->retained++;
        object->groupOffset = Object::FREED;
    }
    object->destroyMembers();
    for (int i = 0; i < object->numMembers; i++) new (&object->members()[i]) Variable();
    retired.append(Retired{object, offset, index});
}

UserClass::Object *UserClass::retiredPart(int index, int generation) const {
    for (const Retired &gone : retired)
        if (gone.index == index && gone.object->generation == generation) return gone.object;
    return nullptr;
}

// The entry is emptied before the members go: a member that refers back to
// the object then finds it gone instead of half freed. Base parts go first,
// the deepest first; every part is found before any goes. The parts of a
// shared block lead to their bases through the block's links. Every part is
// marked dying before the first goes: its member arrays may hold the only
// references to objects that refer back to it (a cycle), whose release must
// find it spent instead of freeing it again under its own freeing.
void UserClass::destructor(int index, int generation) {
    if (index == -1) return;
    Object *object = findObject(index, generation, "destructor");
    if (!object) return;
    // The parts of a shared block with the classes of the chain, in the
    // order of the walk below; the classes are copied first, since the
    // members freed may let go of objects of any class.
    Object *flat[MAX_FREED_AT_ONCE];
    int flatCount;
    Object *const *list = baseClassID == -1 ? nullptr
                                            : UserClassScopes::flatParts(currentChain(), object, flat,
                                                                         MAX_FREED_AT_ONCE, flatCount);
    if (list) {
        const PartChain::Level *levels = chain.levels.get();
        UserClass *records[MAX_FREED_AT_ONCE];
        int indices[MAX_FREED_AT_ONCE];
        // A part is entered with the parts below it (see isEntered): the
        // list runs up the block from the first part freed.
        bool entered[MAX_FREED_AT_ONCE];
        bool below = list[0]->basePart ? isEntered(list[0]) : list[0]->entered != 0;
        for (int i = 0; i < flatCount; i++) {
            records[i] = levels[i].record;
            indices[i] = i > 0 ? list[i - 1]->baseIndex : index;
            below |= list[i]->entered != 0;
            entered[i] = below;
        }
        // The block's own list goes with its last part.
        if (list != flat)
            for (int i = 0; i < flatCount; i++) flat[i] = list[i];
        for (int i = 0; i < flatCount; i++) flat[i]->dying = 1;
        for (int i = flatCount - 1; i >= 0; i--) records[i]->freePart(flat[i], indices[i], entered[i]);
        return;
    }
    struct Found {
        UserClass *record;
        Object *object;
        int index;
    };
    Found parts[MAX_FREED_AT_ONCE];
    int count = 0;
    UserClass *record = this;
    for (;;) {
        parts[count++] = Found{record, object, index};
        UserClass *base = record->getBase();
        if (!base) break;
        if (count == MAX_FREED_AT_ONCE) {
            base->destructor(object->baseIndex, object->baseGeneration);
            break;
        }
        Object *next = object->liveBase();
        if (!next) {
            if (object->baseIndex == -1) break;
            next = base->findObject(object->baseIndex, object->baseGeneration, "destructor");
            if (!next) break;
        }
        index = object->baseIndex;
        record = base;
        object = next;
    }
    for (int i = 0; i < count; i++) parts[i].object->dying = 1;
    for (int i = count - 1; i >= 0; i--) parts[i].record->freePart(parts[i].object, parts[i].index);
}

}  // namespace Orvanel
