#pragma once
// The compiled-state cache sections of ExternClass<T> and the cloning of a
// record. Included at the end of ExternClassRecord.h.
//
// Constructed section: the table size, per slot byte 1 with the hook's data
// and the slot index (an object and a save hook) or byte 0, the free
// indices, then the managed set in address order (byte 1 and the index of
// an owned object, else byte 0). Object section: the instance counter, the
// table size, per id the count, the instance and a marker (0 nothing, 1 an
// own constructed index, 2 another record's class index and constructed
// index, 3 the save-object hook's data), then the free ids. Every number is
// an int32 in the stream's byte order.
//
// The readers check every count against the data left and every index
// against the table it names, so a damaged section fails with the
// operation's message and never reads or writes outside a table. They do
// not empty the tables first: the Interpreter clears every record before a
// restore.
#include "core/Stream.h"
#include "script/binding/ExternClassRecord.h"
#include "script/binding/ExternClassStateSupport.h"
#include "script/binding/ExternWatch.h"

namespace Orvanel {

// Saving --------------------------------------------------------------------------

template <class T>
void ExternClass<T>::save_constructed_objects(Stream *stream) {
    const int n = constructed_objects.size();
    stream->writeInt(n);
    for (int i = 0; i < n; i++) {
        T *object = constructed_objects[i];
        if (object && save_constructed_hook) {
            stream->writeUChar(1);
            save_constructed_hook(stream, object);
            stream->writeInt(i);
        } else {
            stream->writeUChar(0);
        }
    }
    stream->writeInt(constructed_free.size());
    for (int index : constructed_free) stream->writeInt(index);
    stream->writeInt(managed_objects.size());
    for (const auto &managed : managed_objects) {
        const int index = find_constructed_object(managed.key);
        if (index != -1) {
            stream->writeUChar(1);
            stream->writeInt(index);
        } else {
            stream->writeUChar(0);
        }
    }
}

// An object this record does not own is looked for among the objects of
// the other records, in class-index order; what none owns goes to the
// save-object hooks.
template <class T>
void ExternClass<T>::save_objects(Stream *stream, Interpreter *interpreter) {
    stream->writeInt(instance_counter);
    stream->writeInt(objects.size());
    const int own = ExternClassState::classIndex(interpreter, pointer_type);
    const int numClasses = ExternClassState::numClasses(interpreter);
    for (const ExternObjectEntry &entry : objects) {
        stream->writeInt(entry.references);
        stream->writeInt(entry.instance);
        if (!entry.object) {
            stream->writeUChar(0);
            continue;
        }
        const int index = find_constructed_object(entry.object);
        if (index != -1) {
            stream->writeUChar(1);
            stream->writeInt(index);
            continue;
        }
        bool written = false;
        for (int j = 0; j < numClasses && !written; j++) {
            if (j == own) continue;
            const int other = ExternClassState::classAt(interpreter, j)->find_constructed_object(entry.object);
            if (other == -1) continue;
            stream->writeUChar(2);
            stream->writeInt(j);
            stream->writeInt(other);
            written = true;
        }
        if (!written && !save_object(stream, entry.object)) stream->writeUChar(0);
    }
    stream->writeInt(objects_free.size());
    for (int id : objects_free) stream->writeInt(id);
}

template <class T>
int ExternClass<T>::save_object(Stream *stream, void *object) {
    if (save_object_hook) {
        stream->writeUChar(3);
        save_object_hook(stream, static_cast<T *>(object));
        return 1;
    }
    for (ExternClassBase *base : base_classes)
        if (base->save_object(stream, object)) return 1;
    return 0;
}

// Restoring ------------------------------------------------------------------------

// Slots kept from before are nulled, not deleted (their objects belong to
// whoever cleared the record). A slot written with byte 1 carries hook data,
// so a record without the restore hook cannot read on.
template <class T>
void ExternClass<T>::restore_constructed_objects(Stream *stream) {
    constexpr const char *operation = "restore_constructed_objects";
    const int n = ExternClassState::readCount(stream, 1, operation, className());
    const int old = constructed_objects.size();
    for (int i = 0; i < old && i < n; i++) constructed_objects[i] = nullptr;
    constructed_objects.resize(n);
    for (int i = old; i < n; i++) constructed_objects[i] = nullptr;
    for (int i = 0; i < n; i++) {
        if (stream->readUChar() != 1) continue;
        if (!restore_constructed_hook) ExternClassState::cantRestore(operation, className());
        T *object = restore_constructed_hook(stream);
        constructed_objects[i] = object;
        if (object) constructed_map.append(object)->value = i;
        if (stream->readInt() != i) ExternClassState::cantRestore(operation, className());
    }
    Vector<uint8_t> empty(n);
    for (int i = 0; i < n; i++) empty[i] = constructed_objects[i] == nullptr;
    ExternClassState::readFreeList(stream, constructed_free, empty, operation, className());
    const int m = ExternClassState::readCount(stream, 1, operation, className());
    for (int k = 0; k < m; k++) {
        if (stream->readUChar() != 1) continue;
        // Out of range: get_constructed_object's own message.
        if (T *object = static_cast<T *>(get_constructed_object(stream->readInt()))) managed_objects.append(object);
    }
}

template <class T>
void ExternClass<T>::restore_objects(Stream *stream, Interpreter *interpreter) {
    constexpr const char *operation = "restore_objects";
    instance_counter = stream->readInt();
    // Each entry is at least its count, instance and marker.
    const int n = ExternClassState::readCount(stream, 9, operation, className());
    for (ExternObjectEntry &entry : objects) ExternWatch::release(entry.interface);
    objects.resize(n);
    for (ExternObjectEntry &entry : objects) entry = ExternObjectEntry{0, 0, nullptr, nullptr};
    for (int i = 0; i < n; i++) {
        ExternObjectEntry &entry = objects[i];
        entry.references = stream->readInt();
        entry.instance = stream->readInt();
        void *object = nullptr;
        switch (stream->readUChar()) {
            case 1: object = get_constructed_object(stream->readInt()); break;
            case 2: {
                const int j = stream->readInt();
                const int index = stream->readInt();
                ExternClassBase *owner = ExternClassState::classAt(interpreter, j);
                if (!owner) ExternClassState::cantRestore(operation, className());
                object = owner->get_constructed_object(index);
                break;
            }
            case 3:
                // Hook data that no record of the chain can read.
                if (!restore_object_hook && base_classes.size() == 0)
                    ExternClassState::cantRestore(operation, className());
                object = restore_object(stream);
                break;
            default: break;
        }
        entry.object = object;
        // A restored object of a watched class is watched again.
        entry.interface = ExternWatch::holderOf(static_cast<T *>(object));
        ExternWatch::retain(entry.interface);
        if (object) objects_map.append(static_cast<T *>(object))->value = i;
    }
    Vector<uint8_t> empty(n);
    for (int i = 0; i < n; i++) empty[i] = objects[i].object == nullptr;
    ExternClassState::readFreeList(stream, objects_free, empty, operation, className());
}

template <class T>
void *ExternClass<T>::restore_object(Stream *stream) {
    if (restore_object_hook) return restore_object_hook(stream);
    for (ExternClassBase *base : base_classes)
        if (void *object = base->restore_object(stream)) return object;
    return nullptr;
}

// Cloning ----------------------------------------------------------------------------

// The same registration without objects: hooks and manage flag, the shared
// base records, a clone of every adapter, and a function table of exactly
// the source's size whose entries are assigned from temporaries (names by
// assignment, texts as exact copies). No memory anywhere gives null and
// leaves the source as it was.
template <class T>
ExternClassBase *ExternClass<T>::clone() {
    ensureRows();
    auto *copy = new ExternClass<T>(save_constructed_hook, restore_constructed_hook, save_object_hook,
                                    restore_object_hook, manage_all);
    if (!copy) return nullptr;
    try {
        copy->base_classes.resize(base_classes.size());
        for (int i = 0; i < base_classes.size(); i++) copy->base_classes[i] = base_classes[i];
        copy->constructors.resize(constructors.size());
        for (auto *&constructor : copy->constructors) constructor = nullptr;
        for (int i = 0; i < constructors.size(); i++) {
            copy->constructors[i] = constructors[i]->clone();
            if (!copy->constructors[i]) throw "";
        }
        copy->functions.resize(functions.size());
        for (int i = 0; i < functions.size(); i++) {
            const ExternClassFunctionInfo &source = functions[i];
            ExternClassFunctionInfo entry;
            entry.name = source.name;
            entry.type = source.type;
            if (source.defaults && source.defaults->size()) entry.setDefaults(source.defaults->get());
            entry.num_args = source.num_args;
            entry.base_index = source.base_index;
            entry.function_index = source.function_index;
            entry.function = nullptr;
            if (source.function) {
                entry.function = adapterOf(source)->clone();
                if (!entry.function) throw "";
            }
            // The table entry takes over the adapter; the temporary only
            // frees its own name and text.
            copy->functions[i] = entry;
        }
    } catch (const char *) {
        delete copy;
        return nullptr;
    }
    return copy;
}

}  // namespace Orvanel
