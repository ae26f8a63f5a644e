// COLLADA geometry: triangles, polylists and polygons into primitives of
// plain arrays and triangle corners, in the document's own axes and units.
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/MeshFrame.h"
#include "geometry/files/MeshFileDAE.h"

namespace Orvanel {

using namespace MatrixFormulas;

namespace {

enum Role { POSITIONS, NORMALS, TANGENTS, BINORMALS, TEXCOORDS0, TEXCOORDS1, COLORS, NUM_ROLES };

// The corner field each role's index goes to.
int MeshFileDAE::Corner::*const CORNER_FIELDS[NUM_ROLES] = {
    &MeshFileDAE::Corner::position,  &MeshFileDAE::Corner::normal,    &MeshFileDAE::Corner::tangent,
    &MeshFileDAE::Corner::binormal,  &MeshFileDAE::Corner::texcoord0, &MeshFileDAE::Corner::texcoord1,
    &MeshFileDAE::Corner::color,
};

struct Semantic {
    const char *name;
    int role;
};
// Inputs of a "vertices" element; every TEXCOORD goes to the first set.
const Semantic VERTEX_SEMANTICS[] = {
    {"POSITION", POSITIONS}, {"NORMAL", NORMALS},     {"TEXCOORD", TEXCOORDS0},
    {"TEXTANGENT", TANGENTS}, {"TEXBINORMAL", BINORMALS}, {"COLOR", COLORS},
};
// Inputs naming a source directly; TEXCOORD takes the first free set.
const Semantic SOURCE_SEMANTICS[] = {
    {"VERTEX", POSITIONS},    {"NORMAL", NORMALS},        {"TEXCOORD", TEXCOORDS0},
    {"TEXTANGENT", TANGENTS}, {"TEXBINORMAL", BINORMALS}, {"COLOR", COLORS},
};

int roleOf(const Semantic *table, int count, const String &semantic) {
    for (int i = 0; i < count; i++)
        if (strcmp(semantic.get(), table[i].name) == 0) return table[i].role;
    return -1;
}

// Tuples of up to `width` values from offset to the end of the array, at
// most `stride` of them each, missing ones 0. A stride below 1 or a negative
// offset reads nothing.
template <class T>
void fillTuples(const MeshFileDAE::Source &source, int width, Vector<T> &out) {
    if (out.size() || source.stride < 1 || source.offset < 0) return;
    const int take = source.stride < width ? source.stride : width;
    const int64_t size = source.data.size();
    for (int64_t i = source.offset; i < size; i += source.stride) {
        T tuple{};
        for (int k = 0; k < take && i + k < size; k++) tuple.v[k] = source.data[static_cast<int>(i + k)];
        if (width == 3) tuple.v[3] = 0.0f;
        out.append(tuple);
    }
}

int roleSize(const MeshFileDAE::Primitive &p, int role) {
    const int sizes[NUM_ROLES] = {p.positions.size(),  p.normals.size(),    p.tangents.size(), p.binormals.size(),
                                  p.texcoords0.size(), p.texcoords1.size(), p.colors.size()};
    return sizes[role];
}

}  // namespace

void MeshFileDAE::parse_geometries(Xml *library) {
    for (int i = 0; i < library->getNumChildren(); i++) {
        Xml *element = library->getChild(i);
        if (!is_named(element, "geometry")) continue;
        Geometry geometry;
        if (element->isArg("id")) geometry.id = element->getArg("id");
        if (element->isArg("name")) geometry.name = element->getArg("name");
        for (int j = 0; j < element->getNumChildren(); j++) {
            Xml *mesh = element->getChild(j);
            if (!is_named(mesh, "mesh")) continue;
            for (int k = 0; k < mesh->getNumChildren(); k++) {
                Xml *child = mesh->getChild(k);
                if (is_named(child, "polygons") || is_named(child, "polylist") || is_named(child, "triangles")) {
                    Primitive primitive;
                    if (child->isArg("name")) primitive.name = child->getArg("name");
                    if (child->isArg("material")) primitive.material = child->getArg("material");
                    parse_primitive(mesh, child, primitive);
                    if (primitive.corners.size()) geometry.primitives.append(std::move(primitive));
                } else if (is_named(child, "trifans") || is_named(child, "tristrips")) {
                    Log::error("MeshFileDAE::parse_geometries(): \"%s\" primitives are not supported\n", child->getName().get());
                }
            }
        }
        if (geometry.primitives.size()) geometries.append(std::move(geometry));
    }
}

// One input of a primitive, or of the "vertices" element it names.
void MeshFileDAE::read_role(Xml *source, const char *semantic, int offset, Source *roles, bool fromVertices) {
    const String text(semantic);
    int role = fromVertices ? roleOf(VERTEX_SEMANTICS, 6, text) : roleOf(SOURCE_SEMANTICS, 6, text);
    if (role == -1) return;
    if (role == TEXCOORDS0 && !fromVertices && roles[TEXCOORDS0].data.size()) {
        if (roles[TEXCOORDS1].data.size()) return;
        role = TEXCOORDS1;
    }
    parse_source(source, roles[role]);
    roles[role].input_offset = offset;
}

// Each array is filled once, from the records as they are at the first "p"
// that finds it empty: a second copy would only repeat the first.
void MeshFileDAE::fill_arrays(const Source *roles, Primitive &primitive) {
    if (primitive.positions.size()) return;
    fillTuples(roles[POSITIONS], 3, primitive.positions);
    fillTuples(roles[NORMALS], 3, primitive.normals);
    fillTuples(roles[TANGENTS], 3, primitive.tangents);
    fillTuples(roles[BINORMALS], 3, primitive.binormals);
    fillTuples(roles[TEXCOORDS0], 2, primitive.texcoords0);
    fillTuples(roles[TEXCOORDS1], 2, primitive.texcoords1);
    fillTuples(roles[COLORS], 4, primitive.colors);
}

namespace {

// Normals of a primitive that has none: the face normals of its triangles
// summed at each position, each triangle counted once per corner.
void generateNormals(MeshFileDAE::Primitive &primitive) {
    if (primitive.normals.size() || !primitive.positions.size()) return;
    primitive.normals.resize(primitive.positions.size());
    for (Math::vec3 &n : primitive.normals) n = Math::vec3();
    for (int i = 0; i + 2 < primitive.corners.size(); i += 3) {
        MeshFileDAE::Corner *c = &primitive.corners[i];
        // Corners of a "p" read before the positions arrived have none.
        if (c[0].position == -1 || c[1].position == -1 || c[2].position == -1) continue;
        for (int k = 0; k < 3; k++) c[k].normal = c[k].position;
        const Math::vec3 n = MeshFrame::faceNormal(primitive.positions[c[0].position], primitive.positions[c[1].position],
                                                   primitive.positions[c[2].position]);
        for (int k = 0; k < 3; k++) {
            Math::vec3 &sum = primitive.normals[c[k].position];
            for (int axis = 0; axis < 3; axis++) sum.v[axis] += n.v[axis];
        }
    }
    for (Math::vec3 &n : primitive.normals) n = normalized(n);
}

}  // namespace

// Reads the indices of one "p", builds its corners and appends its
// triangles. A triangle with an index outside its role's array is dropped.
void MeshFileDAE::add_triangles(Xml *element, Xml *p, int tupleSize, const Source *roles, Primitive &primitive,
                                const Vector<int> *vcounts) {
    const int64_t count = element->getIntArg("count");
    if (count < 1) return;
    fill_arrays(roles, primitive);
    Vector<int> indices;
    Vector<int> polygons;  // vertex count of each polygon
    if (is_named(element, "polygons")) {
        Vector<String> parts;
        split_names(p->getData(), parts);
        indices.resize(parts.size());
        for (int i = 0; i < parts.size(); i++) indices[i] = String::atoi(parts[i].get());
        polygons.append(parts.size() / tupleSize);
    } else if (is_named(element, "polylist")) {
        if (!vcounts) return;
        int64_t sum = 0;
        for (int v : *vcounts) {
            if (v < 0) return;
            sum += v;
        }
        if (!read_numbers(p, count_product(sum, tupleSize), indices)) return;
        polygons = *vcounts;
    } else {
        if (!read_numbers(p, count_product(count * 3, tupleSize), indices)) return;
    }
    const int numCorners = indices.size() / tupleSize;
    Vector<Corner> corners(numCorners);
    Vector<uint8_t> valid(numCorners);
    for (int c = 0; c < numCorners; c++) {
        Corner corner;
        bool ok = true;
        for (int role = 0; role < NUM_ROLES; role++) {
            const int at = roles[role].input_offset;
            const int size = roleSize(primitive, role);
            if (!roles[role].data.size() || !size || at < 0 || at >= tupleSize) continue;
            const int index = indices[c * tupleSize + at];
            if (index < 0 || index >= size) ok = false;
            corner.*CORNER_FIELDS[role] = index;
        }
        corners[c] = corner;
        valid[c] = ok;
    }
    auto triangle = [&](int a, int b, int c) {
        if (a >= numCorners || b >= numCorners || c >= numCorners || !valid[a] || !valid[b] || !valid[c]) return;
        primitive.corners.append(corners[a]);
        primitive.corners.append(corners[b]);
        primitive.corners.append(corners[c]);
    };
    if (!polygons.size()) {
        for (int c = 0; c + 2 < numCorners; c += 3) triangle(c, c + 1, c + 2);
        return;
    }
    int64_t first = 0;
    for (int v : polygons) {
        for (int k = 2; k < v; k++) triangle(static_cast<int>(first), static_cast<int>(first + k - 1), static_cast<int>(first + k));
        first += v;
        if (first >= numCorners) break;
    }
}

void MeshFileDAE::parse_primitive(Xml *mesh, Xml *element, Primitive &primitive) {
    Source roles[NUM_ROLES];
    int tupleSize = 1;
    // The vertex counts of a polylist belong to the element, not to one "p":
    // they are looked up and read once.
    bool vcountsRead = false;
    bool vcountsFound = false;
    Vector<int> vcounts;
    for (int i = 0; i < element->getNumChildren(); i++) {
        Xml *child = element->getChild(i);
        if (is_named(child, "input")) {
            const int offset = child->getIntArg("offset", 0);
            if (offset >= tupleSize && offset < INT_MAX) tupleSize = offset + 1;
            Xml *found = get_node_id(mesh, child->getArg("source").get());
            if (!found) continue;
            if (is_named(found, "vertices")) {
                for (int k = 0; k < found->getNumChildren(); k++) {
                    Xml *input = found->getChild(k);
                    if (!is_named(input, "input")) continue;
                    Xml *source = get_node_id(mesh, input->getArg("source").get());
                    if (source) read_role(source, input->getArg("semantic").get(), offset, roles, true);
                }
            } else if (is_named(found, "source")) {
                read_role(found, child->getArg("semantic").get(), offset, roles, false);
            }
        } else if (is_named(child, "p")) {
            if (is_named(element, "polylist") && !vcountsRead) {
                vcountsRead = true;
                Xml *vcount = element->find("vcount");
                if (vcount) vcountsFound = read_numbers(vcount, element->getIntArg("count"), vcounts);
                else Log::error("MeshFileDAE::parse_primitive(): can't find vcount node\n");
            }
            if (is_named(element, "polylist") && !vcountsFound) continue;
            add_triangles(element, child, tupleSize, roles, primitive, &vcounts);
        }
    }
    generateNormals(primitive);
}

}  // namespace Orvanel
