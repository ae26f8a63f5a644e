#pragma once
// The two global orthoTangent functions: the stored tangent quaternion of a
// vertex frame given loosely, the tangent need not be perpendicular to the
// normal and neither need be of unit length. The handedness comes from the
// tangent's w, or from the side of the binormal.
#include "core/math/Math.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace OrthoTangent {

void run(Variable &result, const Math::vec4 &tangent, const Math::vec3 &normal);
void run(Variable &result, const Math::vec3 &tangent, const Math::vec3 &binormal, const Math::vec3 &normal);

}  // namespace OrthoTangent
}  // namespace Orvanel
