#pragma once
// The reader of PLY files (ASCII bodies; the binary storage formats are
// recognised and refused). The dispatch builds one object per load and
// destroys it when the load returns.
#include "geometry/Mesh.h"

namespace Orvanel {

class MeshFilePLY {
public:
    // Fills the mesh (emptied by the dispatch) from the file; 1, or 0.
    int load(Mesh &mesh, const char *name);

    // Skips ' ', '\t', '\n', '\r', then copies up to the next line end into
    // line; answers the bytes taken, the skipped ones included.
    static int read_line(const char *text, String &line);
    // Skips blanks, converts the token up to '/', a blank or the end;
    // answers the bytes taken. An empty token gives 0.
    static int read_int(const char *text, int &value);
};

}  // namespace Orvanel
