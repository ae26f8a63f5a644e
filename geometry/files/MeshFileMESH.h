#pragma once
// The reader of legacy mesh files (magics "mi01", "mi04", "mi08")
// with the extension "mesh". The dispatch builds one object per load and
// destroys it when the load returns.
#include "geometry/Mesh.h"

namespace Orvanel {

class MeshFileMESH {
public:
    // Fills the mesh (emptied by the dispatch) from the file; 1, or 0.
    int load(Mesh &mesh, const char *name);
};

}  // namespace Orvanel
