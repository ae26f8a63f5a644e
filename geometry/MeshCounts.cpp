// Element counts of a mesh and its surfaces. A bad surface, target or
// animation number prints its message and counts 0.
#include "core/Log.h"
#include "geometry/Mesh.h"

namespace Orvanel {

int Mesh::getNumCVertex(int surface) const {
    return checkSurface("getNumCVertex", surface) ? surfaces[surface].getNumCVertex() : 0;
}

int Mesh::getNumTVertex(int surface) const {
    return checkSurface("getNumTVertex", surface) ? surfaces[surface].getNumTVertex() : 0;
}

}  // namespace Orvanel
