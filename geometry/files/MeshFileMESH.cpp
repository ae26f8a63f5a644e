// Reading the legacy mesh versions. The whole file goes into the reader's
// own records first; the mesh is filled only once everything was read.
#include "geometry/files/MeshFileMESH.h"

#include "core/Log.h"
#include "geometry/files/MeshFileLegacyInput.h"

namespace Orvanel {

namespace {

constexpr int MAGIC_MI01 = 0x3130696D;
constexpr int MAGIC_MI04 = 0x3430696D;
constexpr int MAGIC_MI08 = 0x3830696D;
// Bytes of one mesh or surface bounds record, read and dropped.
constexpr int BOUNDS_SIZE = 40;

// Reads 40 / 4 = 10 floats only to move the file position past the record.
void skipBounds(MeshFileLegacyInput &in) {
    for (int i = 0; i < BOUNDS_SIZE / 4; i++) in.f32();
}

}  // namespace

bool MeshFileMESH::load_mi01(MeshFileLegacyInput &in, bool second_texcoords) {
    int count;
    // The smallest surface is its 128-byte name plus two int32 counts, vertices and triangles,
    // with nothing behind them.
    if (!in.count(count, 128 + 8)) return false;
    surfaces.resize(count);
    for (int s = 0; s < count; s++) {
        Surface &surface = surfaces[s];
        surface.name = in.name128();
        int vertices;
        // Position 12, normal 12 and one texture coordinate 8 bytes make 32; the second coordinate
        // makes 40.
        if (!in.count(vertices, second_texcoords ? 40 : 32)) return false;
        surface.vertices.resize(vertices);
        surface.normals.resize(vertices);
        surface.texcoords_0.resize(vertices);
        if (second_texcoords) surface.texcoords_1.resize(vertices);
        for (int i = 0; i < vertices; i++) {
            surface.vertices[i] = in.vec3();
            surface.normals[i] = in.vec3();
            surface.texcoords_0[i] = in.vec2();
            if (second_texcoords) surface.texcoords_1[i] = in.vec2();
        }
        // This layout stores its indices as int32 whatever the vertex count.
        if (!in.indices(surface.indices, false)) return false;
    }
    return true;
}

bool MeshFileMESH::load_mi08(MeshFileLegacyInput &in) {
    skipBounds(in);
    int count;
    // Each surface takes at least a name (5 bytes), its bounds and a body
    // of four counts.
    if (!in.count(count, 5 + BOUNDS_SIZE + 16)) return false;
    surfaces.resize(count);
    for (int s = 0; s < count; s++) {
        // Read from the file directly, which is safe to mix with in because both advance the same
        // File. The names and bounds of all surfaces come before the first body, hence the two
        // loops.
        surfaces[s].name = file.readString().get();
        skipBounds(in);
    }
    for (int s = 0; s < count; s++) {
        Surface &surface = surfaces[s];
        int vertices;
        // Three floats take 12 bytes and the three quantised normal components 6, so 18 per
        // vertex.
        if (!in.count(vertices, 18)) return false;
        surface.vertices.resize(vertices);
        surface.normals.resize(vertices);
        for (int i = 0; i < vertices; i++) {
            surface.vertices[i] = in.vec3();
            surface.normals[i] = in.nvec();
        }
        // The sets are read in file order, and each has its own count, which may be zero and isn't
        // compared with the vertex count.
        if (!in.texcoords(surface.texcoords_0) || !in.texcoords(surface.texcoords_1)) return false;
        // The index width isn't stored but follows from the vertex count: with 65535 vertices or
        // fewer, or exactly 65536 excluded, the wrong choice would misread everything after it.
        if (!in.indices(surface.indices, vertices < 65536)) return false;
    }
    return true;
}

int MeshFileMESH::load(Mesh &mesh, const char *name) {
    if (!file.open(name, "rb")) {
        Log::error("MeshFileMESH::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    // Wraps the member file, so it must not be read from after the close below.
    MeshFileLegacyInput in(file);
    const int magic = in.i32();
    bool read;
    if (magic == MAGIC_MI01 || magic == MAGIC_MI04) {
        read = load_mi01(in, magic == MAGIC_MI04);
    } else if (magic == MAGIC_MI08) {
        read = load_mi08(in);
    } else {
        Log::error("MeshFileMESH::load(): unknown magic 0x%04x in \"%s\" file\n", magic, name);
        file.close();
        return 0;
    }
    file.close();
    if (!read) {
        Log::error("MeshFileMESH::load(): bad data in \"%s\" file\n", name);
        return 0;
    }
    for (int s = 0; s < surfaces.size(); s++) {
        Surface &record = surfaces[s];
        // Surfaces without vertices are dropped, so the mesh can end up with fewer surfaces than
        // the file and index can differ from s.
        if (record.vertices.size() == 0) continue;
        const int index = mesh.addSurface(record.name.get());
        Mesh::Surface &surface = mesh.surfaces[index];
        surface.targets[0].vertices = record.vertices;
        surface.targets[0].normals = record.normals;
        surface.texcoords_0 = record.texcoords_0;
        surface.texcoords_1 = record.texcoords_1;
        // The file has one index list per surface, so it serves as both the coordinate and the
        // triangle indices before createIndices runs.
        surface.cindices = record.indices;
        surface.tindices = record.indices;
    }
    mesh.createIndices(-1);
    mesh.createBounds(-1);
    return 1;
}

}  // namespace Orvanel
