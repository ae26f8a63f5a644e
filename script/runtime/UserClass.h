#pragma once
// The run-time record of one script class: its base-class links and the
// reference counts of its objects.
#include "core/FixedPool.h"
#include "core/Map.h"
#include "core/Vector.h"

namespace Orvanel {

class Interpreter;
struct ExecutionContext;

class UserClass : public FixedPool<UserClass, 128> {
public:
    // An empty record bound to the calling thread's Interpreter, without a
    // base class; a class declaration appends it to the user class table.
    UserClass();

    // One object's part in one class.
    struct Object;

    // One reference more or less for a live object (and its base parts);
    // a count below 0 throws.
    void retainObject(int index, int generation);
    void releaseObject(int index, int generation);

    // Runs the script destructors of the object's class and base classes and
    // frees it; nothing for index -1 or a stale generation.
    void runDestructor(int index, int generation, ExecutionContext *context);
    // Makes the object the current instance for the code that runs next,
    // and undoes that from the context's instance stack.
    void set_object(int index, int generation, ExecutionContext *context);
    void get_object(int index, int generation, ExecutionContext *context);

    Interpreter *interpreter = nullptr;
    int classID = -1;      // symbol id of the class
    int baseClassID = -1;  // primary base class, -1 when none
    Vector<int> baseClassIDs;  // every class this one counts as derived from
    // Function id of a base-class method -> id of the method overriding it here.
    Map<int, int> overrides;
    // Code address of each operator function by operator number ("operator*"
    // 0 .. "get" 14, then "save", "restore" and the destructor 19), -1 when
    // the class has none.
    static constexpr int NUM_OPERATORS = 20;
    int operators[NUM_OPERATORS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace Orvanel
