// Object values: counted references, native objects in and out, ownership
// between scripts and native code, casts between extern classes and the
// base-class tests. The counts and object tables belong to the UserClass
// and extern class records; everything goes through the Interpreter.
#include <cstring>

#include "script/binding/ExternClass.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/HandleCounts.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

bool isNullHandle(const Variable::Handle &handle) {
    return handle.classID == -1 || handle.object == -1;
}

// The native object of an extern value, null when its record or object is
// gone. A null reference of no class (-1) is not looked up at all.
void *externObject(Interpreter *interpreter, const Variable::Handle &handle, ExternClassBase **record) {
    ExternClassBase *owner =
        interpreter && handle.classID != -1 ? interpreter->getExternClass(handle.classID) : nullptr;
    if (record) *record = owner;
    return owner ? owner->get_object(handle.object, handle.instance) : nullptr;
}

// The record of a live extern handle's class, read straight from the table:
// every copy and release of a native object's handle asks it. An index
// outside the table goes through getExternClass, which reports it.
ExternClassBase *externRecord(Interpreter *interpreter, int classID) {
    if (static_cast<unsigned>(classID) < static_cast<unsigned>(interpreter->externClasses.size()))
        return interpreter->externClasses[classID].record;
    return interpreter->getExternClass(classID);
}

}  // namespace

// A cleared Interpreter (no scopes) counts no user-class references.
// (No scope table is no class entry: findUserClass answers null.)
void Variable::grabObject(Interpreter *interpreter) {
    if (!interpreter || isNullHandle(payload.handle)) return;
    const Handle &h = payload.handle;
    if (type == USER_CLASS) {
        HandleCounts::retainUser(interpreter, h);
    } else if (type == EXTERN_CLASS) {
        ExternClassBase *record = externRecord(interpreter, h.classID);
        if (record) record->retain_object(h.object, h.instance, interpreter);
    }
}

// The handle is left as it was: callers overwrite it.
void Variable::releaseObject(Interpreter *interpreter) {
    if (!interpreter || isNullHandle(payload.handle)) return;
    const Handle &h = payload.handle;
    if (type == USER_CLASS) {
        HandleCounts::releaseUser(interpreter, h);
    } else if (type == EXTERN_CLASS) {
        ExternClassBase *record = externRecord(interpreter, h.classID);
        if (record) record->release_object(h.object, h.instance, interpreter);
    }
}

void Variable::releaseCurrentObject() {
    if (holdsReference()) releaseHeld(Interpreter::current());
}

void Variable::setUserClass(int classID, int index, int generation) {
    setUserClass(classID, index, generation, Interpreter::current());
}

void Variable::setUserClass(int classID, int index, int generation, Interpreter *interpreter) {
    if (type > PALETTE) releaseObject(interpreter);
    type = USER_CLASS;
    payload.handle = Handle{classID, index, generation, 0};
    HandleCounts::retainUser(interpreter, payload.handle);
}

void Variable::setExternClass(int classIndex, int id, int instance) {
    Interpreter *interpreter = Interpreter::current();
    if (type > PALETTE) releaseObject(interpreter);
    type = EXTERN_CLASS;
    payload.handle = Handle{classIndex, id, instance, 0};
    grabObject(interpreter);
}

void Variable::setExternClassObject(Interpreter *interpreter, const ExternTypeId &typeId, void *object, int append,
                                    int manage) {
    int classIndex = interpreter ? interpreter->findExternClass(typeId) : -1;
    ExternClassBase *record = classIndex != -1 ? interpreter->getExternClass(classIndex) : nullptr;
    if (!record) throwError("Variable::setExternClassObject(): can't find %s extern class\n", typeId.name());
    int id = record->get_object_id(object);
    if (id == -1) id = record->add_object(object);
    int instance = record->get_instance(id);
    if (type > PALETTE) releaseObject(interpreter);
    type = EXTERN_CLASS;
    payload.handle = Handle{classIndex, id, instance, 0};
    grabObject(interpreter);
    if (append) appendExternClass(interpreter);
    if (manage) manageExternClass(interpreter);
}

