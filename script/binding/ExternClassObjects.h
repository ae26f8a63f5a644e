#pragma once
// The object side of ExternClass<T>: the object table whose ids script
// handles carry, the constructed table of the objects the record owns, the
// managed set, counted references, deletion, `new` and the method runs that
// start from a handle. Included at the end of ExternClassRecord.h.
//
// Locking: every table operation holds `lock` through a guard for its own
// body, so an error leaves with the lock given back, and calls no locking
// operation of the record meanwhile (the lock is not re-entrant). Composite
// operations take the lock step by step and never while a constructor, a
// method or an object's destructor runs.
//
// Free lists are stacks: the index or id freed last is reused first. A freed
// object id keeps its reference count and instance number until reused; the
// instance counter only grows, so an old handle never matches a new entry.
#include "core/BaseObject.h"
#include "core/SpinLock.h"
#include "script/binding/ExternClassRecord.h"
#include "script/binding/ExternObjectRemoval.h"

namespace Orvanel {

// Object table ----------------------------------------------------------------

// No search for the pointer first: a second add gives a second id, and the
// map then names the newer one. A null pointer makes an entry that no
// retain or release touches.
template <class T>
int ExternClass<T>::add_object(void *object) {
    T *pointer = static_cast<T *>(object);
    SpinLockGuard guard(&lock);
    // Whatever needs memory comes first, so a failure leaves the tables as
    // they were.
    const bool fresh = objects_map.find(pointer) == nullptr;
    auto *node = objects_map.append(pointer);
    int id;
    if (objects_free.size()) {
        id = objects_free.pop();
    } else {
        id = objects.size();
        try {
            objects.append(ExternObjectEntry{0, 0, nullptr, nullptr});
        } catch (const char *) {
            if (fresh) objects_map.remove(pointer);
            throw;
        }
    }
    objects[id] = ExternObjectEntry{0, instance_counter++, pointer, nullptr};
    node->value = id;
    return id;
}

template <class T>
int ExternClass<T>::find_object(void *object) {
    SpinLockGuard guard(&lock);
    const auto *node = objects_map.find(static_cast<T *>(object));
    return node ? node->value : -1;
}

// An id outside the table or already free changes nothing, so no id is
// ever pushed twice. Of a pointer added twice, the map keeps naming the
// other id when this one goes.
template <class T>
void ExternClass<T>::remove_object(int id) {
    SpinLockGuard guard(&lock);
    if (!isLiveId(id)) return;
    ExternObjectEntry &entry = objects[id];
    objects_free.append(id);
    T *pointer = static_cast<T *>(entry.object);
    const auto *node = objects_map.find(pointer);
    if (node && node->value == id) objects_map.remove(pointer);
    entry.object = nullptr;
    entry.interface = nullptr;
}

template <class T>
void *ExternClass<T>::get_object(int id, int instance) {
    SpinLockGuard guard(&lock);
    if (id == -1) return nullptr;
    if (id < 0 || id >= objects.size()) ExternClassMessages::badObject("get_object", id, className());
    const ExternObjectEntry &entry = objects[id];
    return entry.instance == instance ? entry.object : nullptr;
}

template <class T>
OrvanelWeakHolder *ExternClass<T>::get_class_interface(int id) {
    SpinLockGuard guard(&lock);
    if (id == -1) return nullptr;
    if (id < 0 || id >= objects.size()) ExternClassMessages::badObject("get_class_interface", id, className());
    return objects[id].interface;
}

template <class T>
OrvanelWeakHolder *ExternClass<T>::get_class_interface(int id, int instance) {
    SpinLockGuard guard(&lock);
    if (id == -1) return nullptr;
    if (id < 0 || id >= objects.size()) ExternClassMessages::badObject("get_class_interface", id, className());
    const ExternObjectEntry &entry = objects[id];
    return entry.instance == instance ? entry.interface : nullptr;
}

template <class T>
int ExternClass<T>::get_instance(int id) {
    SpinLockGuard guard(&lock);
    if (id == -1) return 0;
    if (id < 0 || id >= objects.size()) ExternClassMessages::badObject("get_instance", id, className());
    return objects[id].instance;
}

// References -------------------------------------------------------------------

template <class T>
void ExternClass<T>::retain_object(int id, int instance, Interpreter *) {
    SpinLockGuard guard(&lock);
    if (ExternObjectEntry *entry = handleEntry(id, instance)) entry->references++;
}

// Counts are not clamped: a release at 0 leaves -1 and destroys nothing.
// The lock is given back before the destructor runs, which locks each of its
// own steps. A failure there (memory for a free list) cannot be thrown out of
// a value's destructor, so it is printed.
template <class T>
void ExternClass<T>::release_object(int id, int instance, Interpreter *interpreter) {
    bool last = false;
    {
        SpinLockGuard guard(&lock);
        ExternObjectEntry *entry = handleEntry(id, instance);
        if (!entry) return;
        last = --entry->references == 0 && managed_objects.find(static_cast<T *>(entry->object)) != nullptr;
    }
    if (!last) return;
    try {
        destructor(id, instance, interpreter);
    } catch (const char *message) {
        ExternClassMessages::releaseFailed(message);
    }
}

// Constructed table ------------------------------------------------------------

template <class T>
int ExternClass<T>::add_constructed_object(void *object) {
    T *pointer = static_cast<T *>(object);
    SpinLockGuard guard(&lock);
    // Everything that may need memory happens before the table changes.
    const bool fresh = constructed_map.find(pointer) == nullptr;
    auto *node = constructed_map.append(pointer);
    try {
        if (manage_all) managed_objects.append(pointer);
        if (!constructed_free.size()) constructed_objects.append(nullptr);
    } catch (const char *) {
        if (fresh) constructed_map.remove(pointer);
        throw;
    }
    int index;
    if (constructed_free.size()) {
        index = constructed_free.pop();
    } else {
        index = constructed_objects.size() - 1;
    }
    constructed_objects[index] = pointer;
    node->value = index;
    return index;
}

template <class T>
int ExternClass<T>::find_constructed_object(void *object) {
    SpinLockGuard guard(&lock);
    const auto *node = constructed_map.find(static_cast<T *>(object));
    return node ? node->value : -1;
}

// A free slot changes nothing, so no index is pushed twice.
template <class T>
void ExternClass<T>::remove_constructed_object(int index) {
    SpinLockGuard guard(&lock);
    if (index < 0 || index >= constructed_objects.size())
        ExternClassMessages::badObject("remove_constructed_object", index, className());
    T *pointer = constructed_objects[index];
    if (!pointer) return;
    constructed_free.append(index);
    const auto *node = constructed_map.find(pointer);
    if (node && node->value == index) constructed_map.remove(pointer);
    managed_objects.remove(pointer);
    constructed_objects[index] = nullptr;
}

// A free slot adds nothing: the managed set holds owned objects only.
template <class T>
void ExternClass<T>::manage_constructed_object(int index) {
    SpinLockGuard guard(&lock);
    if (index < 0 || index >= constructed_objects.size())
        ExternClassMessages::badObject("manage_constructed_object", index, className());
    if (T *pointer = constructed_objects[index]) managed_objects.append(pointer);
}

template <class T>
void *ExternClass<T>::get_constructed_object(int index) {
    SpinLockGuard guard(&lock);
    if (index < 0 || index >= constructed_objects.size())
        ExternClassMessages::badObject("get_constructed_object", index, className());
    return constructed_objects[index];
}

// Deletion -----------------------------------------------------------------------

// The ids go from every record before the object is deleted, so nothing can
// reach it through a handle while its destructor runs; the destructor runs
// with no lock held and may use the binding itself.
template <class T>
void ExternClass<T>::destructor(int id, int instance, Interpreter *interpreter) {
    void *object = get_object(id, instance);
    if (!object) return;
    const int index = find_constructed_object(object);
    if (index == -1) ExternClassMessages::notConstructed(className());
    remove_constructed_object(index);
    removeExternObjectIds(interpreter, object, this);
    delete static_cast<T *>(object);
}

// The tables are emptied before any object is deleted: a destructor that
// drops a handle of another object of this record then finds no managed
// entry, so nothing is deleted twice. The storage of the constructed table
// is kept for the next objects.
template <class T>
void ExternClass<T>::clear() {
    Vector<T *> doomed;
    {
        SpinLockGuard guard(&lock);
        doomed.swap(constructed_objects);
        constructed_map.clear();
        constructed_free.clear();
        managed_objects.clear();
        objects.clear();
        objects_map.clear();
        objects_free.clear();
    }
    for (T *object : doomed)
        if (object) delete object;
    doomed.clear();
    SpinLockGuard guard(&lock);
    if (constructed_objects.size() == 0 && constructed_objects.getCapacity() < doomed.getCapacity())
        constructed_objects.swap(doomed);
}

// `new` ---------------------------------------------------------------------------

// The constructor runs without the lock; the two table steps lock one after
// the other. A failure after the object exists takes it out of the tables
// again and deletes it, so a failed `new` leaves no trace.
template <class T>
int ExternClass<T>::construct(int constructor, Interpreter *interpreter, VariableStack &stack) {
    if (static_cast<unsigned>(constructor) >= static_cast<unsigned>(constructors.size()))
        ExternClassMessages::badConstructor(constructor, className());
    T *object = constructors[constructor]->run(interpreter, stack);
    if (!object) ExternClassMessages::cantCreate(className());
    int index = -1;
    try {
        index = add_constructed_object(object);
        return add_object(object);
    } catch (const char *) {
        if (index != -1) remove_constructed_object(index);
        delete object;
        throw;
    }
}

// Method runs from a handle -----------------------------------------------------

// Two locked lookups, then the run by pointer. An id outside the table fails
// in the class-interface lookup, which comes first.
template <class T>
void ExternClass<T>::run_function(int id, int instance, int function, Interpreter *interpreter,
                                  VariableStack &stack) {
    if (OrvanelWeakHolder *watcher = get_class_interface(id, instance))
        if (!watcher->object) ExternClassMessages::objectDeleted(functionName(this, function), className());
    run_function(get_object(id, instance), function, interpreter, stack);
}

// The object is always the receiving record's; the identity only selects the
// record (this one or a base) whose table the function index belongs to.
template <class T>
void ExternClass<T>::run_function(int id, int instance, int function, const ExternTypeId &type,
                                  Interpreter *interpreter, VariableStack &stack) {
    void *object = get_object(id, instance);
    if (!object) ExternClassMessages::objectIsNull(className());
    ExternClassBase *target = find_class(type);
    if (!target) ExternClassMessages::noBaseClass(type.name, className());
    if (OrvanelWeakHolder *watcher = get_class_interface(id, instance))
        if (!watcher->object) ExternClassMessages::objectDeleted(functionName(target, function), className());
    target->run_function(object, function, interpreter, stack);
}

// Read without the lock: a snapshot for statistics only.
template <class T>
int64_t ExternClass<T>::get_memory_usage() const {
    int64_t bytes = 0;
    bytes += static_cast<int64_t>(sizeof(int)) * objects_free.getCapacity();
    bytes += static_cast<int64_t>(sizeof(ExternObjectEntry)) * objects.getCapacity();
    bytes += static_cast<int64_t>(sizeof(T *)) * constructed_objects.getCapacity();
    bytes += static_cast<int64_t>(sizeof(int)) * constructed_free.getCapacity();
    bytes += static_cast<int64_t>(sizeof(T)) * constructed_map.size();
    return bytes;
}

}  // namespace Orvanel
