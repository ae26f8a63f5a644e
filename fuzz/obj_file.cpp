// Hostile OBJ text: the input is read (welded and bounded), written as OBJ
// and read again, and saved as a native mesh file.
#include "fuzz/support/MeshFileFuzz.h"

using Orvanel::Mesh;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input = MeshFileFuzz::scratchName("obj", ".obj");
    const std::string output = MeshFileFuzz::scratchName("obj-out", ".obj");
    const std::string native = MeshFileFuzz::scratchName("obj-out", ".mesh");
    if (!MeshFileFuzz::writeInput(input, data, size)) return 0;
    Mesh mesh;
    if (mesh.load(input.c_str())) {
        mesh.save(output.c_str());
        Mesh again(output.c_str());
        mesh.save(native.c_str());
        unlink(output.c_str());
        unlink(native.c_str());
    }
    unlink(input.c_str());
    return 0;
}