// The int 0 is the null object.
void *Variable::getExternClassObject(Interpreter *interpreter) const {
    if (type == INT && scalar.i == 0) return nullptr;
    if (type != EXTERN_CLASS)
        throwError("Variable::getExternClassObject(): can't get extern class from %s variable\n", typeNameOf(type));
    return externObject(interpreter, payload.handle, nullptr);
}

void *Variable::getExternClassObject(Interpreter *interpreter, const ExternTypeId &typeId) const {
    if (type == INT && scalar.i == 0) return nullptr;
    if (type == EXTERN_CLASS && interpreter) {
        ExternClassBase *record = interpreter->getExternClass(payload.handle.classID);
        if (record && record->is_class(typeId)) return record->get_object(payload.handle.object, payload.handle.instance);
    }
    throwError("Variable::getExternClassObject(): can't convert %s to %s\n", typeNameOf(type), typeId.name());
}

ExternTypeId Variable::getExternClassType(Interpreter *interpreter) const {
    ExternClassBase *record = nullptr;
    if (type == EXTERN_CLASS && interpreter) record = interpreter->getExternClass(payload.handle.classID);
    if (!record) throwError("Variable::getExternClassType(): can't get type from %s\n", typeNameOf(type));
    return record->get_pointer_type();
}

UserClass::Object *Variable::getUserClassObject(Interpreter *interpreter) const {
    if (type == INT && scalar.i == 0) return nullptr;
    if (type != USER_CLASS)
        throwError("Variable::getUserClassObject(): can't get user class from %s variable\n", typeNameOf(type));
    const Handle &h = payload.handle;
    if (!interpreter || h.classID < 0) return nullptr;
    return interpreter->get_user_class_object(h.classID, h.object, h.instance);
}

// Shared checks of the four ownership operations: an extern value whose
// object still exists.
void *Variable::ownedExternObject(Interpreter *interpreter, const char *operation, const char *verb,
                                  ExternClassBase **record) const {
    if (type != EXTERN_CLASS) throwError("Variable::%s(): can't %s %s\n", operation, verb, typeNameOf(type));
    void *object = externObject(interpreter, payload.handle, record);
    if (!object) throwError("Variable::%s(): object is NULL\n", operation);
    return object;
}

int Variable::appendExternClass(Interpreter *interpreter) {
    ExternClassBase *record;
    void *object = ownedExternObject(interpreter, "appendExternClass", "add", &record);
    if (record->find_constructed_object(object) != -1)
        throwError("Variable::appendExternClass(): object is already constructed\n");
    return record->add_constructed_object(object);
}

void Variable::manageExternClass(Interpreter *interpreter) {
    ExternClassBase *record;
    void *object = ownedExternObject(interpreter, "manageExternClass", "manage", &record);
    int index = record->find_constructed_object(object);
    if (index == -1) throwError("Variable::manageExternClass(): object is not constructed\n");
    record->manage_constructed_object(index);
}

void Variable::removeExternClass(Interpreter *interpreter) {
    ExternClassBase *record;
    void *object = ownedExternObject(interpreter, "removeExternClass", "remove", &record);
    int index = record->find_constructed_object(object);
    if (index == -1) throwError("Variable::removeExternClass(): object is not constructed\n");
    record->remove_constructed_object(index);
}

// The object leaves the record altogether: every handle to it reads as deleted.
void Variable::releaseExternClass(Interpreter *interpreter) {
    ExternClassBase *record;
    void *object = ownedExternObject(interpreter, "releaseExternClass", "release", &record);
    int index = record->find_constructed_object(object);
    if (index != -1) record->remove_constructed_object(index);
    int id = record->find_object(object);
    if (id != -1) record->remove_object(id);
}

namespace {

// Whether an object held through record `from` may be used as an object of
// record `to`. Every bound base lies at the start of its derived class, so
// the pointer serves the class itself and all its bases unchanged; a derived
// class only when the object's dynamic type is bound and is, or derives
// from, that class. A method of one class run on an object of another
// would read foreign memory.
bool usableAs(Interpreter *interpreter, ExternClassBase *from, ExternClassBase *to, void *object) {
    if (from->is_class(to->get_pointer_type())) return true;
    const std::type_info *dynamic = from->get_dynamic_type(object);
    if (!dynamic) return false;
    const int count = interpreter->getNumExternClasses();
    for (int i = 0; i < count; i++) {
        ExternClassBase *record = interpreter->getExternClass(i);
        if (record && record->get_native_type() == *dynamic) return record->is_class(to->get_pointer_type());
    }
    return false;
}

}  // namespace

