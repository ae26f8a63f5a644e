// Hostile native animation files: the input is loaded and its header read;
// an animation that loads must save again and read back with the same
// records.
#include <cstdlib>

#include "fuzz/support/MeshFileFuzz.h"

using Orvanel::Mesh;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input = MeshFileFuzz::scratchName("anim", ".anim");
    const std::string output = MeshFileFuzz::scratchName("anim-out", ".anim");
    if (!MeshFileFuzz::writeInput(input, data, size)) return 0;
    Mesh info;
    MeshFileFuzz::guarded([&] { return info.info_anim(input.c_str()); });
    Mesh mesh;
    if (MeshFileFuzz::guarded([&] { return mesh.load_anim(input.c_str()); })) {
        if (!mesh.save_anim(output.c_str())) abort();
        Mesh again;
        if (!again.load_anim(output.c_str()) || MeshFileFuzz::numElements(again) != MeshFileFuzz::numElements(mesh)) abort();
        unlink(output.c_str());
    }
    unlink(input.c_str());
    return 0;
}
