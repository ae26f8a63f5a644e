// Image::createMipmapsCubeGGX: levels 1 and below of a half-float cube map
// become the environment seen through GGX lobes of growing roughness, each
// texel the weighted sum of importance samples read, between two levels of
// the unfiltered chain, from an RGBA32F copy. Also getCubeDirection, the
// inverse of the face mapping of the cube pixel reads.
#include <cmath>
#include <vector>

#include "core/InterpreterLock.h"
#include "core/Log.h"
#include "image/GgxSampling.h"
#include "image/Image.h"

using Orvanel::Log;
using Orvanel::Math::vec3;
using Orvanel::Math::vec4;
namespace Ggx = Orvanel::Ggx;

namespace {

// The parts of sample m that depend only on the level: the angles of the
// half vector in the frame around the normal.
struct SampleAngles {
    // phi turns around the normal and theta tilts away from it. Sines and cosines are stored so
    // that the loop over texels needs no trigonometry.
    float sinPhi, cosPhi, sinTheta, cosTheta;
};

// Spreads phi evenly over the circle, while xi sets the tilt through alpha. A small alpha keeps
// the half vectors close to the normal, and an alpha of 1 reduces cos2 to 1 - xi.
std::vector<SampleAngles> levelAngles(int n, float alpha) {
    std::vector<SampleAngles> angles(static_cast<size_t>(n));
    for (int m = 0; m < n; m++) {
        const float xi = Ggx::radicalInverse(static_cast<uint32_t>(m));
        const float phi = static_cast<float>(m) * 6.2831855f * (1.0f / static_cast<float>(n));
        // With alpha 0.5 and xi 0.5 this is 0.5 / 0.625 = 0.8, so cosTheta is about 0.894 and
        // sinTheta about 0.447.
        const float cos2 = (1.0f - xi) / (1.0f + xi * (alpha * alpha - 1.0f));
        angles[m] = {sinf(phi), cosf(phi), sqrtf(1.0f - cos2), sqrtf(cos2)};
    }
    return angles;
}

}  // namespace

// Maps u and v from 0..1 to -1..1 on the face's plane of the cube. The result is not unit length:
// the centre of face 0 gives length 1, its corners the square root of 3, so callers normalize it.
vec4 Image::getCubeDirection(float u, float v, int face) {
    const float a = 2.0f * u - 1.0f, b = 2.0f * v - 1.0f;
    const float table[6][3] = {{1.0f, -b, -a}, {-1.0f, -b, a}, {a, 1.0f, b},
                               {a, -1.0f, -b}, {a, -b, 1.0f},  {-a, -b, -1.0f}};
    vec4 d;
    if (face < 0 || face > 5) return d;
    d.x = table[face][0], d.y = table[face][1], d.z = table[face][2];
    return d;
}

