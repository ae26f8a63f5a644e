// Hostile legacy mesh files: the input goes through Mesh::load as a .mesh
// file, so the native reader refuses it first and the legacy reader reads it.
#include "fuzz/support/MeshFileFuzz.h"

using Orvanel::Mesh;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input = MeshFileFuzz::scratchName("legacy", ".mesh");
    if (!MeshFileFuzz::writeInput(input, data, size)) return 0;
    Mesh mesh;
    MeshFileFuzz::guarded([&] { return mesh.load(input.c_str()); });
    unlink(input.c_str());
    return 0;
}
