#pragma once
// The reader of "smesh" meshes and "sanim" animations (the file's
// magic tells which). The dispatch builds one object per load and
// destroys it when the load returns.
#include "geometry/Mesh.h"

namespace Orvanel {

class MeshFileSMESH {
public:
    // Fills the mesh (emptied by the dispatch) from the file; 1, or 0.
    int load(Mesh &mesh, const char *name);
};

}  // namespace Orvanel