// Level 0 is never written. For each texel of the lower levels, the level's sample angles are
// turned around the texel's direction, read from the copy and averaged by weight.
int Image::createMipmapsCubeGGX(int quality) {
    // Long work on the image's own pixels: script code elsewhere runs meanwhile.
    Orvanel::InterpreterLock::ReleasedFor released(data && getSize() > 0 ? static_cast<size_t>(getSize()) : 0);
    if (!data) {
        Log::error("Image::createMipmapsCubeGGX(): image is not loaded\n");
        return 0;
    }
    if (type != IMAGE_CUBE && type != IMAGE_CUBE_ARRAY) {
        Log::error("Image::createMipmapsCubeGGX(): only IMAGE_CUBE images supported\n");
        return 0;
    }
    if (!isHalfFormat()) {
        Log::error("Image::createMipmapsCubeGGX(): only images with half format are supported\n");
        return 0;
    }
    if (getNumChannels() < 3) {
        Log::error("Image::createMipmapsCubeGGX(): only color format are supported\n");
        return 0;
    }
    // The samples read from lower levels too, so an image with level 0 alone gets a plain chain
    // first. A chain already present is used as it is.
    if (mipmaps <= 1 && !createMipmaps(IMAGE_FILTER_LINEAR, 1.0f)) return 0;
    const float s = static_cast<float>(height > 1 ? height : 1);
    const int n = Ggx::sampleCount(quality);
    // Taken before the first write: reading from this image instead would feed levels already
    // filtered into the later ones.
    Image copy(*this);
    if (!copy.data || !copy.convertToFormat(IMAGE_FORMAT_RGBA32F)) return 0;
    const int pixelSize = getPixelSize(), copyPixelSize = copy.getPixelSize();
    for (int i = 1; i < mipmaps; i++) {
        const float r = Ggx::roughness(i, mipmaps), alpha = r * r;
        // k grows with the area of a face and shrinks as samples are added; it only serves to
        // choose the level each sample reads.
        const float k = 6.0f * (s * s) * alpha / static_cast<float>(n);
        const std::vector<SampleAngles> angles = levelAngles(n, alpha);
        const int lw = getWidth(i), lh = getHeight(i);
        for (int layer = 0; layer < layers; layer++)
            for (int j = 0; j < faces; j++) {
                // Counted in pixels, not bytes. The copy has another pixel size, so its offsets
                // are worked out separately below.
                const int64_t offset = getFaceOffset(j, layer, i) / pixelSize;
                for (int y = 0; y < lh; y++)
                    for (int x = 0; x < lw; x++) {
                        // Half a texel is added to aim at texel centres: on a level 4 wide, x = 0
                        // gives u = 0.125 and x = 3 gives 0.875.
                        const vec4 d = getCubeDirection((static_cast<float>(x) + 0.5f) / static_cast<float>(lw),
                                                        (static_cast<float>(y) + 0.5f) / static_cast<float>(lh), j);
                        vec3 dn;
                        dn.x = d.x, dn.y = d.y, dn.z = d.z;
                        const vec3 N = Ggx::normalized(dn);
                        const Ggx::Frame frame = Ggx::frameAround(N);
                        vec4 sum;
                        float weights = 0.0f;
                        for (const SampleAngles &a : angles) {
                            vec3 H, L;
                            for (int c = 0; c < 3; c++)
                                H[c] = a.sinPhi * a.sinTheta * frame.b[c] + a.cosPhi * a.sinTheta * frame.t[c] +
                                       a.cosTheta * N[c];
                            const float h = Ggx::dot(N, H);
                            // Mirrors N about H, the view direction being taken as equal to the
                            // normal.
                            for (int c = 0; c < 3; c++) L[c] = 2.0f * h * H[c] - N[c];
                            const float nl = Ggx::dot(N, L);
                            // A direction below the horizon of N weighs nothing, and rounding
                            // can't lift a weight above 1.
                            const float w = nl > 0.0f ? (nl < 1.0f ? nl : 1.0f) : 0.0f;
                            const float lambda = Ggx::sampleLevel(h, k, alpha, mipmaps - 1);
                            // A lambda of 2.25 blends levels 2 and 3 with t = 0.25; a whole lambda
                            // reads the same level twice with t = 0.
                            const int l0 = static_cast<int>(floorf(lambda)), l1 = static_cast<int>(ceilf(lambda));
                            const float t = lambda - static_cast<float>(l0);
                            float u, v;
                            const int face = getCubeFace(L, u, v);
                            // The same layer of the copy: faces are addressed inside it.
                            auto read = [&](int level) {
                                const int64_t at = copy.getFaceOffset(face, layer, level) / copyPixelSize;
                                return unpack_pixel(IMAGE_FORMAT_RGBA32F,
                                                    copy.bilinear(u * static_cast<float>(copy.getWidth(level) - 1),
                                                                  v * static_cast<float>(copy.getHeight(level) - 1),
                                                                  at, level));
                            };
                            const vec4 c1 = read(l1), c0 = read(l0);
                            for (int c = 0; c < 4; c++) sum[c] += (c0[c] + (c1[c] - c0[c]) * t) * w;
                            weights += w;
                        }
                        vec4 out;
                        // Dividing by the weights, not by n, keeps the brightness: colour 2 at
                        // weights 1 and 0.5 sums to 3, and 3 / 1.5 is 2 again.
                        const float inverse = 1.0f / weights;
                        for (int c = 0; c < 4; c++) out[c] = sum[c] * inverse;
                        set(x, y, offset, i, pack_pixel(format, out));
                    }
            }
    }
    return 1;
}
