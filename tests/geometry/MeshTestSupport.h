#pragma once
// Shared by the mesh tests: value builders, a whole-record comparison and a
// capture of what a call prints.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geometry/Mesh.h"
#include "tests/core/HeapFailures.h"
#include "tests/geometry/MathValues.h"

namespace MeshTest {

using Orvanel::Mesh;
using Orvanel::Vector;
using Orvanel::Math::quat;
using Orvanel::Math::vec2;
using Orvanel::Math::vec3;
using Orvanel::Math::vec4;

inline vec3 v3(float x, float y, float z) {
    return vec3{{{x, y, z, 0.0f}}};
}

using OrvanelTest::v2;

inline quat q4(float x, float y, float z, float w) {
    return quat{{{x, y, z, w}}};
}

// The position of corner i (an index into the corner indices) of surface s.
inline vec3 cornerPosition(const Mesh &mesh, int s, int i, int target = 0) {
    return mesh.surfaces[s].targets[target].vertices[mesh.surfaces[s].cindices[i]];
}

// The x axis of a tangent quaternion's rotation.
inline vec3 tangentAxis(const quat &q) {
    return v3(1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.w * q.z), 2 * (q.x * q.z - q.w * q.y));
}

// What the call printed on the error output.
inline std::string captureLog(const std::function<void()> &call) {
    testing::internal::CaptureStderr();
    call();
    return OrvanelTest::withoutSanitizerLines(testing::internal::GetCapturedStderr());
}

template <class T>
std::vector<T> items(const Vector<T> &vector) {
    return std::vector<T>(vector.begin(), vector.end());
}

inline std::vector<int> ints(const Vector<int> &vector) {
    return items(vector);
}

// Values compared byte for byte: the padding float of a vec3 included, since
// every writer here leaves it 0.
template <class T>
bool sameBytes(const Vector<T> &a, const Vector<T> &b) {
    return a.size() == b.size() && (a.size() == 0 || memcmp(a.get(), b.get(), sizeof(T) * a.size()) == 0);
}

inline bool sameBytes(const void *a, const void *b, size_t size) {
    return memcmp(a, b, size) == 0;
}

inline std::string text(const Orvanel::String &string) {
    return std::string(string.get(), string.size());
}

// Every field of every record, with the path of the first difference.
inline void expectSameMesh(const Mesh &a, const Mesh &b) {
    ASSERT_EQ(a.bones.size(), b.bones.size());
    for (int i = 0; i < a.bones.size(); i++) {
        const Mesh::Bone &x = a.bones[i], &y = b.bones[i];
        EXPECT_EQ(text(x.name), text(y.name)) << "bone " << i;
        EXPECT_EQ(x.parent, y.parent) << "bone " << i;
        EXPECT_TRUE(sameBytes(&x.position, &y.position, sizeof(vec3))) << "bone " << i;
        EXPECT_TRUE(sameBytes(&x.rotation, &y.rotation, sizeof(quat))) << "bone " << i;
        EXPECT_TRUE(sameBytes(&x.scale, &y.scale, sizeof(vec3))) << "bone " << i;
    }
    ASSERT_EQ(a.animations.size(), b.animations.size());
    for (int i = 0; i < a.animations.size(); i++) {
        const Mesh::Animation &x = a.animations[i], &y = b.animations[i];
        EXPECT_EQ(text(x.name), text(y.name)) << "animation " << i;
        EXPECT_TRUE(sameBytes(x.bones, y.bones)) << "animation " << i;
        ASSERT_EQ(x.frames.size(), y.frames.size()) << "animation " << i;
        for (int f = 0; f < x.frames.size(); f++) {
            EXPECT_TRUE(sameBytes(x.frames[f].positions, y.frames[f].positions)) << "animation " << i << " frame " << f;
            EXPECT_TRUE(sameBytes(x.frames[f].rotations, y.frames[f].rotations)) << "animation " << i << " frame " << f;
            EXPECT_TRUE(sameBytes(x.frames[f].scales, y.frames[f].scales)) << "animation " << i << " frame " << f;
        }
    }
    ASSERT_EQ(a.surfaces.size(), b.surfaces.size());
    for (int i = 0; i < a.surfaces.size(); i++) {
        const Mesh::Surface &x = a.surfaces[i], &y = b.surfaces[i];
        SCOPED_TRACE("surface " + std::to_string(i));
        EXPECT_EQ(x.lightmap_uv_channel, y.lightmap_uv_channel);
        EXPECT_EQ(x.lightmap_resolution, y.lightmap_resolution);
        EXPECT_EQ(text(x.name), text(y.name));
        EXPECT_TRUE(sameBytes(&x.bound_box, &y.bound_box, sizeof(x.bound_box)));
        EXPECT_TRUE(sameBytes(&x.bound_sphere, &y.bound_sphere, sizeof(x.bound_sphere)));
        ASSERT_EQ(x.targets.size(), y.targets.size());
        for (int t = 0; t < x.targets.size(); t++) {
            EXPECT_EQ(text(x.targets[t].name), text(y.targets[t].name)) << "target " << t;
            EXPECT_TRUE(sameBytes(x.targets[t].vertices, y.targets[t].vertices)) << "target " << t;
            EXPECT_TRUE(sameBytes(x.targets[t].normals, y.targets[t].normals)) << "target " << t;
            EXPECT_TRUE(sameBytes(x.targets[t].tangents, y.targets[t].tangents)) << "target " << t;
        }
        EXPECT_TRUE(sameBytes(x.weights, y.weights));
        EXPECT_TRUE(sameBytes(x.texcoords_0, y.texcoords_0));
        EXPECT_TRUE(sameBytes(x.texcoords_1, y.texcoords_1));
        EXPECT_TRUE(sameBytes(x.colors, y.colors));
        EXPECT_EQ(ints(x.cindices), ints(y.cindices));
        EXPECT_EQ(ints(x.tindices), ints(y.tindices));
        EXPECT_TRUE(sameBytes(x.intersection_nodes, y.intersection_nodes));
        EXPECT_EQ(ints(x.intersection_triangles), ints(y.intersection_triangles));
    }
    EXPECT_TRUE(sameBytes(&a.bound_box, &b.bound_box, sizeof(a.bound_box)));
    EXPECT_TRUE(sameBytes(&a.bound_sphere, &b.bound_sphere, sizeof(a.bound_sphere)));
}

