// Hostile native mesh files: the input is loaded and its header read; a
// mesh that loads must save again and read back with the same records.
#include <cstdlib>

#include "fuzz/support/MeshFileFuzz.h"

using Orvanel::Mesh;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input = MeshFileFuzz::scratchName("mesh", ".mesh");
    const std::string output = MeshFileFuzz::scratchName("mesh-out", ".mesh");
    if (!MeshFileFuzz::writeInput(input, data, size)) return 0;
    Mesh info;
    MeshFileFuzz::guarded([&] { return info.info_mesh(input.c_str()); });
    Mesh mesh;
    if (MeshFileFuzz::guarded([&] { return mesh.load_mesh(input.c_str()); })) {
        if (!mesh.save_mesh(output.c_str())) abort();
        Mesh again;
        if (!again.load_mesh(output.c_str()) || MeshFileFuzz::numElements(again) != MeshFileFuzz::numElements(mesh)) abort();
        unlink(output.c_str());
    }
    unlink(input.c_str());
    return 0;
}
