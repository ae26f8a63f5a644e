/*
 * Math functions callable from scripts, which take their operands as const Variable references and
 * hand the value back through result. One signature serves scalars and vectors alike, so the
 * operand type is known only at run time, from the Variable itself.
 */
#pragma once
// Scalar math built-ins over scalars and vectors.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

// Inside this namespace these names hide the C library's: a body that wants the C function must
// qualify the call, as in ::sqrt.
void sign(Variable &result, const Variable &);
void round(Variable &result, const Variable &);
void ceil(Variable &result, const Variable &);
void floor(Variable &result, const Variable &);
void frac(Variable &result, const Variable &);
void sqrt(Variable &result, const Variable &);
void rcp(Variable &result, const Variable &);
void rsqrt(Variable &result, const Variable &);
void exp(Variable &result, const Variable &);
void log(Variable &result, const Variable &);
void log10(Variable &result, const Variable &);
void sin(Variable &result, const Variable &);
void cos(Variable &result, const Variable &);
void tan(Variable &result, const Variable &);
void asin(Variable &result, const Variable &);
void acos(Variable &result, const Variable &);
void atan(Variable &result, const Variable &);
void atan2(Variable &result, const Variable &, const Variable &);
void pow(Variable &result, const Variable &, const Variable &);
void abs(Variable &result, const Variable &);
void min(Variable &result, const Variable &, const Variable &);
void max(Variable &result, const Variable &, const Variable &);
// Where result is the slot of the last argument, a write before all three operands are read
// destroys the third.
void clamp(Variable &result, const Variable &, const Variable &, const Variable &);
void saturate(Variable &result, const Variable &);
void compare(Variable &result, const Variable &, const Variable &, const Variable &);

}  // namespace Builtin
}  // namespace Orvanel
