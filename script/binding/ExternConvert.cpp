/*
 * Turns script slots into native truth values, object pointers, palettes and GUIDs, and writes
 * native objects back into slots as extern-class handles. Palettes and GUIDs are taken from the
 * slot's built-in value first, then from an object of exactly that class, and otherwise from a
 * shared constant. Plain and new objects are stored through the Variable's own setter. A sub
 * object's handle is assembled here instead, because its id comes from the class record together
 * with the holder.
 */
#include "script/binding/ExternArguments.h"
#include "script/binding/ExternClass.h"
#include "script/binding/ExternResults.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace ExternConvert {

const char *const OBJECT_IS_NULL = "Variable::getExternClassObjectRef(): object is NULL\n";

namespace {

// Constant-initialised: valid before any code runs, never written.
constinit const Palette DEFAULT_PALETTE{};

// True for an extern-class value whose own class, not a base class, has the
// pointer identity.
// A handle without a valid class index matches nothing.
bool isOwnClass(Interpreter *interpreter, const Variable &slot, const ExternTypeId &pointerType) {
    if (slot.getType() != Variable::EXTERN_CLASS || !interpreter) return false;
    const int classIndex = slot.payload.handle.classID;
    if (classIndex < 0 || classIndex >= interpreter->getNumExternClasses()) return false;
    return slot.getExternClassType(interpreter) == pointerType;
}

}  // namespace

bool toBool(const Variable &slot) {
    switch (slot.getType()) {
        case Variable::INT:
        case Variable::FLOAT:
            // The raw field: float -0.0 has a bit set and is true.
            return slot.scalar.i != 0;
        case Variable::LONG:
            // All 64 bits count: 4294967296 is true although its low 32 bits are zero.
            return slot.payload.l != 0;
        case Variable::DOUBLE:
            // Compared by value, so -0.0 is false here, unlike a FLOAT.
            return slot.payload.d != 0.0;
        default:
            return slot.getIntSafe() != 0;
    }
}

void *object(Interpreter *interpreter, const Variable &slot, const ExternTypeId &pointerType) {
    return slot.getExternClassObject(interpreter, pointerType);
}

void *objectRef(Interpreter *interpreter, const Variable &slot, const ExternTypeId &pointerType) {
    void *found = slot.getExternClassObject(interpreter, pointerType);
    // Thrown as a const char pointer, so a handler has to catch that type. Callers may dereference
    // the result without a check.
    if (!found) throw OBJECT_IS_NULL;
    return found;
}

const Palette &defaultPalette() { return DEFAULT_PALETTE; }

const Palette &palette(Interpreter *interpreter, Variable &slot) {
    if (slot.getType() == Variable::PALETTE) return slot.getPaletteSafe();
    const ExternTypeId type = pointerType<Palette>();
    // Once the class matches, a null object throws through objectRef; the default palette is only
    // for slots of other kinds.
    if (isOwnClass(interpreter, slot, type)) return *static_cast<const Palette *>(objectRef(interpreter, slot, type));
    return DEFAULT_PALETTE;
}

const OGUID &guid(Interpreter *interpreter, Variable &slot) {
    if (slot.getType() == Variable::GUID) return slot.getGUIDSafe();
    const ExternTypeId type = pointerType<OGUID>();
    if (isOwnClass(interpreter, slot, type)) return *static_cast<const OGUID *>(objectRef(interpreter, slot, type));
    return OGUID::empty;
}

void storeObject(Interpreter *interpreter, Variable &slot, const ExternTypeId &pointerType, const void *object) {
    slot.setExternClassObject(interpreter, pointerType, const_cast<void *>(object), 0, 0);
}

void storeNewObject(Interpreter *interpreter, Variable &slot, const ExternTypeId &pointerType, void *object) {
    // A null result is stored as a plain null object, so the two 1 arguments below accompany real
    // objects only.
    if (!object) return storeObject(interpreter, slot, pointerType, nullptr);
    slot.setExternClassObject(interpreter, pointerType, object, 1, 1);
}

// As setExternClassObject, with the entry found or made under the holder.
void storeSubObject(Interpreter *interpreter, Variable &slot, const ExternTypeId &pointerType, void *object,
                    OrvanelWeakHolder *holder) {
    const int classIndex = interpreter ? interpreter->findExternClass(pointerType) : -1;
    ExternClassBase *record = classIndex != -1 ? interpreter->getExternClass(classIndex) : nullptr;
    if (!record) throwError("Variable::setExternClassObject(): can't find %s extern class\n", pointerType.name());
    // Looked up while the slot still has its old content, so a throw up to here leaves the slot
    // unchanged. A null object still needs a registered class and gives a typed handle with id and
    // instance -1.
    const int id = object ? record->get_sub_object_id(object, holder) : -1;
    const int instance = object ? record->get_instance(id) : -1;
    // Depends on the order of Variable's type values: what lies above PALETTE is released before
    // being overwritten.
    if (slot.getType() > Variable::PALETTE) slot.releaseObject(interpreter);
    slot.type = Variable::EXTERN_CLASS;
    slot.payload.handle = Variable::Handle{classIndex, id, instance, 0};
    // Has to follow the two assignments, since it works on the handle the slot now contains.
    slot.grabObject(interpreter);
}

}  // namespace ExternConvert
}  // namespace Orvanel
