#pragma once
// Vector math built-ins.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

void length(Variable &result, const Variable &);
void length2(Variable &result, const Variable &);
void normalize(Variable &result, const Variable &);
void normalize3(Variable &result, const Variable &);
void dot(Variable &result, const Variable &, const Variable &);
void dot3(Variable &result, const Variable &, const Variable &);
void cross(Variable &result, const Variable &, const Variable &);
void reflect_2(Variable &result, const Variable &, const Variable &);

}  // namespace Builtin
}  // namespace Orvanel
