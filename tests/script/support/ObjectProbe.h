#pragma once
// A real class record with its object tables in view, for tests that check
// ids, instances, reference counts, owned and managed objects.
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {

// ExternClass<T> with its tables readable.
template <class T>
class ObjectProbe : public ExternClass<T> {
public:
    using ExternClass<T>::ExternClass;
    using ExternClass<T>::objects;
    using ExternClass<T>::objects_free;
    using ExternClass<T>::objects_map;
    using ExternClass<T>::constructed_objects;
    using ExternClass<T>::constructed_free;
    using ExternClass<T>::constructed_map;
    using ExternClass<T>::managed_objects;
    using ExternClass<T>::instance_counter;

    int references(int id) const { return objects[id].references; }
    bool managed(const void *object) const {
        return managed_objects.find(static_cast<T *>(const_cast<void *>(object))) != nullptr;
    }
};

}  // namespace Orvanel
