// Image::create3DTurbulence: a cubic RGBA8 volume whose red, green and blue
// channels are independent octave sums of tileable gradient noise.
#include "image/Image.h"
#include "image/TurbulenceNoise.h"

using Orvanel::TurbulenceNoise;

namespace {

// Octaves from `frequency` down to 1, each at period frequency x size so the
// volume tiles; every octave weighs 1 / its frequency.
float turbulence(const TurbulenceNoise &noise, float x, float y, float z, int size, int frequency) {
    float sum = 0.0f;
    for (int f = frequency; f >= 1; f >>= 1) {
        float F = static_cast<float>(f);
        float period = F * static_cast<float>(size);
        sum += noise.tileable(F * x, F * y, F * z, period, period, period) / F;
    }
    return sum;
}

unsigned char toByte(float sum) {
    float v = (sum + 1.0f) * 127.0f;
    if (v >= 255.0f) return 255;
    if (v > 0.0f) return static_cast<unsigned char>(static_cast<int>(v));
    return 0;
}

}  // namespace

// A size below 1 leaves the image cleared: there is no volume to fill and no
// allocation is attempted. create3D keeps (and zeroes) a block of exactly the
// same shape, so a repeated call reuses it.
void Image::create3DTurbulence(int size, float scale, int frequency, int seed) {
    if (size < 1) {
        clear();
        return;
    }
    if (!create3D(size, size, size, IMAGE_FORMAT_RGBA8, 1)) return;
    // The green and blue seeds wrap around the int range (no signed overflow).
    auto offset = [seed](uint32_t by) { return static_cast<int32_t>(static_cast<uint32_t>(seed) + by); };
    const TurbulenceNoise red(seed), green(offset(113)), blue(offset(49344));
    const TurbulenceNoise *states[3] = {&red, &green, &blue};
    unsigned char *out = data;
    for (int z = 0; z < size; z++) {
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++, out += 4) {
                float fx = static_cast<float>(x) * scale;
                float fy = static_cast<float>(y) * scale;
                float fz = static_cast<float>(z) * scale;
                for (int c = 0; c < 3; c++) out[c] = toByte(turbulence(*states[c], fx, fy, fz, size, frequency));
                out[3] = 255;
            }
        }
    }
}
