#pragma once
// Random numbers and integer helpers.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

void srand(int);
void rand_0(Variable &result);
void rand_2(Variable &result, const Variable &, const Variable &);
void npot(Variable &result, int);
void udiv(Variable &result, int, int);

}  // namespace Builtin
}  // namespace Orvanel
