// Writing OBJ text: the base shape (target 0) of every surface that has
// positions, one group per surface, numbered on from the surfaces before.
#include <cinttypes>

#include "core/File.h"
#include "core/Log.h"
#include "geometry/files/MeshFileOBJ.h"

namespace Orvanel {

namespace {

// Which numbers a face corner carries next to its position: none, a normal, a texture coordinate,
// or both. faceForm picks one form for the whole surface and writeFaces follows it.
enum class FaceForm { Plain, Normal, Texcoord, Full };

// The Z axis of a tangent frame is the vertex normal.
Math::vec3 tangentNormal(const Math::quat &q) {
    Math::vec3 n;
    // This is the third column of the quaternion's rotation matrix, which takes q to be of unit
    // length. The identity (0, 0, 0, 1) gives (0, 0, 1).
    n.x = 2.0f * (q.x * q.z + q.w * q.y);
    n.y = 2.0f * (q.y * q.z - q.w * q.x);
    n.z = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return n;
}

// tindices that are neither empty nor one per corner cannot name a normal
// or texture coordinate per corner: such a surface writes plain faces.
FaceForm faceForm(const Mesh::Surface &surface, const Mesh::Target &target) {
    const bool hasNormals = target.tangents.size() || target.normals.size();
    const bool hasTexcoords = surface.texcoords_0.size() != 0;
    if (!surface.tindices.size() || surface.tindices.size() != surface.cindices.size()) return FaceForm::Plain;
    if (hasNormals && hasTexcoords) return FaceForm::Full;
    if (hasNormals) return FaceForm::Normal;
    if (hasTexcoords) return FaceForm::Texcoord;
    return FaceForm::Plain;
}

// The file number of the current surface's first vertex, normal and texture coordinate. OBJ counts
// from 1 through the whole file: after a surface with 4 vertices the vertex base is 5, and local
// index 0 is written as 5.
struct Bases {
    int64_t vertex = 1, normal = 1, texcoord = 1;
};

// Numbers are written in 64 bits: a base plus an index never wraps.
void writeFaces(File &file, const Mesh::Surface &surface, FaceForm form, const Bases &b) {
    const Vector<int> &ci = surface.cindices;
    const Vector<int> &ti = surface.tindices;
    // Indices left over after the last full triple are not written.
    for (int i = 0; i + 2 < ci.size(); i += 3) {
        int64_t c[3], t[3];
        for (int k = 0; k < 3; k++) {
            c[k] = ci[i + k] + b.vertex;
            // A plain surface may have no tindices or a different number of them, so they are read
            // only for the other forms, where faceForm has found one per corner.
            t[k] = form == FaceForm::Plain ? 0 : ti[i + k];
        }
        switch (form) {
        // One tindex names both the texture coordinate and the normal, but each adds its own base,
        // because the two lists can differ in length from surface to surface.
        case FaceForm::Full:
            file.printf("f %" PRId64 "/%" PRId64 "/%" PRId64 " %" PRId64 "/%" PRId64 "/%" PRId64 " %" PRId64 "/%" PRId64
                        "/%" PRId64 "\n",
                        c[0], t[0] + b.texcoord, t[0] + b.normal, c[1], t[1] + b.texcoord, t[1] + b.normal, c[2],
                        t[2] + b.texcoord, t[2] + b.normal);
            break;
        case FaceForm::Normal:
            file.printf("f %" PRId64 "//%" PRId64 " %" PRId64 "//%" PRId64 " %" PRId64 "//%" PRId64 "\n", c[0],
                        t[0] + b.normal, c[1], t[1] + b.normal, c[2], t[2] + b.normal);
            break;
        case FaceForm::Texcoord:
            file.printf("f %" PRId64 "/%" PRId64 " %" PRId64 "/%" PRId64 " %" PRId64 "/%" PRId64 "\n", c[0],
                        t[0] + b.texcoord, c[1], t[1] + b.texcoord, c[2], t[2] + b.texcoord);
            break;
        case FaceForm::Plain:
            file.printf("f %" PRId64 " %" PRId64 " %" PRId64 "\n", c[0], c[1], c[2]);
            break;
        }
    }
}

}  // namespace

int MeshFileOBJ::save(const Mesh &mesh, const char *name) {
    File file;
    if (!file.openForSave(name)) {
        Log::error("MeshFileOBJ::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    file.printf("# Orvanel OBJ export\n");
    Bases bases;
    for (const Mesh::Surface &surface : mesh.surfaces) {
        // A skipped surface writes no elements, so the bases stay as they are.
        if (!surface.targets.size() || !surface.targets[0].vertices.size()) continue;
        const Mesh::Target &target = surface.targets[0];
        file.printf("g %s\n", surface.name.get());
        for (const Math::vec3 &v : target.vertices) file.printf("v %f %f %f\n", v.x, v.y, v.z);
        // Tangents take precedence and normals are written only without them; the step of
        // bases.normal below must make the same choice.
        if (target.tangents.size()) {
            for (const Math::quat &q : target.tangents) {
                const Math::vec3 n = tangentNormal(q);
                file.printf("vn %f %f %f\n", n.x, n.y, n.z);
            }
        } else {
            for (const Math::vec3 &n : target.normals) file.printf("vn %f %f %f\n", n.x, n.y, n.z);
        }
        // Undoes the turn of v that build() makes on reading.
        for (const Math::vec2 &t : surface.texcoords_0) file.printf("vt %f %f\n", t.x, 1.0f - t.y);
        writeFaces(file, surface, faceForm(surface, target), bases);
        // The bases move on only after the faces are written, by exactly the number of v, vn and
        // vt lines this surface put out. Any change to what is written above must be matched here,
        // or the faces of later surfaces point at the wrong elements.
        bases.vertex += target.vertices.size();
        bases.normal += target.tangents.size() ? target.tangents.size() : target.normals.size();
        bases.texcoord += surface.texcoords_0.size();
    }
    if (!file.commit()) {
        Log::error("MeshFileOBJ::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

}  // namespace Orvanel
