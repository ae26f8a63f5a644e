/*
 * Decodes the basic values of the legacy mesh formats from a borrowed File. Each call reads on
 * from the file's current position, so callers must ask for values in the order they are stored.
 * The array readers pass through count before they resize anything.
 */
#include "geometry/files/MeshFileLegacyInput.h"

#include "core/math/MatrixFormulas.h"

namespace Orvanel {

bool MeshFileLegacyInput::count(int &n, int64_t leastSize) {
    n = file.readInt();
    if (n < 0) return false;
    const int64_t left = file.getSize() - file.tell();
    // Multiplied in 64 bits: 600 million elements of 8 bytes would overflow an int.
    return static_cast<int64_t>(n) * leastSize <= (left < 0 ? 0 : left);
}

bool MeshFileLegacyInput::indices(Vector<int> &indices, bool narrow) {
    int triangles;
    if (!count(triangles, 3 * (narrow ? 2 : 4))) return false;
    indices.resize(3 * triangles);
    for (int i = 0; i < indices.size(); i++) indices[i] = narrow ? u16() : i32();
    return true;
}

bool MeshFileLegacyInput::texcoords(Vector<Math::vec2> &texcoords) {
    int n;
    if (!count(n, 8)) return false;
    texcoords.resize(n);
    for (int i = 0; i < n; i++) texcoords[i] = vec2();
    return true;
}

String MeshFileLegacyInput::name128() {
    char bytes[128];
    const size_t got = file.read(bytes, 1, sizeof(bytes));
    for (size_t i = got; i < sizeof(bytes); i++) bytes[i] = 0;
    bytes[127] = 0;
    String name;
    name = bytes;
    return name;
}

Math::vec2 MeshFileLegacyInput::vec2() {
    Math::vec2 v;
    v.x = f32();
    v.y = f32();
    return v;
}

Math::vec3 MeshFileLegacyInput::vec3() {
    const float x = f32(), y = f32();
    // The first two reads stand in their own declaration because the evaluation order of function
    // arguments is unspecified; nvec does the same.
    return MatrixFormulas::makeVec3(x, y, f32());
}

Math::vec3 MeshFileLegacyInput::nvec() {
    const float x = snorm(), y = snorm();
    return MatrixFormulas::normalized(MatrixFormulas::makeVec3(x, y, snorm()));
}

}  // namespace Orvanel
