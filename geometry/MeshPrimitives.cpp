// The flat-faced primitives: the box, the plane grid and the two regular
// solids. The solids are handed over as plain corner lists (three corners a
// triangle) and welded; the plane indexes its grid itself.
#include <cmath>

#include "core/math/MatrixFormulas.h"
#include "geometry/Mesh.h"
#include "geometry/MeshPrimitiveBuilder.h"

namespace Orvanel {

namespace {

using MatrixFormulas::makeVec3;
using Math::vec2;
using Math::vec3;

// Adds four flat-faced shapes to a mesh, each as a new surface whose number is returned. The box
// and the two solids walk constant tables and emit a separate vertex for every triangle corner
// through solidCorner, then finishCorners builds the indices. The plane computes its grid from the
// requested size, shares vertices between cells and writes its own triangles. It is also the one
// shape that checks its arguments, returning -1 before a surface has been added.
vec2 makeVec2(float x, float y) { return vec2{{{x, y}}}; }

// Corner k of the unit box: bit 0 of k picks +x, bit 1 +y, bit 2 +z.
vec3 boxCorner(int k) {
    // Corner 5 has bits 0 and 2 set, which gives (0.5, -0.5, 0.5).
    return makeVec3(k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f);
}

const struct {
    // Listed around the edge of the face, so slots 0 and 2 are diagonal and BOX_SLOT_ORDER can
    // split the face along them. Reordering a row changes both the winding and the texture
    // placement.
    int corners[4];
    float normal[3];
} BOX_FACES[6] = {
    {{3, 1, 5, 7}, {1, 0, 0}},  {{0, 2, 6, 4}, {-1, 0, 0}}, {{2, 3, 7, 6}, {0, 1, 0}},
    {{1, 0, 4, 5}, {0, -1, 0}}, {{6, 7, 5, 4}, {0, 0, 1}},  {{0, 1, 3, 2}, {0, 0, -1}},
};
const float BOX_SLOT_TEXCOORDS[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
// Two triangles per face, by slot.
const int BOX_SLOT_ORDER[6] = {0, 3, 2, 2, 1, 0};
// The face whose texture runs the other way.
constexpr int BOX_TURNED_FACE = 4;

// The squares of the two add up to 1, so the vertices below have unit length and scaling by a
// radius puts them on that sphere.
constexpr float ICO_P = 0.52573126f, ICO_Q = 0.850651f;
const float ICOSAHEDRON_VERTICES[12][3] = {
    {0, ICO_P, -ICO_Q}, {ICO_P, ICO_Q, 0},  {-ICO_P, ICO_Q, 0},   {0, ICO_P, ICO_Q},
    {0, -ICO_P, ICO_Q}, {-ICO_Q, 0, ICO_P}, {0, -ICO_P, -ICO_Q},  {ICO_Q, 0, -ICO_P},
    {ICO_Q, 0, ICO_P},  {-ICO_Q, 0, -ICO_P}, {ICO_P, -ICO_Q, 0}, {-ICO_P, -ICO_Q, 0},
};
// R and S satisfy R² + S² = 1, and 3T² = 1. The values serve twice, as icosahedron face normals
// and as dodecahedron vertices, because the corners of each solid point along the faces of the
// other.
constexpr float SOLID_R = 0.934172f, SOLID_S = 0.356822f, SOLID_T = 0.57735f;
const struct {
    int corners[3];
    float normal[3];
} ICOSAHEDRON_FACES[20] = {
    {{0, 2, 1}, {0, SOLID_R, -SOLID_S}},         {{3, 1, 2}, {0, SOLID_R, SOLID_S}},
    {{3, 5, 4}, {-SOLID_S, 0, SOLID_R}},         {{3, 4, 8}, {SOLID_S, 0, SOLID_R}},
    {{0, 7, 6}, {SOLID_S, 0, -SOLID_R}},         {{0, 6, 9}, {-SOLID_S, 0, -SOLID_R}},
    {{4, 11, 10}, {0, -SOLID_R, SOLID_S}},       {{6, 10, 11}, {0, -SOLID_R, -SOLID_S}},
    {{2, 9, 5}, {-SOLID_R, SOLID_S, 0}},         {{11, 5, 9}, {-SOLID_R, -SOLID_S, 0}},
    {{1, 8, 7}, {SOLID_R, SOLID_S, 0}},          {{10, 7, 8}, {SOLID_R, -SOLID_S, 0}},
    {{3, 2, 5}, {-SOLID_T, SOLID_T, SOLID_T}},   {{3, 8, 1}, {SOLID_T, SOLID_T, SOLID_T}},
    {{0, 9, 2}, {-SOLID_T, SOLID_T, -SOLID_T}},  {{0, 1, 7}, {SOLID_T, SOLID_T, -SOLID_T}},
    {{6, 11, 9}, {-SOLID_T, -SOLID_T, -SOLID_T}}, {{6, 7, 10}, {SOLID_T, -SOLID_T, -SOLID_T}},
    {{4, 5, 11}, {-SOLID_T, -SOLID_T, SOLID_T}}, {{4, 10, 8}, {SOLID_T, -SOLID_T, SOLID_T}},
};
// Indexed by the corner's place in its face, not by vertex number, so each face shows the same
// texture triangle with its first corner at the apex.
const float ICOSAHEDRON_TEXCOORDS[3][2] = {{0.5f, 0.93f}, {0, 0.25f}, {1, 0.25f}};

const float DODECAHEDRON_VERTICES[20][3] = {
    {SOLID_T, SOLID_T, SOLID_T},   {SOLID_T, SOLID_T, -SOLID_T},   {SOLID_T, -SOLID_T, SOLID_T},
    {SOLID_T, -SOLID_T, -SOLID_T}, {-SOLID_T, SOLID_T, SOLID_T},   {-SOLID_T, SOLID_T, -SOLID_T},
    {-SOLID_T, -SOLID_T, SOLID_T}, {-SOLID_T, -SOLID_T, -SOLID_T}, {0, SOLID_R, SOLID_S},
    {0, SOLID_R, -SOLID_S},        {0, -SOLID_R, SOLID_S},         {0, -SOLID_R, -SOLID_S},
    {SOLID_S, 0, SOLID_R},         {SOLID_S, 0, -SOLID_R},         {-SOLID_S, 0, SOLID_R},
    {-SOLID_S, 0, -SOLID_R},       {SOLID_R, SOLID_S, 0},          {SOLID_R, -SOLID_S, 0},
    {-SOLID_R, SOLID_S, 0},        {-SOLID_R, -SOLID_S, 0},
};
constexpr float DODECA_P = 0.525731f, DODECA_Q = 0.850651f;
const struct {
    // The five corners go round the pentagon in order, which the fan relies on: the first row
    // becomes triangles (8, 4, 14), (8, 14, 12) and (8, 12, 0).
    int corners[5];
    float normal[3];
} DODECAHEDRON_FACES[12] = {
    {{8, 4, 14, 12, 0}, {0, DODECA_P, DODECA_Q}},    {{9, 1, 13, 15, 5}, {0, DODECA_P, -DODECA_Q}},
    {{10, 2, 12, 14, 6}, {0, -DODECA_P, DODECA_Q}},  {{11, 7, 15, 13, 3}, {0, -DODECA_P, -DODECA_Q}},
    {{12, 2, 17, 16, 0}, {DODECA_Q, 0, DODECA_P}},   {{13, 1, 16, 17, 3}, {DODECA_Q, 0, -DODECA_P}},
    {{14, 4, 18, 19, 6}, {-DODECA_Q, 0, DODECA_P}},  {{15, 7, 19, 18, 5}, {-DODECA_Q, 0, -DODECA_P}},
    {{16, 1, 9, 8, 0}, {DODECA_P, DODECA_Q, 0}},     {{17, 2, 10, 11, 3}, {DODECA_P, -DODECA_Q, 0}},
    {{18, 4, 8, 9, 5}, {-DODECA_P, DODECA_Q, 0}},    {{19, 7, 11, 10, 6}, {-DODECA_P, -DODECA_Q, 0}},
};
const float DODECAHEDRON_TEXCOORDS[5][2] = {{0.5f, 1}, {0.98f, 0.65f}, {0.79f, 0.1f}, {0.21f, 0.1f}, {0.02f, 0.65f}};
// A fan of three triangles per pentagon.
const int DODECAHEDRON_FAN[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};

vec3 fromTable(const float v[3]) { return makeVec3(v[0], v[1], v[2]); }

// One corner of a corner-list solid: position, face normal and the same
// texture coordinate in both sets.
void solidCorner(MeshPrimitiveBuilder &builder, const vec3 &position, const float normal[3], const vec2 &texcoord) {
    builder.vertex(position, fromTable(normal), texcoord);
    // The builder's vertex call fills only the first set; appending here keeps the second one the
    // same length as the positions.
    builder.surface.texcoords_1.append(texcoord);
}

// The completion of the corner-list shapes: weld, frame, bound.
int finishCorners(Mesh &mesh, int number) {
    // The corner-list shapes have appended vertices but no indices up to this point, so this step
    // has to come first.
    mesh.createIndices(number);
    mesh.createTangents(number, -1);
    mesh.createBounds(number);
    return number;
}

}  // namespace

// The size holds full edge lengths, since the unit corners lie at ±0.5: a size.x of 4 spans -2 to
// 2. Scaling along the axes does not tilt a face, so the table normals are used unscaled.
int Mesh::addBoxSurface(const char *name, const vec3 &size) {
    MeshPrimitiveBuilder builder(*this, name);
    for (int f = 0; f < 6; f++) {
        for (int slot : BOX_SLOT_ORDER) {
            const vec3 corner = boxCorner(BOX_FACES[f].corners[slot]);
            float u = BOX_SLOT_TEXCOORDS[slot][0], v = BOX_SLOT_TEXCOORDS[slot][1];
            // Flipping both coordinates is a half turn, not a mirror: slot 0 moves from (1, 1) to
            // (0, 0).
            if (f == BOX_TURNED_FACE) u = 1.0f - u, v = 1.0f - v;
            solidCorner(builder, makeVec3(corner.x * size.x, corner.y * size.y, corner.z * size.z), BOX_FACES[f].normal,
                        makeVec2(u, v));
        }
    }
    return finishCorners(*this, builder.number);
}

// The radius reaches to the corners; the face centres lie closer in.
int Mesh::addIcosahedronSurface(const char *name, float radius) {
    MeshPrimitiveBuilder builder(*this, name);
    for (const auto &face : ICOSAHEDRON_FACES) {
        for (int k = 0; k < 3; k++) {
            const float *v = ICOSAHEDRON_VERTICES[face.corners[k]];
            solidCorner(builder, makeVec3(v[0] * radius, v[1] * radius, v[2] * radius), face.normal,
                        makeVec2(ICOSAHEDRON_TEXCOORDS[k][0], ICOSAHEDRON_TEXCOORDS[k][1]));
        }
    }
    return finishCorners(*this, builder.number);
}

int Mesh::addDodecahedronSurface(const char *name, float radius) {
    MeshPrimitiveBuilder builder(*this, name);
    for (const auto &face : DODECAHEDRON_FACES) {
        // Slot 0 is emitted three times per face and slots 2 and 3 twice, with identical data each
        // time, which leaves the weld equal corners to merge.
        for (int k : DODECAHEDRON_FAN) {
            const float *v = DODECAHEDRON_VERTICES[face.corners[k]];
            solidCorner(builder, makeVec3(v[0] * radius, v[1] * radius, v[2] * radius), face.normal,
                        makeVec2(DODECAHEDRON_TEXCOORDS[k][0], DODECAHEDRON_TEXCOORDS[k][1]));
        }
    }
    return finishCorners(*this, builder.number);
}

// Limits: the step must be positive and leave finite cell counts; the
// counts are rounded up, at least one cell each way.
int Mesh::addPlaneSurface(const char *name, float width, float height, float step) {
    const float across = width * (1.0f / step), along = height * (1.0f / step);
    // Written as a negated comparison so that a NaN step is refused as well. The finite tests
    // catch a step so small that its reciprocal or the product overflows.
    if (!(step > 0.0f) || !std::isfinite(across) || !std::isfinite(along)) {
        Log::error("Mesh::addPlaneSurface(): bad step %g\n", static_cast<double>(step));
        return -1;
    }
    // The step is an upper bound on the cell size, not the exact size: width 10 with step 3 gives
    // 3.33, hence 4 cells of 2.5. A zero or negative width still gives one cell.
    const double nxd = std::fmax(1.0, std::ceil(static_cast<double>(across)));
    const double nyd = std::fmax(1.0, std::ceil(static_cast<double>(along)));
    // Tested while the counts are still doubles, because converting a value too large for int is
    // undefined; past this check both counts fit.
    if (!MeshPrimitiveBuilder::checkVertices("addPlaneSurface", (nxd + 1.0) * (nyd + 1.0))) return -1;
    const int nx = static_cast<int>(nxd), ny = static_cast<int>(nyd);
    MeshPrimitiveBuilder builder(*this, name);
    const int base = builder.count();
    const float fx = 1.0f / static_cast<float>(nx), fy = 1.0f / static_cast<float>(ny);
    for (int i = 0; i <= ny; i++) {
        for (int k = 0; k <= nx; k++) {
            const float u = fx * static_cast<float>(k), v = fy * static_cast<float>(i);
            // The grid is centred on the origin in the z = 0 plane. Texture v runs against y, so
            // the row with i = 0 gets 1.
            builder.vertex(makeVec3((u - 0.5f) * width, (v - 0.5f) * height, 0.0f), makeVec2(u, 1.0f - v));
        }
    }
    // The cell diagonals alternate in a checkerboard.
    for (int i = 0; i < ny; i++) {
        for (int k = 0; k < nx; k++) {
            // The cell's corners are a and b on row i, with c and d above them on the next row.
            // With nx = 2, cell i = 1, k = 0 has a = base + 3, b = base + 4, c = base + 6 and d =
            // base + 7.
            const int a = base + i * (nx + 1) + k, b = a + 1, c = a + nx + 1, d = c + 1;
            // Even cells are cut from a to d, odd ones from b to c. For positive sizes all four
            // triangles wind counter-clockwise seen from +z, which a change to the corner order
            // must preserve.
            if ((i + k) % 2 == 0) {
                builder.triangle(a, b, d);
                builder.triangle(d, c, a);
            } else {
                builder.triangle(a, b, c);
                builder.triangle(d, c, b);
            }
        }
    }
    // Positions and texture coordinates were appended in pairs, so one numbering fits both. The
    // list is assigned as it stands, so this has to follow the last triangle.
    builder.shareIndices();
    createBounds(builder.number);
    createTangents(builder.number, -1);
    return builder.number;
}

}  // namespace Orvanel
