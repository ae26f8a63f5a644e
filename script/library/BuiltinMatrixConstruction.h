#pragma once
// Matrix and quaternion constructors.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

void mat4_1(Variable &result, const Variable &);
void mat4_2(Variable &result, const Variable &, const Variable &);
void mat4_3(Variable &result, float, float, float);
void mat4_4(Variable &result, const Variable &, const Variable &, const Variable &, const Variable &);
void dmat4_1(Variable &result, const Variable &);
void dmat4_2(Variable &result, const Variable &, const Variable &);
void dmat4_3(Variable &result, double, double, double);
void dmat4_4(Variable &result, const Variable &, const Variable &, const Variable &, const Variable &);
void quat_1(Variable &result, const Variable &);
void quat_2(Variable &result, const Variable &, float);
void quat_3(Variable &result, const Variable &, const Variable &, const Variable &);
void quat_4(Variable &result, float, float, float, float);

}  // namespace Builtin
}  // namespace Orvanel
