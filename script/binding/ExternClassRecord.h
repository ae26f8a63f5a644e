#pragma once
// ExternClass<T>: the record that makes the native class T visible to
// scripts. It keeps the four identities of T, its base records (not owned),
// its constructor adapters and its function table (own adapters owned), the
// objects that scripts created and the object table whose ids script
// handles carry.
//
// A library fills a record in this order: constructors (addConstructor,
// add_constructor), methods (addFunction, add_function), base classes
// (addBaseClass, after the base is complete), then hands it to
// Interpreter::addExternClass, which owns it from then on. Registration runs
// on one thread before any script does; afterwards the identities, bases,
// constructors and function table are only read, without a lock. The lock
// guards the object tables alone.
//
// A library may defer the constructors and methods (deferRegistration): they
// are then registered on the first read of either table, under one lock for
// all records, and the entries of the bases linked at start are appended
// after them, as an eager registration would have.
//
// Every bound base class lies at the start of T: an object pointer goes to
// a base record unchanged.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "core/Map.h"
#include "core/Set.h"
#include "core/SpinLock.h"
#include "core/Vector.h"
#include "script/binding/ExternClass.h"
#include "script/binding/ExternClassConstructor.h"
#include "script/binding/ExternClassFunctionTable.h"
#include "script/binding/ExternClassMessages.h"
#include "script/binding/ExternMethod.h"
#include "script/binding/ExternObjectEntry.h"

namespace Orvanel {

template <class T>
class ExternClass : public ExternClassBase {
public:
    // Compiled-state hooks: write one object, make one from what was written.
    using SaveHook = void (*)(Stream *, T *);
    using RestoreHook = T *(*)(Stream *);

    // A hook pair is kept only when both halves are given. With manage set,
    // every object that scripts create is deleted with its last reference.
    explicit ExternClass(SaveHook saveConstructed = nullptr, RestoreHook restoreConstructed = nullptr,
                         SaveHook saveObject = nullptr, RestoreHook restoreObject = nullptr, int manage = 0)
        : manage_all(manage),
          instance_counter(0),
          pointer_type(ExternTypeId::get<T *>()),
          reference_type(ExternTypeId::get<T &>()),
          const_pointer_type(ExternTypeId::get<const T *>()),
          const_reference_type(ExternTypeId::get<const T &>()),
          save_constructed_hook(saveConstructed && restoreConstructed ? saveConstructed : nullptr),
          restore_constructed_hook(saveConstructed && restoreConstructed ? restoreConstructed : nullptr),
          save_object_hook(saveObject && restoreObject ? saveObject : nullptr),
          restore_object_hook(saveObject && restoreObject ? restoreObject : nullptr) {}

    // Constructor adapters, then own method adapters, then the objects that
    // scripts created; the tables go with the members. Base records and
    // inherited entries hold nothing of this record's.
    ~ExternClass() override {
        for (ExternClassConstructorBase<T> *constructor : constructors) delete constructor;
        for (ExternClassFunctionInfo &entry : functions) delete adapterOf(entry);
        ExternClass<T>::clear();
    }

    ExternClass(const ExternClass &) = delete;
    ExternClass &operator=(const ExternClass &) = delete;

    // Registration --------------------------------------------------------

    // Stores the adapter unless one with the same argument count is stored,
    // which prints a line and deletes the new one. Null is ignored.
    void add_constructor(ExternClassConstructorBase<T> *constructor) {
        if (!constructor) return;
        const int numArgs = constructor->get_num_args();
        for (ExternClassConstructorBase<T> *stored : constructors) {
            if (stored->get_num_args() == numArgs) {
                ExternClassMessages::constructorDefined(numArgs);
                delete constructor;
                return;
            }
        }
        try {
            constructors.append(constructor);
        } catch (const char *) {
            ExternClassMessages::constructorNoMemory();
            delete constructor;
        }
    }

    // Stores the adapter under name unless an entry of that name already
    // takes as many arguments, which prints a line and deletes the new one;
    // another count is an overload. Null is ignored.
    void add_function(const char *name, ExternClassFunctionBase<T> *function) {
        if (!function) return;
        if (!ExternClassTable::addOwn(functions, name, function, function->get_result_type(), function->get_num_args(),
                                      function->get_defaults()))
            delete function;
    }

    // A plain constructor taking Args... (none: T's default constructor).
    template <class... Args>
    void addConstructor(const char *defaults = nullptr) {
        add_constructor(new ExternClassConstructor<T, MakeTypeList<Args...>, int>(defaults));
    }
    // A factory constructor.
    template <class... Args>
    void addConstructor(T *(*factory)(Args...), const char *defaults = nullptr) {
        add_constructor(new ExternClassConstructor<T, MakeTypeList<Args...>, T *(*)(Args...)>(factory, defaults));
    }

