#pragma once
// Wavefront OBJ text: the reader turns positions, normals, texture
// coordinates and faces into one surface per face group (welded afterwards by
// Mesh::createIndices, smooth normals made when the file has none); the
// writer dumps the base shape of every surface, one group each. Materials,
// smoothing groups, objects, lines and points are ignored.
#include <cstdint>

#include "core/String.h"
#include "core/Vector.h"
#include "core/math/Math.h"
#include "geometry/Mesh.h"

namespace Orvanel {

class MeshFileOBJ {
public:
    // 0-based indices; a component a face reference leaves out is 0, the
    // first element.
    struct Corner {
        int32_t position_index = 0;
        int32_t normal_index = 0;
        int32_t texcoord_index = 0;
    };
    struct Group {
        String name;
        Vector<Corner> faces;  // three per triangle
    };

    // 1 once the file could be opened and read (parse problems are not
    // failures); 0 after a message when it could not be opened.
    int load(Mesh &mesh, const char *name);
    // 1 once the file could be created; the mesh is not changed.
    int save(const Mesh &mesh, const char *name);

    // Reader steps over the zero-terminated text: the bytes taken.
    static int read_line(const char *text, String &line);
    int read_corner(const char *text, Corner &corner) const;
    static int read_index(const char *text, int64_t &index);
    void create_normals();

    Vector<Math::vec3> positions;
    Vector<Math::vec3> normals;
    Vector<Math::vec2> texcoords;  // (u, v) as written in the file
    Vector<Group> groups;

private:
    void parse(const char *text, const char *fileName);
    void read_face(const char *text);
    void build(Mesh &mesh) const;
};

}  // namespace Orvanel
