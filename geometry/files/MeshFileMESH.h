#pragma once
// The reader of legacy mesh files (magics "mi01", "mi04", "mi08")
// with the extension "mesh". The dispatch builds one object per load and
// destroys it when the load returns.
#include "core/File.h"
#include "geometry/Mesh.h"

namespace Orvanel {

class MeshFileLegacyInput;

class MeshFileMESH {
public:
    struct Surface {
        String name;
        Vector<Math::vec3> vertices;
        Vector<Math::vec3> normals;
        Vector<Math::vec2> texcoords_0;
        Vector<Math::vec2> texcoords_1;
        Vector<int> indices;
    };

    // Fills the mesh (emptied by the dispatch) from the file; 1, or 0.
    int load(Mesh &mesh, const char *name);

private:
    // Each reads everything after the magic into surfaces; false on a count
    // the file cannot hold.
    bool load_mi01(MeshFileLegacyInput &in, bool second_texcoords);
    bool load_mi08(MeshFileLegacyInput &in);

    File file;
    Vector<Surface> surfaces;
};

}  // namespace Orvanel
