/*
 * Declares the script calls that build matrices and quaternions. Where the first input is a
 * Variable, its type picks a float or a double matrix; the others work in float only.
 */
#pragma once
// Transform builders.
// Signatures as the registration table adapts them: a value-returning
// built-in writes its result after reading every argument.
#include "core/String.h"
#include "core/math/Math.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

namespace Builtin {

void translate_1(Variable &result, const Variable &);
void translate_3(Variable &result, const Variable &, const Variable &, const Variable &);
void rotate_2(Variable &result, const Math::vec3 &, float);
void rotate_4(Variable &result, float, float, float, float);
void rotateX(Variable &result, float);
void rotateY(Variable &result, float);
void rotateZ(Variable &result, float);
void scale_1(Variable &result, const Math::vec3 &);
void scale_3(Variable &result, float, float, float);
void reflect_1(Variable &result, const Variable &);
void setTo(Variable &result, const Variable &, const Variable &, const Math::vec3 &, int);
// Undoes setTo for the same arguments, unless up is parallel to the direction. For eye (0,0,5),
// target at the origin and axis 5, local Z becomes (0,0,1) and the Z translation is -5.
void lookAt(Variable &result, const Variable &, const Variable &, const Math::vec3 &, int);
void rotationFromDir_1(Variable &result, const Math::vec3 &);
void rotationFromDir_2(Variable &result, const Math::vec3 &, const Math::vec3 &);
void cubeTransform(Variable &result, int);

}  // namespace Builtin
}  // namespace Orvanel
