// The two orders of the weld. Floats within 1e-6 of each other count as
// equal, so the orders are not transitive, and the tangent test never
// answers "before": neither is a strict weak order, which is why the weld
// sorts with quickSort and compares each record only with its recent
// neighbours.
#include <algorithm>

#include "geometry/Mesh.h"

namespace Orvanel {

namespace {

// +1 when a exceeds b by more than 1e-6, 0 within it, -1 below it and for a
// NaN difference.
int compareFloat(float a, float b) {
    const float d = a - b;
    if (d > 1e-6f) return 1;
    if (d >= -1e-6f) return 0;
    return -1;
}

template <class V>
int compareFloats(const V &a, const V &b, int count) {
    for (int i = 0; i < count; i++) {
        if (int order = compareFloat(a[i], b[i])) return order;
    }
    return 0;
}

int compareInt(int a, int b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// The count first, then bone and weight of each used entry. The count comes
// from files and scripts as it is: only the four entries are ever read.
int compareWeight(const Mesh::Weight &a, const Mesh::Weight &b) {
    if (int order = compareInt(a.count, b.count)) return order;
    const int used = std::clamp(a.count, 0, static_cast<int>(Mesh::MESH_NUM_WEIGHTS));
    for (int i = 0; i < used; i++) {
        if (int order = compareInt(a.bones[i], b.bones[i])) return order;
        if (int order = compareFloat(a.weights[i], b.weights[i])) return order;
    }
    return 0;
}

// Tangent axes less than 90 degrees apart with the same handedness are the
// same tangent; anything else differs, and is never "before".
int compareTangent(const Mesh::vec4 &a, const Mesh::vec4 &b) {
    if (a.x * b.x + a.y * b.y + a.z * b.z < 1e-6f || a.w * b.w < 1e-6f) return 1;
    return 0;
}

int compareColor(const Mesh::Color &a, const Mesh::Color &b) {
    const uint8_t x[] = {a.r, a.g, a.b, a.a};
    const uint8_t y[] = {b.r, b.g, b.b, b.a};
    for (int i = 0; i < 4; i++) {
        if (int order = compareInt(x[i], y[i])) return order;
    }
    return 0;
}

}  // namespace

int Mesh::compareCVertex(const CornerVertex &a, const CornerVertex &b) {
    if (int order = compareFloats(a.position, b.position, 3)) return order;
    if (int order = compareWeight(a.weight, b.weight)) return order;
    for (int k = 0; k < a.num_targets; k++) {
        if (int order = compareFloats(a.targets[k].position, b.targets[k].position, 3)) return order;
    }
    return 0;
}

int Mesh::compareTVertex(const CornerVertex &a, const CornerVertex &b) {
    if (int order = compareFloats(a.position, b.position, 3)) return order;
    if (int order = compareFloats(a.normal, b.normal, 3)) return order;
    if (int order = compareFloats(a.texcoord_0, b.texcoord_0, 2)) return order;
    if (int order = compareFloats(a.texcoord_1, b.texcoord_1, 2)) return order;
    if (int order = compareColor(a.color, b.color)) return order;
    if (int order = compareWeight(a.weight, b.weight)) return order;
    if (int order = compareTangent(a.tangent_direction, b.tangent_direction)) return order;
    for (int k = 0; k < a.num_targets; k++) {
        const CornerTarget &x = a.targets[k], &y = b.targets[k];
        if (int order = compareFloats(x.position, y.position, 3)) return order;
        if (int order = compareFloats(x.normal, y.normal, 3)) return order;
        if (int order = compareTangent(x.tangent_direction, y.tangent_direction)) return order;
    }
    return 0;
}

}  // namespace Orvanel
