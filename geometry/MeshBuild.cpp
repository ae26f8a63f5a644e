// Building a mesh element by element: surfaces, targets, per-vertex data,
// indices, bones and animations. Nothing here normalises a value or updates
// bounds, normals, tangents or intersection trees; callers run those steps.
#include <cstring>

#include "core/Log.h"
#include "geometry/Mesh.h"

namespace Orvanel {

int Mesh::addSurface(const char *name) {
    appendSurface(name).targets.append(Target());
    return surfaces.size() - 1;
}

// A negative count is reported and taken as 0; the surface is still added.
// The index entries are zeroed: callers set each one, and none is left undefined.
int Mesh::addEmptySurface(const char *name, int num_vertex, int num_indices) {
    for (int count : {num_vertex, num_indices}) {
        if (count < 0) Log::error("Mesh::addEmptySurface(): bad number %d\n", count);
    }
    if (num_vertex < 0) num_vertex = 0;
    if (num_indices < 0) num_indices = 0;
    int number = addSurface(name);
    Surface &surface = surfaces[number];
    surface.targets[0].vertices.resize(num_vertex);
    for (Vector<int> *indices : {&surface.cindices, &surface.tindices}) {
        indices->resize(num_indices);
        if (num_indices) memset(indices->get(), 0, sizeof(int) * static_cast<size_t>(num_indices));
    }
    return number;
}

// The new target is a zero shape over target 0's counts: zero positions,
// zero normals and zero tangents (not the identity).
int Mesh::addSurfaceTarget(int surface, const char *name) {
    if (!checkSurface("addSurfaceTarget", surface)) return -1;
    Vector<Target> &targets = surfaces[surface].targets;
    int vertices = 0, normals = 0, tangents = 0;
    if (targets.size() != 0) {
        vertices = targets[0].vertices.size();
        normals = targets[0].normals.size();
        tangents = targets[0].tangents.size();
    }
    targets.append(Target());
    Target &target = targets[targets.size() - 1];
    target.name = name;
    target.vertices.resize(vertices);
    target.normals.resize(normals);
    target.tangents.resize(tangents);
    for (quat &tangent : target.tangents) tangent = quat{{{0.0f, 0.0f, 0.0f, 0.0f}}};
    return targets.size() - 1;
}

void Mesh::addVertex(const vec3 &vertex, int surface, int target) {
    if (checkTarget("addVertex", surface, target)) surfaces[surface].targets[target].vertices.append(vertex);
}

void Mesh::addNormal(const vec3 &normal, int surface, int target) {
    if (checkTarget("addNormal", surface, target)) surfaces[surface].targets[target].normals.append(normal);
}

void Mesh::addTangent(const quat &tangent, int surface, int target) {
    if (checkTarget("addTangent", surface, target)) surfaces[surface].targets[target].tangents.append(tangent);
}

void Mesh::addTexCoord0(const vec2 &texcoord, int surface) {
    if (checkSurface("addTexCoord0", surface)) surfaces[surface].texcoords_0.append(texcoord);
}

void Mesh::addTexCoord1(const vec2 &texcoord, int surface) {
    if (checkSurface("addTexCoord1", surface)) surfaces[surface].texcoords_1.append(texcoord);
}

// Compared before converting, so no out-of-range float reaches the integer conversion.
uint8_t Mesh::toColorByte(float value) {
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

void Mesh::addColor(const vec4 &color, int surface) {
    if (!checkSurface("addColor", surface)) return;
    Color stored;
    stored.r = toColorByte(color.x);
    stored.g = toColorByte(color.y);
    stored.b = toColorByte(color.z);
    stored.a = toColorByte(color.w);
    surfaces[surface].colors.append(stored);
}

void Mesh::addIndex(int index, int surface) {
    if (!checkSurface("addIndex", surface)) return;
    surfaces[surface].cindices.append(index);
    surfaces[surface].tindices.append(index);
}

void Mesh::addCIndex(int index, int surface) {
    if (checkSurface("addCIndex", surface)) surfaces[surface].cindices.append(index);
}

void Mesh::addTIndex(int index, int surface) {
    if (checkSurface("addTIndex", surface)) surfaces[surface].tindices.append(index);
}

// The parent is stored as given, cut to 16 bits: a reader may name a parent
// that it adds later, so it is not checked against the bones.
int Mesh::addBone(const char *name, int parent) {
    bones.append(Bone());
    Bone &bone = bones[bones.size() - 1];
    bone.name = name;
    bone.parent = static_cast<int16_t>(parent);
    return bones.size() - 1;
}

int Mesh::addAnimation(const char *name) {
    animations.append(Animation());
    animations[animations.size() - 1].name = name;
    return animations.size() - 1;
}

}  // namespace Orvanel
