#pragma once
// Type constructors and conversions: int, long, float, double, the vector
// types from one value or from components, and string with and without a
// precision or radix. Each writes its result value last, after it has read
// every argument: the result may be the slot of its last argument.
#include "script/values/Variable.h"

namespace Orvanel {
namespace Builtin {

void intOf(Variable &result, const Variable &value);
void longOf(Variable &result, const Variable &value);
void floatOf(Variable &result, const Variable &value);
void doubleOf(Variable &result, const Variable &value);

// From one value: scalars fill every component, shorter vectors complete
// with 0 and then 1, texts are parsed.
void vec2Of(Variable &result, const Variable &value);
void vec3Of(Variable &result, const Variable &value);
void vec4Of(Variable &result, const Variable &value);
void dvec2Of(Variable &result, const Variable &value);
void dvec3Of(Variable &result, const Variable &value);
void dvec4Of(Variable &result, const Variable &value);
void ivec2Of(Variable &result, const Variable &value);
void ivec3Of(Variable &result, const Variable &value);
void ivec4Of(Variable &result, const Variable &value);

// From components.
void vec2(Variable &result, float x, float y);
void vec3(Variable &result, float x, float y, float z);
void vec4(Variable &result, float x, float y, float z, float w);
void dvec2(Variable &result, double x, double y);
void dvec3(Variable &result, double x, double y, double z);
void dvec4(Variable &result, double x, double y, double z, double w);
void ivec2(Variable &result, int x, int y);
void ivec3(Variable &result, int x, int y, int z);
void ivec4(Variable &result, int x, int y, int z, int w);
// A vec3 or dvec3 and a fourth component.
void vec4Extend(Variable &result, const Variable &value, float w);
void dvec4Extend(Variable &result, const Variable &value, double w);

// The value as text; with n, numbers at precision n and integers in radix n.
void stringOf(Variable &result, const Variable &value);
void stringWith(Variable &result, const Variable &value, int n);

}  // namespace Builtin
}  // namespace Orvanel
