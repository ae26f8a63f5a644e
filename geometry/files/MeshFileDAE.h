#pragma once
// The reader of COLLADA documents. The dispatch builds one object per load and
// destroys it when the load returns.
#include "geometry/Mesh.h"

namespace Orvanel {

class MeshFileDAE {
public:
    // Fills the mesh (emptied by the dispatch) from the file; 1, or 0.
    int load(Mesh &mesh, const char *name);
};

}  // namespace Orvanel
