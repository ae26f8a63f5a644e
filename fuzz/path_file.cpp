// Hostile path files: the input is written to a file and loaded, then the
// path is sampled around and beyond its times and searched for closest
// points, and written and read back. Loaded frames whose values are all
// finite must survive the round trip with their times.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/math/MatrixFormulas.h"
#include "geometry/Path.h"

using Orvanel::Path;
using Orvanel::MatrixFormulas::makeVec3;

namespace {

std::string scratchName(const char *suffix) {
    return "/tmp/orvanel-fuzz-path-" + std::to_string(getpid()) + suffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input = scratchName(".in");
    const std::string output = scratchName(".out");
    FILE *file = fopen(input.c_str(), "wb");
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    Path path;
    path.load(input.c_str());
    const int count = path.getNumFrames();
    const float last = count ? path.getFrameTime(count - 1) : 0.0f;
    for (float time : {-1.5f, 0.0f, 0.5f, last, last + 2.5f}) {
        for (int loop = 0; loop < 2; loop++) {
            path.getTransform(time, loop);
            path.getLinearVelocity(time, loop);
            path.getAngularVelocity(time, loop);
        }
    }
    for (const Orvanel::Math::vec3 &point : {makeVec3(0, 0, 0), makeVec3(1e3f, -5, 2), makeVec3(NAN, 0, 1)}) {
        const int frame = path.getClosestFrame(point);
        path.getClosestTime(point);
        if (frame < 0 || (count >= 2 && frame > count - 2) || (count < 2 && frame != 0)) abort();
    }

    path.save(output.c_str());
    Path again(output.c_str());
    if (again.getNumFrames() != count) abort();
    for (int i = 0; i < count; i++) {
        const float t = path.getFrameTime(i);
        if (std::isfinite(t) && again.getFrameTime(i) != t) abort();
    }
    unlink(input.c_str());
    unlink(output.c_str());
    return 0;
}
