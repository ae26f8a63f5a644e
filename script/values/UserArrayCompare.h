#pragma once
// Comparisons of array elements. A user-class operand may run a script
// operator, and the script may resize or refill the array. The operator call
// copies its operands onto the script stack before any script code runs and
// reads them no more afterwards, so the element references given here are
// never held while a script runs: no copies of our own are needed (each would
// count and release an object, a cache miss on an object the sort of a large
// array has not touched lately).
#include "script/values/Variable.h"

namespace Orvanel {

inline bool runsScript(const Variable &value) { return value.getType() == Variable::USER_CLASS; }

inline int arrayEqual(const Variable &left, const Variable &right) { return left == right; }

inline int arrayNotEqual(const Variable &left, const Variable &right) { return left != right; }

inline int arrayLess(const Variable &left, const Variable &right) { return left < right; }

}  // namespace Orvanel
