// Hostile curves. Bit 0 of the first byte picks the byte order; the rest is
// read twice: as a binary state record from a Blob and as Xml text for load.
// Each curve is then evaluated at a few x (inside, outside, at the keys, NaN),
// hashed, sorted, edited and written back: none of it may crash, hang, read
// outside the keys or allocate beyond what the input holds.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "core/Blob.h"
#include "documents/Xml.h"
#include "geometry/Curve2d.h"

using Orvanel::Curve2d;

namespace {

void exercise(Curve2d &curve) {
    const float probes[] = {-1e30f, -1.5f, 0.0f, 0.25f, 1.0f, 3e9f, std::numeric_limits<float>::quiet_NaN()};
    for (float x : probes) curve.evaluate(x);
    const int n = curve.getNumKeys();
    if (n > 0) {
        curve.evaluate(curve.getKeyPoint(0).x);
        curve.evaluate(curve.getKeyPoint(n - 1).x + 0.5f);
    }
    curve.getHash();
    curve.sortKeys();
    for (float x : probes) curve.evaluate(x);
    if (n > 1) curve.moveKey(n / 2, curve.getKeyPoint(0));
    curve.getHash();

    Orvanel::Blob state;
    curve.saveState(state);
    Orvanel::Xml node("curve");
    curve.save(&node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    Orvanel::Blob blob;
    blob.write(data + 1, 1, size - 1);
    blob.seekSet(0);
    blob.setByteOrder(data[0] & 1);
    Curve2d fromState;
    fromState.restoreState(blob);
    exercise(fromState);

    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    Orvanel::Xml root;
    root.parse(text.c_str());
    Curve2d fromXml;
    fromXml.load(&root);
    exercise(fromXml);
    return 0;
}
