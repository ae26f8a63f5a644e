#pragma once
// What a thread is running: the Interpreter, the stacks the script code uses
// and where it stands. Every operating-system thread that runs script code
// has one current record in the process-wide thread map.
#include <cstdint>

#include "core/Vector.h"
#include "script/runtime/Stack.h"

namespace Orvanel {

class Interpreter;

// Current-object save stack of user-class calls: one entry per class part
// entered, a 16-bit top (-1 when empty).
struct InstanceStack {
    static constexpr int CAPACITY = 128;
    struct Entry {
        int switched;    // the call switched the current object
        int object;      // previous object index
        int generation;  // previous generation
        int classID;     // previous most-derived class
        // The entry count of the part this entry raised, null where the
        // entry counted on none: an error that drops the entry without
        // its leave lowers it.
        int16_t *count;
    };
    short top = -1;
    Entry entries[CAPACITY];
};

using IntStack = VectorStack<int, 128>;

// A plain record, copied by value. A null record has null pointers,
// address -1, thread -1 and wait 0.
struct ExecutionContext {
    Interpreter *interpreter = nullptr;
    IntStack *intStack = nullptr;
    InstanceStack *instanceStack = nullptr;
    VariableStack *stack = nullptr;
    Vector<int> *waits = nullptr;
    int address = -1;  // code address being run
    int thread = -1;   // script thread being run
    int wait = 0;      // 1 after the running code executed wait
    // Values that a run-time call pushed for the running native function,
    // its fixed arguments included; -1 when the compiler matched them. The
    // formatter takes no more than these and drops what it leaves over.
    int numArgs = -1;
};

// The bindings one thread saved while entering one Interpreter, innermost
// last. Entries nest at most CAPACITY deep.
struct ContextSaveStack {
    static constexpr int CAPACITY = 128;
    short top = -1;
    ExecutionContext records[CAPACITY];
};

}  // namespace Orvanel
