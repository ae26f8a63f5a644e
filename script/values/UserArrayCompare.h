#pragma once
// Comparisons of array elements. A user-class operand may run a script
// operator, and the script may resize or refill the array: such operands are
// compared as copies, so no element reference is held while script code runs.
#include "script/values/Variable.h"

namespace Orvanel {

inline bool runsScript(const Variable &value) { return value.getType() == Variable::USER_CLASS; }

inline int arrayEqual(const Variable &left, const Variable &right) {
    if (!runsScript(left) && !runsScript(right)) return left == right;
    Variable a(left), b(right);
    return a == b;
}

inline int arrayNotEqual(const Variable &left, const Variable &right) {
    if (!runsScript(left) && !runsScript(right)) return left != right;
    Variable a(left), b(right);
    return a != b;
}

inline int arrayLess(const Variable &left, const Variable &right) {
    if (!runsScript(left) && !runsScript(right)) return left < right;
    Variable a(left), b(right);
    return a < b;
}

}  // namespace Orvanel
