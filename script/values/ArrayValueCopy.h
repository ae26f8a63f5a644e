#pragma once
// The copies into and out of an array's storage, and the release of a value
// it drops, with the array's own Interpreter: a handle copy whose counts
// only move (the commonest copy a loop over objects or a row of handles
// makes) runs inline from the machine's class table, with no lookup of the
// running thread's Interpreter; every other copy takes Variable::set.
#include <utility>

#include "core/Vector.h"
#include "script/values/HandleCounts.h"
#include "script/values/MapSpares.h"
#include "script/values/Variable.h"

namespace Orvanel::ArrayValueCopy {

// An array made without an Interpreter (a bare one in native code) has no
// class table to count through: its copies take the whole way.
[[gnu::always_inline]] inline void copy(Interpreter *interpreter, Variable &target, const Variable &source) {
    if (!interpreter || !HandleCounts::copyOnto(target, source, interpreter)) target.set(source);
}

// The append of a value to a vector's values: a handle whose copy only moves
// counts is copied straight into a new element where the buffer has room
// (nothing moves, so the value may be one of the vector's own elements),
// else into a value of its own first and moved in, as the vector's append
// allows. Any other value is appended as before, without that value of its
// own, whose destruction is a call. An empty vector without a buffer takes
// a kept one first (see MapSpares).
[[gnu::always_inline]] inline void append(Interpreter *interpreter, Vector<Variable> &values, const Variable &value) {
    if (!values.getCapacity()) MapSpares::takeBuffer(values);
    if (interpreter && value.type == Variable::USER_CLASS) {
        if (Variable *added = values.appendInRoom()) {
            if (HandleCounts::copyOnto(*added, value, interpreter)) return;
            // A copy that takes the whole way: the plain element goes again.
            values.resize(values.size() - 1);
        }
        Variable element;
        if (HandleCounts::copyOnto(element, value, interpreter)) {
            values.append(std::move(element));
            return;
        }
    }
    values.append(value);
}

// A value about to be destroyed gives up its handle here where that only
// lowers a count, the object keeping other references, so that no
// destructor could run: the value is left an int, whose destruction looks
// nothing up. Any other value is left as it is, for its destruction to
// release at the moment it would have.
[[gnu::always_inline]] inline void releaseShared(Interpreter *interpreter, Variable &value) {
    if (interpreter && value.type == Variable::USER_CLASS && HandleCounts::dropShared(interpreter, value.payload.handle))
        value.type = Variable::INT;
}

}  // namespace Orvanel::ArrayValueCopy
