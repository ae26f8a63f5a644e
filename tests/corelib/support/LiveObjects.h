#pragma once
// How many of a class record's object entries still name a live object:
// what scripts still hold of the class.
#include "script/binding/ExternClass.h"

namespace CoreScriptsTest {

inline int liveObjects(Orvanel::ExternClassBase *record) {
    int count = 0;
    for (int i = 0; i < record->get_num_objects(); i++)
        count += record->get_object(i, record->get_instance(i)) != nullptr;
    return count;
}

}  // namespace CoreScriptsTest
