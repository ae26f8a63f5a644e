#pragma once
// Reading and storing the arguments of the math built-ins: vectors read
// through the getters without touching the argument, component arrays of
// each vector family, results stored by component count, and the
// unknown-type messages.
#include "script/values/Variable.h"

namespace Orvanel::Builtin::MathArguments {

// The value as the vector type, by the getter's rules (its message when it
// cannot be converted); the argument itself is left as it is.
Math::vec2 vec2Of(const Variable &value);
Math::vec3 vec3Of(const Variable &value);
Math::vec4 vec4Of(const Variable &value);
Math::dvec2 dvec2Of(const Variable &value);
Math::ivec2 ivec2Of(const Variable &value);

// "<name>(): unknown type of argument (%s)\n" and its two-argument form.
[[noreturn]] void unknownType(const char *name, const Variable &value);
[[noreturn]] void unknownTypes(const char *name, const Variable &a, const Variable &b);

// Components of a vector type (2 to 4), 0 for any other type.
int componentCount(Variable::Type type);
bool isFloatVector(Variable::Type type);
bool isDoubleVector(Variable::Type type);
bool isIntVector(Variable::Type type);

// The components of a vector of the family, the rest of the four 0.
void floatComponents(const Variable &value, float out[4]);
void doubleComponents(const Variable &value, double out[4]);
void intComponents(const Variable &value, int out[4]);

// Stores count (2 to 4) components as the vector type of the family.
void storeFloats(Variable &result, int count, const float c[4]);
void storeDoubles(Variable &result, int count, const double c[4]);
void storeInts(Variable &result, int count, const int c[4]);

// A further argument read as a vector of count components of the first
// argument's family, through that family's getter.
void floatPartner(const Variable &value, int count, float out[4]);
void doublePartner(const Variable &value, int count, double out[4]);
void intPartner(const Variable &value, int count, int out[4]);

}  // namespace Orvanel::Builtin::MathArguments
