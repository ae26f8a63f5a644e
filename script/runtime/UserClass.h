#pragma once
// The run-time record of one script class: its base-class links and the
// reference counts of its objects.
#include "core/Vector.h"

namespace Orvanel {

class UserClass {
public:
    // One object's part in one class.
    struct Object;

    // One reference more or less for a live object (and its base parts);
    // a count below 0 throws.
    void retainObject(int index, int generation);
    void releaseObject(int index, int generation);

    int classID = -1;      // symbol id of the class
    int baseClassID = -1;  // primary base class, -1 when none
    Vector<int> baseClassIDs;  // every class this one counts as derived from
};

}  // namespace Orvanel
