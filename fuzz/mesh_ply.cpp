// Hostile PLY text: the input goes through Mesh::load as a .ply file.
#include "fuzz/support/MeshFileFuzz.h"

using Orvanel::Mesh;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input = MeshFileFuzz::scratchName("ply", ".ply");
    if (!MeshFileFuzz::writeInput(input, data, size)) return 0;
    Mesh mesh;
    MeshFileFuzz::guarded([&] { return mesh.load(input.c_str()); });
    unlink(input.c_str());
    return 0;
}
