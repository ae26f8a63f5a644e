#pragma once
// Tangent frames of mesh vertices: face normals, the frame-to-quaternion
// rule and the handedness carried in the sign of a tangent quaternion's w.
// The normal, tangent, transform and picking operations of Mesh share them,
// and so do the file readers and the script bindings that build frames.
//
// A tangent quaternion q turns x into the tangent T, y into the binormal
// B = cross(N, T) and z into the normal N. w is made non-negative and raised
// to at least 0.001, then the whole quaternion is negated for a mirrored
// texture mapping, so the sign of w survives even for a half turn.
#include "core/math/Math.h"

namespace Orvanel::MeshFrame {

using Math::quat;
using Math::vec3;
using Math::vec4;

// The smallest |w| a stored tangent keeps.
constexpr float MIN_TANGENT_W = 0.001f;

// normalise(cross(p1 - p0, p2 - p0)); a degenerate triangle gives (0, 0, 0)
// times 1e9, still zero.
vec3 faceNormal(const vec3 &p0, const vec3 &p1, const vec3 &p2);
// Equal within 1e-6 on x, y and z.
bool sameNormal(const vec3 &a, const vec3 &b);
// The quaternion of the rotation with the columns x, y, z (trace first, then
// the largest diagonal element).
quat frameQuat(const vec3 &x, const vec3 &y, const vec3 &z);
// The stored form: w made non-negative and at least 0.001, then the whole
// quaternion negated when mirrored.
quat storedTangent(quat q, bool mirrored);
// r x q with the handedness of q kept: rotating a whole frame never flips it.
quat rotateTangent(const quat &r, const quat &q);
// The z axis of the rotation of q: the normal of a tangent frame.
vec3 tangentNormal(const quat &q);
// A tangent perpendicular to a unit face normal n when the texture gives
// none: (0, -n.z, n.y) when |n.z| > 0.7, else (-n.y, n.x, 0), normalised.
vec3 defaultTangent(const vec3 &n);
// The stored tangent of a vertex with the normal n (used as it is) from the
// sum of its triangles' tangents (xyz) and handedness votes (w). A sum too
// short to give a direction, or a tie of votes, falls back to an axis.
quat vertexTangent(const vec3 &n, const vec4 &sum);

}  // namespace Orvanel::MeshFrame
