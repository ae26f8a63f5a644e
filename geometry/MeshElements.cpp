// Reading and writing single elements of a surface. Scripts pass element
// numbers straight through, so each one is checked against the array it
// names; after a bad one a getter answers zero values and a setter stores
// nothing.
#include "core/Log.h"
#include "geometry/Mesh.h"

namespace Orvanel {

namespace {

using Math::ivec4;
using Math::quat;
using Math::vec2;
using Math::vec3;
using Math::vec4;

// The float nearest 1/255.
constexpr float BYTE_TO_UNIT = 0.003921569f;

// Element num of the array, or null after the member's "bad index" message.
template <class V>
auto element(const char *member, V &array, int num) -> decltype(array.get()) {
    // Both ends are tested before the pointer is formed, so num equal to size() is refused too.
    // The result points into the array's own storage, which is what lets the setters write through
    // it.
    if (num >= 0 && num < array.size()) return array.get() + num;
    Log::error("Mesh::%s(): bad index\n", member);
    return nullptr;
}

// The surface and target numbers are checked before the array is touched. If they are refused the
// result is null at once, and the "bad index" message does not follow. Note the argument order:
// num comes before surface and target.
template <class T>
const T *targetElement(const Mesh &mesh, const char *member, Vector<T> Mesh::Target::*array, int num, int surface, int target) {
    if (!mesh.checkTarget(member, surface, target)) return nullptr;
    return element(member, mesh.surfaces[surface].targets[target].*array, num);
}

template <class T>
const T *surfaceElement(const Mesh &mesh, const char *member, Vector<T> Mesh::Surface::*array, int num, int surface) {
    if (!mesh.checkSurface(member, surface)) return nullptr;
    return element(member, mesh.surfaces[surface].*array, num);
}

// The setters reach the same elements; the mesh is their own.
template <class T>
T *writable(const T *element) {
    // The lookups take a const Mesh so that getters and setters share them. Dropping const is
    // defined here because the callers are non-const members; do not use it from a const getter.
    // Null stays null, so callers test the result before storing.
    return const_cast<T *>(element);
}

// T is deduced from both arguments, so the fallback must have exactly the element's type: a plain
// 0 works for the int lists, while vectors need their own zero value. The result is a copy and
// does not refer to the mesh.
template <class T>
T valueOr(const T *element, const T &zero) {
    return element ? *element : zero;
}

// Spelled out because a default quat is the identity, which would look like a real rotation after
// a failed lookup.
const quat ZERO_QUAT = {{{0.0f, 0.0f, 0.0f, 0.0f}}};

}  // namespace

// A refused number answers 0, which is also a valid index, so the result alone does not tell a
// caller that the lookup failed.
int Mesh::getCIndex(int num, int surface) const {
    return valueOr(surfaceElement(*this, "getCIndex", &Surface::cindices, num, surface), 0);
}

int Mesh::getTIndex(int num, int surface) const {
    return valueOr(surfaceElement(*this, "getTIndex", &Surface::tindices, num, surface), 0);
}

// A tindices list too short for num is as inconsistent as a differing entry.
int Mesh::getIndex(int num, int surface) const {
    // cindices leads: it bounds num and supplies the answer even when the lists disagree. With 7
    // in cindices and 9 in tindices the message is printed and 7 is returned.
    const int *index = surfaceElement(*this, "getIndex", &Surface::cindices, num, surface);
    if (!index) return 0;
    const Vector<int> &tindices = surfaces[surface].tindices;
    // The length test must stay first, since it keeps the comparison from reading past the end of
    // a shorter tindices.
    if (num >= tindices.size() || tindices[num] != *index) Log::error("Mesh::getIndex(): bad indices\n");
    return *index;
}

Mesh::vec3 Mesh::getNormal(int num, int surface, int target) const {
    return valueOr(targetElement(*this, "getNormal", &Target::normals, num, surface, target), vec3());
}

Mesh::quat Mesh::getTangent(int num, int surface, int target) const {
    return valueOr(targetElement(*this, "getTangent", &Target::tangents, num, surface, target), ZERO_QUAT);
}

Mesh::vec2 Mesh::getTexCoord0(int num, int surface) const {
    return valueOr(surfaceElement(*this, "getTexCoord0", &Surface::texcoords_0, num, surface), vec2());
}

Mesh::vec2 Mesh::getTexCoord1(int num, int surface) const {
    return valueOr(surfaceElement(*this, "getTexCoord1", &Surface::texcoords_1, num, surface), vec2());
}

Mesh::vec4 Mesh::getColor(int num, int surface) const {
    vec4 color;
    // Storing a colour and reading it back can lower it a little, because toColorByte cuts the
    // fraction: 0.5 becomes 127.5, is stored as 127 and reads back as about 0.498.
    if (const Color *stored = surfaceElement(*this, "getColor", &Surface::colors, num, surface)) {
        color.x = stored->r * BYTE_TO_UNIT;
        color.y = stored->g * BYTE_TO_UNIT;
        color.z = stored->b * BYTE_TO_UNIT;
        color.w = stored->a * BYTE_TO_UNIT;
    }
    return color;
}

Mesh::ivec4 Mesh::getWeightBones(int num, int surface) const {
    ivec4 bones;
    if (const Weight *weight = surfaceElement(*this, "getWeightBones", &Surface::weights, num, surface)) {
        // All four entries are copied whatever the count says, so a caller has to combine this
        // with getWeightCount to know which ones are in use.
        for (int i = 0; i < MESH_NUM_WEIGHTS; i++) bones[i] = weight->bones[i];
    }
    return bones;
}

Mesh::vec4 Mesh::getWeightWeights(int num, int surface) const {
    vec4 weights;
    if (const Weight *weight = surfaceElement(*this, "getWeightWeights", &Surface::weights, num, surface)) {
        for (int i = 0; i < MESH_NUM_WEIGHTS; i++) weights[i] = weight->weights[i];
    }
    return weights;
}

int Mesh::getWeightCount(int num, int surface) const {
    // Unlike the other getters, a bad num answers 0 here without the "bad index" message; only the
    // surface number goes through a reporting check.
    if (!checkSurface("getWeightCount", surface)) return 0;
    const Vector<Weight> &weights = surfaces[surface].weights;
    return num >= 0 && num < weights.size() ? weights[num].count : 0;
}

void Mesh::setCIndex(int num, int index, int surface) {
    if (int *entry = writable(surfaceElement(*this, "setCIndex", &Surface::cindices, num, surface))) *entry = index;
}

void Mesh::setTIndex(int num, int index, int surface) {
    if (int *entry = writable(surfaceElement(*this, "setTIndex", &Surface::tindices, num, surface))) *entry = index;
}

// num is checked against cindices; tindices takes the value where it reaches.
void Mesh::setIndex(int num, int index, int surface) {
    int *entry = writable(surfaceElement(*this, "setIndex", &Surface::cindices, num, surface));
    if (!entry) return;
    *entry = index;
    Vector<int> &tindices = surfaces[surface].tindices;
    // A shorter tindices is skipped silently, whereas getIndex reports it. With 6 cindices and 3
    // tindices, setting entry 4 changes cindices alone.
    if (num < tindices.size()) tindices[num] = index;
}

// Only the stored position changes. Bounds, normals and tangents keep their old values until the
// caller recomputes them.
void Mesh::setVertex(int num, const vec3 &vertex, int surface, int target) {
    if (vec3 *entry = writable(targetElement(*this, "setVertex", &Target::vertices, num, surface, target))) *entry = vertex;
}

void Mesh::setNormal(int num, const vec3 &normal, int surface, int target) {
    if (vec3 *entry = writable(targetElement(*this, "setNormal", &Target::normals, num, surface, target))) *entry = normal;
}

// The quaternion is stored as given, without being normalised.
void Mesh::setTangent(int num, const quat &tangent, int surface, int target) {
    if (quat *entry = writable(targetElement(*this, "setTangent", &Target::tangents, num, surface, target))) *entry = tangent;
}

void Mesh::setTexCoord0(int num, const vec2 &texcoord, int surface) {
    if (vec2 *entry = writable(surfaceElement(*this, "setTexCoord0", &Surface::texcoords_0, num, surface))) *entry = texcoord;
}

void Mesh::setTexCoord1(int num, const vec2 &texcoord, int surface) {
    if (vec2 *entry = writable(surfaceElement(*this, "setTexCoord1", &Surface::texcoords_1, num, surface))) *entry = texcoord;
}

// Channels outside 0 to 1 are clamped by toColorByte: 1.5 is stored as 255, while -0.2 and NaN are
// stored as 0.
void Mesh::setColor(int num, const vec4 &color, int surface) {
    Color *entry = writable(surfaceElement(*this, "setColor", &Surface::colors, num, surface));
    if (!entry) return;
    entry->r = toColorByte(color.x);
    entry->g = toColorByte(color.y);
    entry->b = toColorByte(color.z);
    entry->a = toColorByte(color.w);
}

void Mesh::setWeightBones(int num, const ivec4 &bones, int surface) {
    Weight *weight = writable(surfaceElement(*this, "setWeightBones", &Surface::weights, num, surface));
    if (!weight) return;
    // Bone numbers are cut to 16 bits, so 70000 would be kept as 4464. All four entries are
    // overwritten and the count is left alone.
    for (int i = 0; i < MESH_NUM_WEIGHTS; i++) weight->bones[i] = static_cast<int16_t>(bones[i]);
}

void Mesh::setWeightWeights(int num, const vec4 &weights, int surface) {
    Weight *weight = writable(surfaceElement(*this, "setWeightWeights", &Surface::weights, num, surface));
    if (!weight) return;
    // The weights are not rescaled to sum to 1, and the count is not adjusted to match them.
    for (int i = 0; i < MESH_NUM_WEIGHTS; i++) weight->weights[i] = weights[i];
}

// The count is stored as given; whatever walks the entries takes at most four.
void Mesh::setWeightCount(int num, int count, int surface) {
    if (!checkSurface("setWeightCount", surface)) return;
    Vector<Weight> &weights = surfaces[surface].weights;
    // A bad num is ignored without a message, matching getWeightCount.
    if (num >= 0 && num < weights.size()) weights[num].count = count;
}

}  // namespace Orvanel