// The same pointer is registered with the target record (found or added)
// and the handle moves there, when the object may be used as one of the
// target class. A null or deleted object is never registered: the value
// becomes a null reference of the target class, as a record entry for a
// null pointer would stand for no object and could never be removed.
bool Variable::moveExternHandle(Interpreter *interpreter, int classIndex, void *object, ExternClassBase *from) {
    ExternClassBase *target = interpreter->getExternClass(classIndex);
    if (!object) {
        setExternClass(classIndex, -1, -1);
        return true;
    }
    if (!usableAs(interpreter, from, target, object)) return false;
    int id = target->get_object_id(object);
    if (id == -1) id = target->add_object(object);
    setExternClass(classIndex, id, target->get_instance(id));
    return true;
}

bool Variable::setExternClassType(Interpreter *interpreter, int classType) {
    if (type != EXTERN_CLASS)
        throwError("Variable::setExternClassType(): can't convert %s to %d\n", typeNameOf(type), classType);
    ExternClassBase *from;
    void *object = externObject(interpreter, payload.handle, &from);
    int classIndex = ~classType;
    if (!interpreter || !interpreter->getExternClass(classIndex))
        throwError("Variable::setExternClassType(): bad extern class type %d\n", classType);
    return moveExternHandle(interpreter, classIndex, object, from);
}

// Without an Interpreter or a name no class can be the target.
bool Variable::setExternClassType(Interpreter *interpreter, const char *name) {
    if (type != EXTERN_CLASS || !interpreter || !name)
        throwError("Variable::setExternClassType(): can't convert %s to %s\n", typeNameOf(type), name ? name : "");
    ExternClassBase *from;
    void *object = externObject(interpreter, payload.handle, &from);
    return moveExternHandle(interpreter, interpreter->get_extern_class(name), object, from);
}

// By id: from the value's class along the base links, a class matches by its
// own id or by its list of further base ids.
int Variable::isBaseClass(int classType) const {
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter) return 0;
    const Handle &h = payload.handle;
    if (type == USER_CLASS) {
        // One lookup of the record serves the liveness test and the walk.
        UserClass *userClass = findUserClass(interpreter, h.classID);
        if (!userClass || !userClass->getObjectPointer(h.classID, h.object, h.instance)) return 0;
        return userClass->derivesFrom(classType) ? 1 : 0;
    }
    if (type == EXTERN_CLASS) {
        ExternClassBase *record;
        if (!externObject(interpreter, h, &record) || classType >= 0) return 0;
        ExternClassBase *target = interpreter->getExternClass(~classType);
        if (!target) throwError("Variable::isBaseClass(): bad extern class type %d\n", classType);
        return record->is_class(target->get_pointer_type()) ? 1 : 0;
    }
    return 0;
}

// By name: only the base links are followed, not the lists of further bases.
int Variable::isBaseClass(const char *name) const {
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter || !name) return 0;
    const Handle &h = payload.handle;
    if (type == USER_CLASS) {
        if (h.classID < 0 || !interpreter->get_user_class_object(h.classID, h.object, h.instance)) return 0;
        for (int id = h.classID; id != -1;) {
            if (strcmp(interpreter->get_user_class_name(id).get(), name) == 0) return 1;
            UserClass *userClass = interpreter->get_user_class(id);
            if (!userClass) return 0;
            id = userClass->baseClassID;
        }
        return 0;
    }
    if (type == EXTERN_CLASS) {
        ExternClassBase *record;
        if (!externObject(interpreter, h, &record)) return 0;
        int classIndex = interpreter->findExternClass(name);
        if (classIndex == -1) return 0;
        ExternClassBase *target = interpreter->getExternClass(classIndex);
        return target && record->is_class(target->get_pointer_type()) ? 1 : 0;
    }
    return 0;
}

}  // namespace Orvanel