inline void expectInvalidBounds(const Mesh::BoundBox &box, const Mesh::BoundSphere &sphere) {
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(box.min[i], 1e9f);
        EXPECT_EQ(box.max[i], -1e9f);
        EXPECT_EQ(sphere.center[i], 0.0f);
    }
    EXPECT_EQ(sphere.radius, -1.0f);
}

// A weight naming up to four bones with equal shares.
inline Mesh::Weight weightOf(std::vector<int16_t> bones) {
    Mesh::Weight weight;
    for (size_t i = 0; i < bones.size(); i++) {
        weight.bones[i] = bones[i];
        weight.weights[i] = 1.0f / static_cast<float>(bones.size());
    }
    weight.count = static_cast<int32_t>(bones.size());
    return weight;
}

// A surface of n positions along x (target 0), with as many normals,
// texcoords and weights on bone 0, and the triangles (0, 1, 2), (0, 2, 3) ...
inline int addFan(Mesh &mesh, const char *name, int n, float x0 = 0.0f) {
    int s = mesh.addSurface(name);
    for (int i = 0; i < n; i++) {
        mesh.addVertex(v3(x0 + static_cast<float>(i), static_cast<float>(i % 2), 0.0f), s);
        mesh.addNormal(v3(0, 0, 1), s);
        mesh.addTexCoord0(v2(static_cast<float>(i), 0.5f), s);
        mesh.surfaces[s].weights.append(weightOf({0}));
    }
    for (int i = 1; i + 1 < n; i++) {
        for (int corner : {0, i, i + 1}) mesh.addIndex(corner, s);
    }
    return s;
}

// A unit cube given per corner: 12 triangles, 36 corners, wound
// counter-clockwise from outside, with one normal per face and the face's
// texture square (0, 0) (1, 0) (1, 1) (0, 1) on each quad when asked for.
inline int addCornerCube(Mesh &mesh, const char *name, bool normals = true, bool texcoords = true) {
    // Per face: the normal, then the axes u and v of its square (u x v = normal).
    const float faces[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    int s = mesh.addSurface(name);
    for (const auto &face : faces) {
        for (int corner : {0, 1, 2, 0, 2, 3}) {
            const float u = square[corner][0], v = square[corner][1];
            float p[3];
            for (int i = 0; i < 3; i++) p[i] = 0.5f * face[0][i] + (u - 0.5f) * face[1][i] + (v - 0.5f) * face[2][i];
            mesh.addVertex(v3(p[0], p[1], p[2]), s);
            if (normals) mesh.addNormal(v3(face[0][0], face[0][1], face[0][2]), s);
            if (texcoords) mesh.addTexCoord0(v2(u, v), s);
        }
    }
    return s;
}

// The corner cube welded, with tangent frames; tangent 0 is replaced by a
// mirrored half turn, the frame whose stored w is raised.
inline int addFramedCube(Mesh &mesh) {
    int s = addCornerCube(mesh, "framed");
    EXPECT_EQ(mesh.createIndices(s), 1);
    EXPECT_EQ(mesh.createTangents(s, -1), 1);
    mesh.surfaces[s].targets[0].tangents[0] = q4(0, 0, 1, -0.001f);
    return s;
}

}  // namespace MeshTest
