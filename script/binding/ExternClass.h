#pragma once
// The record of a native class visible to scripts: its type identities and
// its object table, whose handles are (object id, instance) with counted
// references. Every operation runs under the record's own lock.
#include "script/binding/ExternTypeId.h"
#include "script/runtime/Stack.h"

namespace Orvanel {

class Interpreter;

class ExternClassBase {
public:
    virtual ~ExternClassBase() {}

    // The four identities of the record's class T: T*, T&, const T*, const T&.
    virtual ExternTypeId get_pointer_type() const = 0;
    virtual ExternTypeId get_reference_type() const = 0;
    virtual ExternTypeId get_const_pointer_type() const = 0;
    virtual ExternTypeId get_const_reference_type() const = 0;
    // One of the class's own four identities, or one of a base class's.
    virtual bool is_class(const ExternTypeId &type) const = 0;

    // Deletes every object that scripts created and empties the object
    // tables; the instance counter goes on.
    virtual void clear() = 0;

    // Object table. add_object registers with no references and the next
    // instance number; get_object answers null for id -1 or a stale instance.
    virtual int add_object(void *object) = 0;
    virtual int find_object(void *object) = 0;
    virtual int get_object_id(void *object) = 0;
    virtual void remove_object(int id) = 0;
    virtual void *get_object(int id, int instance) = 0;
    virtual int get_instance(int id) = 0;

    // Objects owned by the scripts' side.
    virtual int add_constructed_object(void *object) = 0;
    virtual int find_constructed_object(void *object) = 0;
    virtual void remove_constructed_object(int index) = 0;
    virtual void manage_constructed_object(int index) = 0;

    // References of live handles; the last release destroys a managed object.
    virtual void retain_object(int id, int instance, Interpreter *interpreter) = 0;
    virtual void release_object(int id, int instance, Interpreter *interpreter) = 0;

    // Methods: the index of the method of that name taking numArgs arguments
    // (else the first of that name with default-argument text; else throws),
    // and a run of one on an object, popping its arguments (the first on
    // top) and pushing one result. The second form runs the method of the
    // base class whose identity is given.
    virtual int get_function(const char *name, int numArgs) = 0;
    virtual void run_function(int id, int instance, int function, Interpreter *interpreter,
                              VariableStack &stack) = 0;
    virtual void run_function(int id, int instance, int function, const ExternTypeId &type,
                              Interpreter *interpreter, VariableStack &stack) = 0;
    // Runs constructor adapter `constructor` on the stack (it pops its
    // arguments), keeps the new object among the constructed ones and
    // answers its object id.
    virtual int construct(int constructor, Interpreter *interpreter, VariableStack &stack) = 0;
    // Runs method `function` on a native object pointer (an inherited entry
    // through its base record); a null object throws.
    virtual void run_function(void *object, int function, Interpreter *interpreter, VariableStack &stack) = 0;
    // Deletes an object that a script created; throws for any other.
    virtual void destructor(int id, int instance, Interpreter *interpreter) = 0;
};

}  // namespace Orvanel
