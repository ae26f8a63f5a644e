/*
 * Declares tests that answer 1 or 0 about a value, and casts that reinterpret bits in opposite
 * pairs: as_int with as_float, as_long with as_double, as_short with as_half. A cast given any
 * other type throws instead of converting.
 */
#pragma once
// Type tests and bit casts.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

// Precision is lost in the half format, so as_half restores only what a half can hold: 1.0 becomes
// 15360 and comes back as 1.0.
void as_short(Variable &result, const Variable &);
// Gives the bits, not the rounded value: 1.0 becomes 1065353216.
void as_int(Variable &result, const Variable &);
void as_long(Variable &result, const Variable &);
void as_half(Variable &result, const Variable &);
void as_float(Variable &result, const Variable &);
void as_double(Variable &result, const Variable &);
void is_null(Variable &result, const Variable &);
void is_int(Variable &result, const Variable &);
void is_long(Variable &result, const Variable &);
void is_float(Variable &result, const Variable &);
void is_double(Variable &result, const Variable &);
void is_vec2(Variable &result, const Variable &);
void is_vec3(Variable &result, const Variable &);
void is_vec4(Variable &result, const Variable &);
void is_dvec2(Variable &result, const Variable &);
void is_dvec3(Variable &result, const Variable &);
void is_dvec4(Variable &result, const Variable &);
void is_ivec2(Variable &result, const Variable &);
void is_ivec3(Variable &result, const Variable &);
void is_ivec4(Variable &result, const Variable &);
void is_mat4(Variable &result, const Variable &);
void is_dmat4(Variable &result, const Variable &);
void is_quat(Variable &result, const Variable &);
void is_string(Variable &result, const Variable &);
// Only the type tag is compared, so a value whose object is gone still answers 1 here, and 1 from
// is_null too.
void is_user_class(Variable &result, const Variable &);
void is_extern_class(Variable &result, const Variable &);

}  // namespace Builtin
}  // namespace Orvanel