    // A method from a free function taking T * or const T * first, or from
    // a member function of T (noexcept ones converted). Exactly one adapter
    // is made and handed to add_function.
    template <class R, class... Args>
    void addFunction(const char *name, R (*function)(T *, Args...), const char *defaults = nullptr) {
        addMethod(name, function, defaults);
    }
    template <class R, class... Args>
    void addFunction(const char *name, R (*function)(const T *, Args...), const char *defaults = nullptr) {
        addMethod(name, function, defaults);
    }
    template <class R, class... Args>
    void addFunction(const char *name, R (T::*function)(Args...), const char *defaults = nullptr) {
        addMethod(name, function, defaults);
    }
    template <class R, class... Args>
    void addFunction(const char *name, R (T::*function)(Args...) const, const char *defaults = nullptr) {
        addMethod(name, function, defaults);
    }

    // Registers constructors and methods through first and then second
    // (when given) on the first read of the constructor or function table
    // instead of now. Most scripts use few native classes, and registering
    // every adapter at start touched about a megabyte of code, names and
    // tables in each run. Called before any base link.
    using Registration = void (*)(ExternClass<T> *);
    void deferRegistration(Registration first, Registration second = nullptr) {
        deferred_first = first;
        deferred_second = second;
        rows_ready.store(false, std::memory_order_relaxed);
    }

    // Appends a snapshot of every entry of base as an inherited entry, then
    // base to the base list (with deferred registration: the base now, its
    // entries when the table is filled). Refused with a line: the record
    // itself, a base already in the list, null.
    void addBaseClass(ExternClassBase *base) {
        if (!base) return ExternClassMessages::baseIsNull();
        if (base == this) return ExternClassMessages::sameClass();
        for (ExternClassBase *known : base_classes)
            if (known == base) return ExternClassMessages::baseDefined(base);
        // The base is listed first, so that no inherited entry can name a
        // base that a failed growth left out.
        const int index = base_classes.size();
        try {
            base_classes.append(base);
        } catch (const char *) {
            return ExternClassMessages::baseNoMemory();
        }
        if (rows_ready.load(std::memory_order_relaxed)) ExternClassTable::inherit(functions, *base, index);
    }
    // The typed form also refuses a base that does not lie at the start of
    // T, because calls pass the object pointer to the base unchanged.
    template <class B>
    void addBaseClass(ExternClass<B> *base) {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "B must be a base class of T");
        // Any suitably aligned address shows the offset; nothing is read.
        alignas(T) static unsigned char probe[sizeof(T)];
        T *derived = reinterpret_cast<T *>(probe);
        if (static_cast<void *>(static_cast<B *>(derived)) != static_cast<void *>(derived))
            return ExternClassMessages::baseNotAtStart(ExternTypeId::get_name<B *>(), className());
        addBaseClass(static_cast<ExternClassBase *>(base));
    }

    // Identities and bases -------------------------------------------------

    ExternTypeId get_pointer_type() const override { return pointer_type; }
    ExternTypeId get_reference_type() const override { return reference_type; }
    ExternTypeId get_const_pointer_type() const override { return const_pointer_type; }
    ExternTypeId get_const_reference_type() const override { return const_reference_type; }

    bool is_class(const ExternTypeId &type) const override {
        if (isOwnType(type)) return true;
        for (ExternClassBase *base : base_classes)
            if (base->is_class(type)) return true;
        return false;
    }
    ExternClassBase *find_class(const ExternTypeId &type) override {
        if (isOwnType(type)) return this;
        for (ExternClassBase *base : base_classes)
            if (ExternClassBase *found = base->find_class(type)) return found;
        return nullptr;
    }
    int get_num_base_classes() const override { return base_classes.size(); }
    ExternClassBase *get_base_class(int index) const override { return base_classes[index]; }

    const std::type_info &get_native_type() const override { return typeid(T); }
    const std::type_info *get_dynamic_type(void *object) const override {
        if constexpr (std::is_polymorphic_v<T>) {
            T *typed = static_cast<T *>(object);
            if (dynamic_cast<void *>(typed) != object) return nullptr;
            return &typeid(*typed);
        } else {
            return &typeid(T);
        }
    }

    // Constructors ----------------------------------------------------------

