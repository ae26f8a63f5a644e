#pragma once
// The interface of the record of a native class visible to scripts. Code
// that does not know the native class T works through it; ExternClass<T>
// (ExternClassRecord.h) is its one implementation. The 51 operations keep
// this slot order: destructor, clone, the four identities, class tests and
// bases, clear, the state save and restore, the object table, constructors,
// the constructed-object table, references, the function table, the three
// method runs, the memory count and the two native types.
//
// An object pointer is untyped here because callers may not know T; the
// record casts it to T *. Failures that scripts cause are thrown as message
// texts ("ExternClass::<operation>(): ..."), naming the class by the name of
// its T * identity.
#include <cstdint>
#include <typeinfo>

#include "core/String.h"
#include "script/binding/ExternCallShape.h"
#include "script/binding/ExternClassFunctionInfo.h"
#include "script/binding/ExternTypeId.h"
#include "script/runtime/Stack.h"

namespace Orvanel {

class Interpreter;
class OrvanelWeakHolder;
class Stream;

class ExternClassBase {
public:
    virtual ~ExternClassBase() {}

    // A record for the same class with copies of the adapters and the
    // function table and empty object tables; the caller owns it.
    virtual ExternClassBase *clone() = 0;

    // The four identities of the record's class T: T*, T&, const T*, const T&.
    virtual ExternTypeId get_pointer_type() const = 0;
    virtual ExternTypeId get_reference_type() const = 0;
    virtual ExternTypeId get_const_pointer_type() const = 0;
    virtual ExternTypeId get_const_reference_type() const = 0;
    // One of the class's own four identities, or one of a base class's.
    virtual bool is_class(const ExternTypeId &type) const = 0;
    // The record (this one or a base, depth first) that holds the identity;
    // null when none does.
    virtual ExternClassBase *find_class(const ExternTypeId &type) = 0;
    virtual int get_num_base_classes() const = 0;
    virtual ExternClassBase *get_base_class(int index) const = 0;

    // Deletes every object that scripts created and empties the object
    // tables; the instance counter goes on.
    virtual void clear() = 0;

    // Compiled-state cache sections of the object tables.
    virtual int save_object(Stream *stream, void *object) = 0;
    virtual void save_constructed_objects(Stream *stream) = 0;
    virtual void save_objects(Stream *stream, Interpreter *interpreter) = 0;
    virtual void *restore_object(Stream *stream) = 0;
    virtual void restore_constructed_objects(Stream *stream) = 0;
    virtual void restore_objects(Stream *stream, Interpreter *interpreter) = 0;

    // Object table. add_object registers with no references and the next
    // instance number; get_object answers null for id -1 or a stale instance.
    virtual int get_num_objects() = 0;
    virtual int add_object(void *object) = 0;
    virtual int find_object(void *object) = 0;
    virtual int get_object_id(void *object) = 0;
    // The id of a part that an owner keeps inside itself, watched through the
    // owner's sub-object holder (core/SubObjectHolder.h): the entry already
    // made with this holder, else a new one with it.
    virtual int get_sub_object_id(void *object, OrvanelWeakHolder *holder) = 0;
    virtual void remove_object(int id) = 0;
    virtual void *get_object(int id, int instance) = 0;
    // The weak holder kept with an object id: set for objects of watched
    // classes (their createWeakHolder gives one), null otherwise.
    virtual OrvanelWeakHolder *get_class_interface(int id) {
        (void)id;
        return nullptr;
    }
    virtual int get_instance(int id) = 0;

    // Constructors: the index to use for numArgs arguments (else the first
    // with a default-argument text; else throws), and their fields.
    virtual int get_num_constructors() const = 0;
    virtual int get_constructor(int numArgs) = 0;
    virtual int get_constructor_num_args(int index) const = 0;
    virtual const String &get_constructor_defaults(int index) const = 0;
    // Runs constructor adapter `constructor` on the stack (it pops its
    // arguments), keeps the new object among the constructed ones and
    // answers its object id.
    virtual int construct(int constructor, Interpreter *interpreter, VariableStack &stack) = 0;

    // Objects owned by the scripts' side.
    virtual int add_constructed_object(void *object) = 0;
    virtual int find_constructed_object(void *object) = 0;
    virtual void remove_constructed_object(int index) = 0;
    virtual void manage_constructed_object(int index) = 0;
    virtual void *get_constructed_object(int index) = 0;
    // Deletes an object that a script created; throws for any other.
    virtual void destructor(int id, int instance, Interpreter *interpreter) = 0;

    // References of live handles; the last release destroys a managed object.
    virtual void retain_object(int id, int instance, Interpreter *interpreter) = 0;
    virtual void release_object(int id, int instance, Interpreter *interpreter) = 0;

    // The function table: own entries in registration order, then the
    // entries inherited from each base. get_function answers the entry of
    // that name taking numArgs arguments (else the first of that name with a
    // default-argument text; else throws); has_function ignores counts.
    virtual int get_num_functions() const = 0;
    virtual int has_function(const char *name) const = 0;
    virtual int get_function(const char *name, int numArgs) = 0;
    virtual const ExternClassFunctionInfo &get_function_info(int index) const = 0;
    virtual ExternTypeId get_function_type(int index) const = 0;
    virtual int get_function_num_args(int index) const = 0;
    // Never null: the shared empty text when the entry has none.
    virtual const String &get_function_defaults(int index) const = 0;
    // Parameters written back and a list result; empty unless the adapter
    // (a base's for an inherited entry) says otherwise.
    virtual ExternCallShape get_function_shape(int index) const {
        (void)index;
        return {};
    }

    // Runs method `function` on a native object pointer (an inherited entry
    // through its base record); a null object or an index outside the table
    // throws. The method pops its arguments (the first on top) and pushes
    // one result.
    virtual void run_function(void *object, int function, Interpreter *interpreter, VariableStack &stack) = 0;
    // The same on the object of a script handle, through the record (this
    // one or a base) that holds the identity the call was compiled against.
    virtual void run_function(int id, int instance, int function, const ExternTypeId &type,
                              Interpreter *interpreter, VariableStack &stack) = 0;
    virtual void run_function(int id, int instance, int function, Interpreter *interpreter,
                              VariableStack &stack) = 0;

    // Bytes held by the object tables.
    virtual int64_t get_memory_usage() const = 0;

    // The native type T itself, and the type an object held as T really has
    // (its dynamic type when T is polymorphic). Null when that is not known:
    // the pointer is not the start of the whole object, so no other class's
    // record could use it unchanged. Casts between classes check these.
    virtual const std::type_info &get_native_type() const { return typeid(void); }
    virtual const std::type_info *get_dynamic_type(void *object) const {
        (void)object;
        return nullptr;
    }
};

}  // namespace Orvanel
