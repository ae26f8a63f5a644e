#pragma once
// Interpolation built-ins.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

void lerp(Variable &result, const Variable &, const Variable &, const Variable &);
void inverseLerp(Variable &result, const Variable &, const Variable &, const Variable &);
void smoothstep_1(Variable &result, const Variable &);
void smoothstep_3(Variable &result, const Variable &, const Variable &, const Variable &);
void smootherstep_1(Variable &result, const Variable &);
void smootherstep_3(Variable &result, const Variable &, const Variable &, const Variable &);
void gradient4(Variable &result, const Variable &, const Variable &);

}  // namespace Builtin
}  // namespace Orvanel
