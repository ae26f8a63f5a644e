#pragma once
// Matrix and quaternion operations.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

void bezier(Variable &result, const Math::vec4 &, const Variable &, float);
void orthonormalize(Variable &result, const Variable &);
void rotation(Variable &result, const Variable &);
void transpose(Variable &result, const Math::mat4 &);
void transpose3(Variable &result, const Math::mat4 &);
void inverse(Variable &result, const Variable &);
void conjugate(Variable &result, const Variable &);
void inverse4(Variable &result, const Math::mat4 &);
void getAngle_2(Variable &result, const Variable &, const Variable &);
void getAngle_3(Variable &result, const Variable &, const Variable &, const Variable &);
void rotateTowards(Variable &result, const Variable &, const Variable &, float);

}  // namespace Builtin
}  // namespace Orvanel
