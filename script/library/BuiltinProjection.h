#pragma once
// Projection matrices.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

void ortho(Variable &result, float, float, float, float, float, float);
void frustum(Variable &result, float, float, float, float, float, float);
void perspective(Variable &result, float, float, float, float);
void obliqueProjection(Variable &result, const Math::mat4 &, const Math::vec4 &);
void symmetryProjection(Variable &result, const Math::mat4 &);

}  // namespace Builtin
}  // namespace Orvanel
