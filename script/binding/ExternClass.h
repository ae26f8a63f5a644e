#pragma once
// The record of a native class visible to scripts: its type identities and
// its object table, whose handles are (object id, instance) with counted
// references. Every operation runs under the record's own lock.
#include "script/binding/ExternTypeId.h"

namespace Orvanel {

class Interpreter;

class ExternClassBase {
public:
    virtual ~ExternClassBase() {}

    // Identity of a pointer to the record's class.
    virtual ExternTypeId get_pointer_type() const = 0;
    // One of the class's own four identities, or one of a base class's.
    virtual bool is_class(const ExternTypeId &type) const = 0;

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
};

}  // namespace Orvanel
