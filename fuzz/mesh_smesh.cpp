// Hostile smesh and sanim files: the input goes through Mesh::load as a
// .smesh file (the magic, not the extension, tells mesh from animation).
#include "fuzz/support/MeshFileFuzz.h"

using Orvanel::Mesh;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input = MeshFileFuzz::scratchName("smesh", ".smesh");
    if (!MeshFileFuzz::writeInput(input, data, size)) return 0;
    Mesh mesh;
    MeshFileFuzz::guarded([&] { return mesh.load(input.c_str()); });
    unlink(input.c_str());
    return 0;
}
