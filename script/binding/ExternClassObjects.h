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
//
// Watched objects (ExternWatch.h): an entry keeps a counted reference to
// the object's holder; a holder lock is only ever taken inside the record
// lock, never the other way round.
#include "core/BaseObject.h"
#include "core/SpinLock.h"
#include "script/binding/ExternClassRecord.h"
#include "script/binding/ExternObjectRemoval.h"
#include "script/binding/ExternWatch.h"

namespace Orvanel {

// Object table ----------------------------------------------------------------

// No search for the pointer first: a second add gives a second id, and the
// map then names the newer one. A null pointer makes an entry that no
// retain or release touches.
template <class T>
int ExternClass<T>::add_object(void *object) {
    T *pointer = static_cast<T *>(object);
    // Made before the lock: the holder factory is the object's own code.
    return addEntry(pointer, ExternWatch::holderOf(pointer));
}

template <class T>
int ExternClass<T>::addEntry(T *pointer, OrvanelWeakHolder *holder) {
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
    objects[id] = ExternObjectEntry{0, instance_counter++, pointer, holder};
    ExternWatch::retain(holder);
    node->value = id;
    return id;
}

// The entry of a watched pointer counts only while its holder's object
// lives: an entry of a dead object whose address a new object took is
// stale, and its map entry goes (the id stays with its old handles, which
// read as no object). The pointer itself is never followed: other records
// ask with pointers of their own classes.
template <class T>
int ExternClass<T>::findCurrent(T *pointer, bool &stale) {
    SpinLockGuard guard(&lock);
    stale = false;
    const auto *node = objects_map.find(pointer);
    if (!node) return -1;
    if (!ExternWatch::isGone(objects[node->value].interface)) return node->value;
    objects_map.remove(pointer);
    stale = true;
    return -1;
}

template <class T>
int ExternClass<T>::find_object(void *object) {
    bool stale;
    return findCurrent(static_cast<T *>(object), stale);
}

// A stale entry is replaced by a new id for the object living there now.
template <class T>
int ExternClass<T>::get_object_id(void *object) {
    bool stale;
    const int id = findCurrent(static_cast<T *>(object), stale);
    return stale ? add_object(object) : id;
}

// A part keeps its id while its owner's holder stays current, so handles
// taken one after another share it. An entry of the same address under a
// renewed (gone) holder or under none is another object's: the part gets a
// new entry, which the map names from then on.
template <class T>
int ExternClass<T>::get_sub_object_id(void *object, OrvanelWeakHolder *holder) {
    T *pointer = static_cast<T *>(object);
    {
        SpinLockGuard guard(&lock);
        const auto *node = objects_map.find(pointer);
        if (node && objects[node->value].interface == holder && !ExternWatch::isGone(holder)) return node->value;
    }
    return addEntry(pointer, holder);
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
    ExternWatch::release(entry.interface);
    entry.interface = nullptr;
}

// The pointer and the holder of a live handle, gone objects included; an
// id outside the table fails under the name of the operation that asked.
template <class T>
void *ExternClass<T>::handleObject(int id, int instance, OrvanelWeakHolder *&watcher, const char *operation) {
    SpinLockGuard guard(&lock);
    watcher = nullptr;
    if (id == -1) return nullptr;
    if (id < 0 || id >= objects.size()) ExternClassMessages::badObject(operation, id, className());
    const ExternObjectEntry &entry = objects[id];
    if (entry.instance != instance) return nullptr;
    watcher = entry.interface;
    return entry.object;
}

// A watched object that its owner freed reads as no object.
template <class T>
void *ExternClass<T>::get_object(int id, int instance) {
    OrvanelWeakHolder *watcher;
    void *object = handleObject(id, instance, watcher);
    return ExternWatch::isGone(watcher) ? nullptr : object;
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
// a value's destructor, so it is printed. A watched object that scripts did
// not make gives its entry back with its last reference, so entries of
// objects that came and went do not pile up. So does the entry of a watched
// object that is gone, whoever made it: its address may already belong to a
// new object, which the tables must not take for it.
// A release that only lowers the count, the common one, runs no more than
// that: the rest is a call of its own, made with the lock still held.
template <class T>
void ExternClass<T>::release_object(int id, int instance, Interpreter *interpreter) {
    lock.lock();
    ExternObjectEntry *entry = handleEntry(id, instance);
    if (!entry || --entry->references != 0) {
        lock.unlock();
        return;
    }
    releaseLast(entry, id, instance, interpreter);
}

// The lock is held at entry and given back here, also when a step fails.
template <class T>
void ExternClass<T>::releaseLast(ExternObjectEntry *entry, int id, int instance, Interpreter *interpreter) {
    struct HeldLock {
        SpinLock &held;
        ~HeldLock() { held.unlock(); }
    };
    bool last = false;
    {
        HeldLock guard{lock};
        T *pointer = static_cast<T *>(entry->object);
        const bool gone = ExternWatch::isGone(entry->interface);
        last = !gone && managed_objects.find(pointer) != nullptr;
        if (gone || (!last && entry->interface && !constructed_map.find(pointer))) {
            try {
                if (gone) forgetGone(pointer);
                objects_free.append(id);
            } catch (const char *message) {
                return ExternClassMessages::releaseFailed(message);
            }
            const auto *node = objects_map.find(pointer);
            if (node && node->value == id) objects_map.remove(pointer);
            ExternWatch::release(entry->interface);
            entry->object = nullptr;
            entry->interface = nullptr;
            return;
        }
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

// A watched object that died elsewhere leaves the constructed table, unless
// its address already belongs to a new object, which the object map then
// names with a live entry (every object scripts own has one). Answers
// whether an entry went. Callers hold the lock.
template <class T>
bool ExternClass<T>::forgetGone(T *pointer) {
    const auto *current = objects_map.find(pointer);
    if (current && !ExternWatch::isGone(objects[current->value].interface)) return false;
    const auto *node = constructed_map.find(pointer);
    if (!node) return false;
    const int index = node->value;
    constructed_free.append(index);
    constructed_map.remove(pointer);
    managed_objects.remove(pointer);
    constructed_objects[index] = nullptr;
    return true;
}

// The ids go from every record before the object is deleted, so nothing can
// reach it through a handle while its destructor runs; the destructor runs
// with no lock held and may use the binding itself. Of a watched object
// that is gone only the table entries go (forgetGone); one that its owner
// keeps leaves the tables undeleted.
template <class T>
void ExternClass<T>::destructor(int id, int instance, Interpreter *interpreter) {
    OrvanelWeakHolder *watcher;
    void *object = handleObject(id, instance, watcher);
    if (!object) return;
    if (ExternWatch::isGone(watcher)) {
        bool owned;
        {
            SpinLockGuard guard(&lock);
            owned = forgetGone(static_cast<T *>(object));
        }
        if (owned) remove_object(id);
        return;
    }
    const int index = find_constructed_object(object);
    if (index == -1) ExternClassMessages::notConstructed(className());
    remove_constructed_object(index);
    if (ExternWatch::mustNotDelete(watcher)) {
        remove_object(id);
        return;
    }
    removeExternObjectIds(interpreter, object, this);
    delete static_cast<T *>(object);
}

// The tables are emptied before any object is deleted: a destructor that
// drops a handle of another object of this record then finds no managed
// entry, so nothing is deleted twice. The storage of the constructed table
// is kept for the next objects.
// Watched objects are deleted only when the script side may (the holder
// says so). Each object's holder is looked up once, through the object map,
// while the tables still stand, and asked only when its turn comes: a
// destructor that ran before may have freed it (a root freeing its
// children). Every holder reference goes after the deletions. One pass over
// the objects, so ending a program with many of them stays cheap.
template <class T>
void ExternClass<T>::clear() {
    Vector<T *> doomed;
    Vector<OrvanelWeakHolder *> watchers;
    Vector<ExternObjectEntry> entries;
    {
        SpinLockGuard guard(&lock);
        // The only step that may fail, before anything changes.
        watchers.resize(constructed_objects.size());
        for (int i = 0; i < constructed_objects.size(); i++) {
            const auto *node = constructed_objects[i] ? objects_map.find(constructed_objects[i]) : nullptr;
            watchers[i] = node ? objects[node->value].interface : nullptr;
        }
        doomed.swap(constructed_objects);
        entries.swap(objects);
        constructed_map.clear();
        constructed_free.clear();
        managed_objects.clear();
        objects_map.clear();
        objects_free.clear();
    }
    for (int i = 0; i < doomed.size(); i++)
        if (doomed[i] && !ExternWatch::mustNotDelete(watchers[i])) delete doomed[i];
    for (const ExternObjectEntry &entry : entries) ExternWatch::release(entry.interface);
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
    ensureRows();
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

// One locked lookup gives the pointer and its holder, then the run by
// pointer: a method call on a handle is among the commonest things a script
// does. An id outside the table fails as the class-interface lookup.
template <class T>
void ExternClass<T>::run_function(int id, int instance, int function, Interpreter *interpreter,
                                  VariableStack &stack) {
    OrvanelWeakHolder *watcher;
    void *object = handleObject(id, instance, watcher, "get_class_interface");
    if (ExternWatch::isGone(watcher)) ExternClassMessages::objectDeleted(functionName(this, function), className());
    run_function(object, function, interpreter, stack);
}

// The object is always the receiving record's; the identity only selects the
// record (this one or a base) whose table the function index belongs to.
template <class T>
void ExternClass<T>::run_function(int id, int instance, int function, const ExternTypeId &type,
                                  Interpreter *interpreter, VariableStack &stack) {
    OrvanelWeakHolder *watcher;
    void *object = handleObject(id, instance, watcher);
    const bool gone = ExternWatch::isGone(watcher);
    if (!object) ExternClassMessages::objectIsNull(className());
    ExternClassBase *target = find_class(type);
    if (!target) ExternClassMessages::noBaseClass(type.name(), className());
    if (gone) ExternClassMessages::objectDeleted(functionName(target, function), className());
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
