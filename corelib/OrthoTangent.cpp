#include "corelib/OrthoTangent.h"

#include "core/math/MatrixFormulas.h"
#include "geometry/MeshFrame.h"

namespace Orvanel {
namespace OrthoTangent {

namespace {

using Math::quat;
using Math::vec3;
using Math::vec4;
using namespace MatrixFormulas;

// The part of t perpendicular to n and the binormal cross(n, T), each from
// the side the handedness names, so both vectors come out of one cross
// product with n; then the frame's quaternion in its stored form. A NaN
// handedness counts as mirrored.
quat frameOf(const vec3 &t, const vec3 &n, bool rightHanded) {
    vec3 tangent, binormal;
    if (rightHanded) {
        binormal = cross3(n, t);
        tangent = cross3(binormal, n);
    } else {
        tangent = cross3(n, cross3(t, n));
        binormal = cross3(n, tangent);
    }
    return MeshFrame::storedTangent(MeshFrame::frameQuat(normalized(tangent), normalized(binormal), n), !rightHanded);
}

}  // namespace

void run(Variable &result, const vec4 &tangent, const vec3 &normal) {
    const vec3 n = normalized(normal);
    result.setQuat(frameOf(makeVec3(tangent.x, tangent.y, tangent.z), n, tangent.w > 0.0f));
}

void run(Variable &result, const vec3 &tangent, const vec3 &binormal, const vec3 &normal) {
    const vec3 n = normalized(normal);
    result.setQuat(frameOf(tangent, n, dot3(n, cross3(tangent, binormal)) > 0.0f));
}

}  // namespace OrthoTangent
}  // namespace Orvanel
