#pragma once
// Value forms shared by the legacy binary mesh readers (mesh, smesh, sanim):
// little-endian numbers, fixed 128-byte names, quantised normals and counts
// checked against the bytes the file still holds.
#include "core/File.h"
#include "core/String.h"
#include "core/Vector.h"
#include "core/math/Math.h"

namespace Orvanel {

class MeshFileLegacyInput {
public:
    explicit MeshFileLegacyInput(File &file) : file(file) {}

    // Reads an int32 count. A count that is negative, or whose elements of
    // at least leastSize bytes each cannot fit in what is left of the file,
    // answers false: a tiny file must not make the reader allocate gigabytes.
    bool count(int &n, int64_t leastSize);
    // An int32 triangle count T, then 3 x T indices, uint16 each when narrow,
    // else int32; false when they cannot fit.
    bool indices(Vector<int> &indices, bool narrow);
    // An int32 count, then that many vec2; false when they cannot fit.
    bool texcoords(Vector<Math::vec2> &texcoords);
    // The text ends at the first NUL, and at byte 127 at the latest.
    String name128();
    float f32() { return file.readFloat(); }
    int i32() { return file.readInt(); }
    int u16() { return file.readUShort(); }
    int u8() { return file.readUChar(); }
    Math::vec2 vec2();
    Math::vec3 vec3();
    // c × (1/65535) × 2 − 1 per component, then normalised.
    Math::vec3 nvec();
    float unorm() { return static_cast<float>(u16()) * (1.0f / 65535.0f); }
    float snorm() { return unorm() * 2.0f - 1.0f; }

    File &file;
};

}  // namespace Orvanel
