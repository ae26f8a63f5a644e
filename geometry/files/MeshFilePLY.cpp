#include "geometry/files/MeshFilePLY.h"

namespace Orvanel {

// Not read yet: the format answers "not loaded", and Mesh::load then reports
// the file as of unknown format.
int MeshFilePLY::load(Mesh &, const char *) {
    return 0;
}

}  // namespace Orvanel
