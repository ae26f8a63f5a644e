// Tangent frames from the texture mapping, and the two whole-frame edits:
// flipTangent (handedness) and flipYZ (a quarter turn about x, turning a
// z-up mesh into a y-up one).
#include <cmath>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/Mesh.h"
#include "geometry/MeshEachSurface.h"
#include "geometry/MeshFrame.h"
#include "geometry/MeshNormalLists.h"
#include "geometry/MeshTargetRun.h"

namespace Orvanel {

namespace {

using namespace MatrixFormulas;
using Math::quat;
using Math::vec2;
using Math::vec3;
using Math::vec4;

// A target without normals gets smooth ones first, one per TVertex. The
// lists are gathered per CVertex, so TVertex i takes the list of the CVertex
// it stands for; where both numberings coincide that is CVertex i.
void addSmoothNormals(Mesh &mesh, int surface, int target) {
    const Mesh::Surface &record = mesh.surfaces[surface];
    const Vector<vec3> &positions = record.targets[target].vertices;
    MeshNormalLists lists;
    lists.gather(positions.size(), positions, record.cindices);
    Vector<int> map;
    mesh.getTVertexToCVertex(map, surface);
    Vector<vec3> normals(map.size());
    for (int i = 0; i < map.size(); i++) normals[i] = lists.normal(map[i]);
    mesh.surfaces[surface].targets[target].normals = normals;
}

// The tangent and handedness one triangle votes for, from how its texture
// coordinates run over its positions. A mapping without area (det within
// 1e-6) or without any change falls back to the default frame of the face.
vec4 triangleTangent(const vec3 p[3], const vec2 c[3]) {
    const vec3 n = MeshFrame::faceNormal(p[0], p[1], p[2]);
    const vec3 e1 = difference(p[1], p[0]), e2 = difference(p[2], p[0]);
    const float du1 = c[1].x - c[0].x, dv1 = c[1].y - c[0].y, du2 = c[2].x - c[0].x, dv2 = c[2].y - c[0].y;
    vec3 t = MeshFrame::defaultTangent(n);
    vec3 b = cross3(n, t);
    const bool flat = du1 == 0.0f && dv1 == 0.0f && du2 == 0.0f && dv2 == 0.0f;
    const float det = du1 * dv2 - du2 * dv1;
    if (!flat && std::fabs(det) > 1e-6f) {
        t = makeVec3((e1.x * dv2 - e2.x * dv1) / det, (e1.y * dv2 - e2.y * dv1) / det, (e1.z * dv2 - e2.z * dv1) / det);
        b = makeVec3((e2.x * du1 - e1.x * du2) / det, (e2.y * du1 - e1.y * du2) / det, (e2.z * du1 - e1.z * du2) / det);
    }
    t = normalized(t);
    b = normalized(b);
    const float h = dot3(n, cross3(t, b)) > 0.0f ? 1.0f : -1.0f;
    const vec3 along = normalized(cross3(cross3(n, t), n));
    return vec4{{{along.x, along.y, along.z, h}}};
}

int createTargetTangents(Mesh &mesh, int surface, int target) {
    Mesh::Surface &record = mesh.surfaces[surface];
    if (!checkTargetIndices("createTangents", record, target)) return 0;
    if (record.targets[target].normals.size() == 0) addSmoothNormals(mesh, surface, target);
    Mesh::Target &shape = record.targets[target];
    const Vector<int> &ci = record.cindices;
    const Vector<int> &ti = record.tindices;
    Vector<vec4> sums(shape.normals.size());
    const bool mapped = record.texcoords_0.size() != 0;
    for (int i = 0; i + 2 < ci.size(); i += 3) {
        const vec3 p[3] = {shape.vertices[ci[i]], shape.vertices[ci[i + 1]], shape.vertices[ci[i + 2]]};
        vec4 vote;
        if (mapped) {
            const vec2 c[3] = {record.texcoords_0[ti[i]], record.texcoords_0[ti[i + 1]], record.texcoords_0[ti[i + 2]]};
            vote = triangleTangent(p, c);
        } else {
            const vec3 t = MeshFrame::defaultTangent(MeshFrame::faceNormal(p[0], p[1], p[2]));
            vote = vec4{{{t.x, t.y, t.z, 1.0f}}};
        }
        for (int k = 0; k < 3; k++) {
            vec4 &sum = sums[ti[i + k]];
            for (int a = 0; a < 4; a++) sum[a] += vote[a];
        }
    }
    shape.tangents.resize(shape.normals.size());
    for (int i = 0; i < shape.normals.size(); i++) shape.tangents[i] = MeshFrame::vertexTangent(shape.normals[i], sums[i]);
    return 1;
}

const quat QUARTER_TURN_X = {{{0.70710677f, 0.0f, 0.0f, 0.70710677f}}};

vec3 flippedYZ(const vec3 &v) { return makeVec3(v.x, -v.z, v.y); }

int flipSurfaceYZ(Mesh::Surface &record) {
    if (!checkSurfaceNotEmpty("flipYZ", record)) return 0;
    for (Mesh::Target &target : record.targets) {
        for (vec3 &p : target.vertices) p = flippedYZ(p);
        for (vec3 &n : target.normals) n = flippedYZ(n);
        for (quat &q : target.tangents) q = MeshFrame::rotateTangent(QUARTER_TURN_X, q);
    }
    return 1;
}

// Root bones carry the whole skeleton, so turning them (and their animated
// entries) turns every bone; a stray parent number makes a root here too. Animation entries naming no bone, and frame
// vectors shorter than the bone list, are left alone.
void flipRootBonesYZ(Mesh &mesh) {
    auto isRoot = [&](int bone) { return bone >= 0 && bone < mesh.bones.size() && mesh.isRootBone(bone); };
    for (int b = 0; b < mesh.bones.size(); b++) {
        if (!mesh.isRootBone(b)) continue;
        Mesh::Bone &bone = mesh.bones[b];
        bone.position = flippedYZ(bone.position);
        bone.rotation = quatProduct(QUARTER_TURN_X, bone.rotation);
    }
    for (Mesh::Animation &animation : mesh.animations) {
        for (Mesh::AnimationFrame &frame : animation.frames) {
            for (int k = 0; k < animation.bones.size(); k++) {
                if (!isRoot(animation.bones[k])) continue;
                if (k < frame.positions.size()) frame.positions[k] = flippedYZ(frame.positions[k]);
                if (k < frame.rotations.size()) frame.rotations[k] = quatProduct(QUARTER_TURN_X, frame.rotations[k]);
            }
        }
    }
}

}  // namespace

int Mesh::createTangents(int surface, int target) {
    return eachSurface(*this, "createTangents", surface, [&](int s) {
        return eachTarget("createTangents", surfaces[s], target, [&](int t) { return createTargetTangents(*this, s, t); });
    });
}

int Mesh::flipTangent(int surface) {
    return eachSurface(*this, "flipTangent", surface, [&](int s) {
        Surface &record = surfaces[s];
        if (!checkSurfaceNotEmpty("flipTangent", record)) return 0;
        for (Target &target : record.targets) {
            for (quat &q : target.tangents) q.x = -q.x, q.y = -q.y, q.z = -q.z, q.w = -q.w;
        }
        return 1;
    });
}

int Mesh::flipYZ(int surface) {
    if (!checkSurface("flipYZ", surface, true)) return 0;
    if (surface == -1) flipRootBonesYZ(*this);
    return eachSurface(*this, "flipYZ", surface, [&](int s) { return flipSurfaceYZ(surfaces[s]); });
}

}  // namespace Orvanel
