// Hostile COLLADA documents: the input goes through Mesh::load as a .dae
// file, with the reader's caps lowered to fit the fuzzer's memory limit.
#include "fuzz/support/MeshFileFuzz.h"
#include "geometry/files/MeshFileDAE.h"

using Orvanel::Mesh;
using Orvanel::MeshFileDAE;

namespace {

// A few thousand nodes, corners, bones and frame values: enough to reach
// every cap with a small input.
bool lowerLimits() {
    MeshFileDAE::Limits &limits = MeshFileDAE::limits;
    limits.nodes = 4096;
    limits.node_visits = 1 << 16;
    limits.corners = 1 << 16;
    limits.bones = 512;
    limits.frames = 4096.0f;
    limits.frame_values = 1 << 16;
    limits.frame_work = 1 << 20;
    return true;
}

const bool LIMITED = lowerLimits();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    (void)LIMITED;
    const std::string input = MeshFileFuzz::scratchName("dae", ".dae");
    if (!MeshFileFuzz::writeInput(input, data, size)) return 0;
    Mesh mesh;
    MeshFileFuzz::guarded([&] { return mesh.load(input.c_str()); });
    unlink(input.c_str());
    return 0;
}
