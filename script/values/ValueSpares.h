#pragma once
// Emptied element buffers kept for the next vector of the same thread. An
// object with a member array of handles or texts (a plan's order, a node's
// children) fills it from empty each time it is made and dropped: the
// buffer grows through a dozen reallocations to a size the next object of
// the kind grows to again. A kept buffer gives the next empty vector that
// room at once.
#include "core/Vector.h"
#include "script/values/Variable.h"

namespace Orvanel::ValueSpares {

// Ends values' elements, first to last as its destructor would, and keeps
// its buffer for take() where it is of a size worth keeping and room is
// left; values is left empty, without a buffer when kept.
void give(Vector<Variable> &values);
// A kept buffer for values, an empty vector without one; nothing where none
// is kept.
void take(Vector<Variable> &values);

}  // namespace Orvanel::ValueSpares