    int get_num_constructors() const override {
        ensureRows();
        return constructors.size();
    }
    int get_constructor(int numArgs) override {
        ensureRows();
        const int count = constructors.size();
        for (int i = 0; i < count; i++)
            if (constructors[i]->get_num_args() == numArgs) return i;
        for (int i = 0; i < count; i++)
            if (constructors[i]->get_defaults().size() != 0) return i;
        ExternClassMessages::noConstructor(numArgs);
    }
    int get_constructor_num_args(int index) const override {
        ensureRows();
        return constructors[index]->get_num_args();
    }
    const String &get_constructor_defaults(int index) const override {
        ensureRows();
        return constructors[index]->get_defaults();
    }

    // Functions -------------------------------------------------------------

    int get_num_functions() const override {
        ensureRows();
        return functions.size();
    }
    int has_function(const char *name) const override {
        ensureRows();
        return ExternClassTable::has(functions, name);
    }
    int get_function(const char *name, int numArgs) override {
        ensureRows();
        return ExternClassTable::find(functions, name, numArgs, className());
    }
    const ExternClassFunctionInfo &get_function_info(int index) const override {
        ensureRows();
        return functions[index];
    }
    ExternTypeId get_function_type(int index) const override {
        ensureRows();
        return functions[index].type;
    }
    int get_function_num_args(int index) const override {
        ensureRows();
        return functions[index].num_args;
    }
    const String &get_function_defaults(int index) const override {
        ensureRows();
        return functions[index].getDefaults();
    }
    ExternCallShape get_function_shape(int index) const override {
        ensureRows();
        const ExternClassFunctionInfo &entry = functions[index];
        if (entry.function) return adapterOf(entry)->get_shape();
        return base_classes[entry.base_index]->get_function_shape(entry.function_index);
    }

    // An inherited entry goes on to the base record that holds it, with the
    // same object pointer; each level is one virtual call. The index may
    // come from a script (a call by number), so it is checked: one compare,
    // which also sends a table not filled yet (empty) to be filled.
    void run_function(void *object, int function, Interpreter *interpreter, VariableStack &stack) override {
        if (!object) ExternClassMessages::objectIsNull(className());
        if (static_cast<unsigned>(function) >= static_cast<unsigned>(functions.size()) && !fillsIndex(function))
            ExternClassMessages::badFunction(function, className());
        const ExternClassFunctionInfo &entry = functions[function];
        if (entry.function) {
            adapterOf(entry)->run(static_cast<T *>(object), interpreter, stack);
            return;
        }
        base_classes[entry.base_index]->run_function(object, entry.function_index, interpreter, stack);
    }

    // Objects that scripts created go; the tables are emptied and the
    // instance counter goes on (ExternClassObjects.h).
    void clear() override;

    // The compiled-state cache and record cloning -------------------------------

    // (ExternClassState.h)
    ExternClassBase *clone() override;
    int save_object(Stream *stream, void *object) override;
    void save_constructed_objects(Stream *stream) override;
    void save_objects(Stream *stream, Interpreter *interpreter) override;
    void *restore_object(Stream *stream) override;
    void restore_constructed_objects(Stream *stream) override;
    void restore_objects(Stream *stream, Interpreter *interpreter) override;

    // Objects (ExternClassObjects.h) -------------------------------------------
    // Each operation below that touches the object tables holds the lock for
    // its own body only and calls no other locking operation meanwhile; the
    // composite ones (construct, destructor, release_object, the handle runs)
    // lock step by step and never while native code runs.

    // Object table: the position is the object id of script handles.
    int get_num_objects() override { return objects.size(); }
    int add_object(void *object) override;
    int find_object(void *object) override;
    int get_object_id(void *object) override;
    int get_sub_object_id(void *object, OrvanelWeakHolder *holder) override;
    void remove_object(int id) override;
    void *get_object(int id, int instance) override;
    OrvanelWeakHolder *get_class_interface(int id) override;
    // The interface of a live handle: null for id -1 and a stale instance.
    OrvanelWeakHolder *get_class_interface(int id, int instance);
    int get_instance(int id) override;

    int construct(int constructor, Interpreter *interpreter, VariableStack &stack) override;

    // Constructed table: the objects this record owns.
    int add_constructed_object(void *object) override;
    int find_constructed_object(void *object) override;
    void remove_constructed_object(int index) override;
    void manage_constructed_object(int index) override;
    void *get_constructed_object(int index) override;
    void destructor(int id, int instance, Interpreter *interpreter) override;

    void retain_object(int id, int instance, Interpreter *interpreter) override;
    // Never throws: it runs from the destructors of script values.
    void release_object(int id, int instance, Interpreter *interpreter) override;

    void run_function(int id, int instance, int function, const ExternTypeId &type, Interpreter *interpreter,
                      VariableStack &stack) override;
    void run_function(int id, int instance, int function, Interpreter *interpreter, VariableStack &stack) override;
    int64_t get_memory_usage() const override;

protected:
    // Deferred registration runs once, on the first read of a table.
    void ensureRows() const {
        if (!rows_ready.load(std::memory_order_acquire)) fillRows();
    }
    // Registers what was deferred, then the entries of the bases linked
    // meanwhile. Reads from other threads wait on the lock; a read from
    // inside the registration itself sees the table as it stands.
    [[gnu::noinline]] void fillRows() const {
        ExternClassTable::FillGuard guard;
        if (rows_ready.load(std::memory_order_relaxed) || rows_filling) return;
        rows_filling = true;
        auto *self = const_cast<ExternClass<T> *>(this);
        deferred_first(self);
        if (deferred_second) deferred_second(self);
        for (int i = 0; i < base_classes.size(); i++) ExternClassTable::inherit(self->functions, *base_classes[i], i);
        rows_filling = false;
        rows_ready.store(true, std::memory_order_release);
    }
    // After an index outside the table: fills a deferred table and answers
    // whether the index now lies inside it.
    [[gnu::noinline]] bool fillsIndex(int function) const {
        ensureRows();
        return static_cast<unsigned>(function) < static_cast<unsigned>(functions.size());
    }

    // The class as messages name it: the name of the T * identity.
    const char *className() const { return pointer_type.name(); }

    bool isOwnType(const ExternTypeId &type) const {
        return type == pointer_type || type == const_pointer_type || type == reference_type ||
               type == const_reference_type;
    }

    static ExternClassFunctionBase<T> *adapterOf(const ExternClassFunctionInfo &entry) {
        return static_cast<ExternClassFunctionBase<T> *>(entry.function);
    }

    // An id whose entry is in use: it holds an object, or it is the entry
    // that a null pointer was added under. Callers hold the lock.
    bool isLiveId(int id) const {
        if (id < 0 || id >= objects.size()) return false;
        if (objects[id].object) return true;
        const auto *node = objects_map.find(nullptr);
        return node && node->value == id;
    }
    // The id of the pointer's current entry (-1 for none); stale is set when
    // an entry of an earlier, watched object at that address was dropped.
    int findCurrent(T *pointer, bool &stale);
    // Takes a watched object that is gone out of the constructed table;
    // answers whether it was there. Callers hold the lock.
    bool forgetGone(T *pointer);
    // A new entry for the pointer, counting the holder (null: unwatched).
    int addEntry(T *pointer, OrvanelWeakHolder *holder);
    // The pointer and watcher of a live handle, gone or not; null for id -1
    // and a stale instance. Takes the lock.
    void *handleObject(int id, int instance, OrvanelWeakHolder *&watcher, const char *operation = "get_object");
    // The release of a handle's last reference, entered with the lock held.
    [[gnu::noinline]] void releaseLast(ExternObjectEntry *entry, int id, int instance, Interpreter *interpreter);
    // The entry of a live handle with an object, else null. Callers hold the lock.
    ExternObjectEntry *handleEntry(int id, int instance) {
        if (id < 0 || id >= objects.size()) return nullptr;
        ExternObjectEntry &entry = objects[id];
        return entry.object && entry.instance == instance ? &entry : nullptr;
    }
    // The name of entry `function` of a record's table for messages; empty
    // for an index outside it, which the run then refuses by itself.
    static const char *functionName(ExternClassBase *record, int function) {
        if (function < 0 || function >= record->get_num_functions()) return "";
        return record->get_function_info(function).name.get();
    }

    template <class Fn>
    void addMethod(const char *name, Fn function, const char *defaults) {
        add_function(name, new ExternClassFunctionFor<T, Fn>(function, defaults));
    }

    SpinLock lock;
    int manage_all;
    int instance_counter;
    ExternTypeId pointer_type;
    ExternTypeId reference_type;
    ExternTypeId const_pointer_type;
    ExternTypeId const_reference_type;
    Vector<ExternClassBase *> base_classes;
    Vector<ExternClassConstructorBase<T> *> constructors;
    ExternClassFunctionVector functions;
    Vector<T *> constructed_objects;
    Map<T *, int> constructed_map;
    Vector<int> constructed_free;
    Set<T *> managed_objects;
    Vector<ExternObjectEntry> objects;
    Map<T *, int> objects_map;
    Vector<int> objects_free;
    SaveHook save_constructed_hook;
    RestoreHook restore_constructed_hook;
    SaveHook save_object_hook;
    RestoreHook restore_object_hook;
    Registration deferred_first = nullptr;
    Registration deferred_second = nullptr;
    mutable std::atomic<bool> rows_ready{true};
    mutable bool rows_filling = false;
};

}  // namespace Orvanel

#include "script/binding/ExternClassObjects.h"
#include "script/binding/ExternClassState.h"
