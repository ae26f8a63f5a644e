// create3DTurbulence: the generator and permutation against hand-computed
// values, whole textures against a plain independent implementation (and
// their SHA-256 digests pinned), and the set-up rules for sizes and reuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Sha256.h"
#include "image/Image.h"
#include "image/TurbulenceNoise.h"

namespace {

// A straightforward rewrite of the noise, kept apart from the engine's code so
// that a fault in either shows as a difference.
struct PlainNoise {
    unsigned state;
    // The 256 entries are followed by 258 repeats, which makes 514. A lookup adds two values of at
    // most 255 and so reaches index 510 at the highest, which is why the sums need no mask.
    int p[514];
    float g[514][3];
    float rnd() {
        // The product may wrap at 32 bits without harm, because the mask keeps just the low 31
        // bits. From state 1 the next state is 1664525 + 1013904223 = 1015568748.
        state = (state * 1664525u + 1013904223u) & 0x7fffffffu;
        return float(state) * (1.0f / 2147483648.0f) * 2.0f - 1.0f;
    }
    explicit PlainNoise(int s) : state(s == 0 ? 1u : unsigned(s)) {
        for (int i = 0; i < 256; i++) {
            p[i] = i;
            // These three draws are thrown away to stay in step with the engine's sequence.
            // Without them the gradients and the shuffle would come from other states and the
            // textures would differ.
            rnd();
            rnd();
            rnd();
            // Initialisers within one declaration run left to right, so x, y and z take successive
            // draws in a fixed order.
            float x = rnd(), y = rnd(), z = rnd();
            float k = 1.0f / sqrtf(x * x + y * y + z * z);
            g[i][0] = x * k;
            g[i][1] = y * k;
            g[i][2] = z * k;
        }
        for (int i = 0; i < 256; i++) {
            rnd();
            // The swap partner comes from bits 16 to 23 of the state and can be an entry that was
            // already swapped. Narrowing the range would give another permutation.
            int j = int(state >> 16) & 255;
            int t = p[i];
            p[i] = p[j];
            p[j] = t;
        }
        // This has to run upwards: the last two steps read entries 256 and 257, which the first
        // two steps wrote.
        for (int i = 0; i < 258; i++) {
            p[256 + i] = p[i];
            for (int k = 0; k < 3; k++) g[256 + i][k] = g[i][k];
        }
    }
    float at(float x, float y, float z) const {
        float v[3] = {x, y, z}, r0[3], r1[3], s[3];
        int b0[3], b1[3];
        for (int k = 0; k < 3; k++) {
            // 4096 is a multiple of 256, so the shift keeps the lattice cell while letting int()
            // act as floor for v above -4096. For v = -0.25, t is 4095.75, which gives cell 255
            // and fraction 0.75.
            float t = v[k] + 4096.0f;
            b0[k] = int(t) & 255;
            b1[k] = (b0[k] + 1) & 255;
            r0[k] = t - float(int(t));
            r1[k] = r0[k] - 1.0f;
            s[k] = ((6.0f * r0[k] - 15.0f) * r0[k] + 10.0f) * (r0[k] * r0[k] * r0[k]);
        }
        auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
        auto corner = [&](int b, float rx, float ry, float rz) { return rx * g[b][0] + ry * g[b][1] + rz * g[b][2]; };
        // x and y are hashed through p, but z is simply added to the last result to index g, so g
        // needs the repeated entries as much as p does.
        int i = p[b0[0]], j = p[b1[0]];
        float plane[2];
        for (int w = 0; w < 2; w++) {
            int bz = w ? b1[2] : b0[2];
            float rz = w ? r1[2] : r0[2];
            float a = lerp(s[0], corner(p[i + b0[1]] + bz, r0[0], r0[1], rz), corner(p[j + b0[1]] + bz, r1[0], r0[1], rz));
            float b = lerp(s[0], corner(p[i + b1[1]] + bz, r0[0], r1[1], rz), corner(p[j + b1[1]] + bz, r1[0], r1[1], rz));
            plane[w] = lerp(s[1], a, b);
        }
        return lerp(s[2], plane[0], plane[1]);
    }
    // Repeats the noise with period P by blending eight copies shifted by P, with weights that sum
    // to P cubed. Along one axis, x = 0 gives at(0), and x close to P approaches at(x - P), which
    // is at(0) again.
    float tiled(float x, float y, float z, float P) const {
        float c[3] = {x, y, z};
        for (float &v : c) {
            // With P = 8, 11 becomes 3, while -11 becomes -3 and the next line lifts it to 5.
            v = v - truncf(v / P) * P;
            if (!(v >= 0.0f)) v += P;
        }
        x = c[0], y = c[1], z = c[2];
        float W = P, H = P, D = P;
        // The resulting bytes are compared exactly, so the order of these terms matters:
        // regrouping them can round differently.
        return (((at(x, y, z) * (W - x) + at(x - W, y, z) * x) * (H - y) + at(x, y - H, z) * (W - x) * y +
                 at(x - W, y - H, z) * x * y) *
                    (D - z) +
                at(x, y, z - D) * (W - x) * (H - y) * z + at(x - W, y, z - D) * x * (H - y) * z +
                at(x, y - H, z - D) * (W - x) * y * z + at(x - W, y - H, z - D) * x * y * z) /
               (W * H * D);
    }
};

std::vector<unsigned char> plainTexture(int size, float scale, int frequency, int seed) {
    // The offsets are added as plain ints, so a seed passed here must stay at least 49344 below
    // the int maximum.
    PlainNoise noise[3] = {PlainNoise(seed), PlainNoise(seed + 113), PlainNoise(seed + 49344)};
    std::vector<unsigned char> out;
    for (int z = 0; z < size; z++)
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                for (auto &n : noise) {
                    float sum = 0.0f;
                    // Integer halving picks the octaves: 3 gives 3 and 1, 8 gives 8, 4, 2 and 1,
                    // and 0 or less gives none. Coordinate and period both grow with f, so the
                    // octaves repeat over the same length.
                    for (int f = frequency; f >= 1; f /= 2)
                        sum += n.tiled(float(f) * (float(x) * scale), float(f) * (float(y) * scale),
                                       float(f) * (float(z) * scale), float(f) * float(size)) /
                               float(f);
                    float v = (sum + 1.0f) * 127.0f;
                    // A NaN fails both comparisons and becomes 0. A sum of 0 arrives here as 127.
                    out.push_back(v >= 255.0f ? 255 : v > 0.0f ? (unsigned char)(int)v : 0);
                }
                out.push_back(255);
            }
    return out;
}

std::string sha256(const unsigned char *bytes, size_t size) {
    Orvanel::SHA256 digest;
    digest.append(bytes, size);
    uint32_t words[8];
    digest.finish(words, true);
    char text[65];
    // Size 9 leaves room for the terminator, which the next piece overwrites. The last piece
    // starts at 56 and fills text exactly.
    for (int i = 0; i < 8; i++) snprintf(text + 8 * i, 9, "%08x", words[i]);
    return text;
}

TEST(TurbulenceTest, GeneratorDrawsAndPermutationForSeedOne) {
    Orvanel::TurbulenceNoise probe(0);  // 0 counts as 1
    // Set by hand so that the draws start from a known state and not from wherever the constructor
    // left it.
    probe.seed = 1;
    const struct {
        int32_t state;
        float value;
    } draws[] = {{1015568748, -0.0541778803f}, {1586005467, 0.477082729f}, {18219390, -0.983031869f},
                 {879966917, -0.18046695f},    {217083232, -0.797825456f}, {1587069247, 0.478073359f}};
    for (const auto &expected : draws) {
        float value = probe.draw();
        EXPECT_EQ(probe.seed, expected.state);
        EXPECT_EQ(value, expected.value);
    }
    Orvanel::TurbulenceNoise noise(1);
    const int head[8] = {36, 110, 76, 135, 8, 204, 44, 31};
    for (int i = 0; i < 8; i++) EXPECT_EQ(noise.permutation[i], head[i]) << i;
    EXPECT_EQ(noise.permutation[255], 92);
    // The tables repeat their first 258 entries past 256.
    for (int i = 0; i < 258; i++) {
        ASSERT_EQ(noise.permutation[256 + i], noise.permutation[i]);
        ASSERT_EQ(noise.gradients3[256 + i][2], noise.gradients3[i][2]);
        ASSERT_EQ(noise.gradients2[256 + i][1], noise.gradients2[i][1]);
    }
}

TEST(TurbulenceTest, TexturesMatchAPlainImplementationAndPinnedDigests) {
    const struct {
        int size;
        float scale;
        int frequency;
        int seed;
        const char *digest;
    } cases[] = {
        {4, 1.0f, 2, 7, "adc2fd2fa5acae08b529fbc51dd801384efcd440ec636b8e512b854f85aff318"},
        {5, 0.37f, 3, 0, "283da9e7c234eab2f646f62be2302438177557a41578eec4271f8723b6b2e564"},
        {3, 2.5f, 8, -12345, "aa696b5ea1c1d45632afbac1758f54d6bf7001b511e723c9bfb7259cbf0771d0"},
        {6, 0.5f, 1, 2024, "028e0c917e4947f1c04751478584e48d53464f79adde6de90f89cd75e670ebe7"},
        // frequency x size above 4096: the shifted points truncate towards zero.
        {3, 700.0f, 2048, 5, "2d370676e8e3560b09231f76c3a2c253607f3259360c5c26fea63424c7d1f2cc"},
    };
    for (const auto &c : cases) {
        Image image;
        image.create3DTurbulence(c.size, c.scale, c.frequency, c.seed);
        ASSERT_TRUE(image.isLoaded());
        EXPECT_EQ(image.type, Image::IMAGE_3D);
        EXPECT_EQ(image.format, Image::IMAGE_FORMAT_RGBA8);
        ASSERT_EQ(image.getSize(), int64_t(c.size) * c.size * c.size * 4);
        std::vector<unsigned char> plain = plainTexture(c.size, c.scale, c.frequency, c.seed);
        // This shows a difference between the two implementations; the digest below also catches a
        // change made to both alike.
        ASSERT_EQ(memcmp(image.data, plain.data(), plain.size()), 0) << c.size << " " << c.seed;
        EXPECT_EQ(sha256(image.data, plain.size()), c.digest) << c.size << " " << c.seed;
    }
}

TEST(TurbulenceTest, EdgeCases) {
    Image a, b;
    a.create3DTurbulence(4, 0.3f, 4, 0);
    b.create3DTurbulence(4, 0.3f, 4, 1);
    // Seed 0 counts as 1 for red; green and blue add 113 and 49344 first, so
    // their seeds differ and so do their channels.
    bool greenDiffers = false;
    for (int i = 0; i < 64; i++) {
        ASSERT_EQ(a.data[i * 4], b.data[i * 4]) << i;
        greenDiffers |= a.data[i * 4 + 1] != b.data[i * 4 + 1];
    }
    EXPECT_TRUE(greenDiffers);

    // Kept before the second call, so the pointer comparison can tell a reused block from a new
    // one.
    unsigned char *block = a.data;
    a.create3DTurbulence(4, 0.3f, 4, 1);
    EXPECT_EQ(a.data, block);  // same shape: block reused, refilled  // same shape: block reused
    EXPECT_EQ(memcmp(a.data, b.data, 256), 0);

    bool channelsDiffer = false;
    for (int i = 0; i < 64; i++) channelsDiffer |= a.data[i * 4] != a.data[i * 4 + 1] || a.data[i * 4 + 1] != a.data[i * 4 + 2];
    EXPECT_TRUE(channelsDiffer);

    // No octave runs for these, so the sum stays 0 and each colour byte is (0 + 1) * 127 = 127, or
    // 0x7f.
    for (int frequency : {0, -3}) {
        a.create3DTurbulence(3, 0.5f, frequency, 9);
        for (int i = 0; i < 27; i++) ASSERT_EQ(memcmp(a.data + 4 * i, "\x7f\x7f\x7f\xff", 4), 0);
    }

    Image twoLevels;
    twoLevels.create3D(4, 4, 4, Image::IMAGE_FORMAT_RGBA8, 2);
    twoLevels.create3DTurbulence(4, 0.3f, 4, 1);
    EXPECT_EQ(twoLevels.mipmaps, 1);
    EXPECT_EQ(memcmp(twoLevels.data, b.data, 256), 0);

    for (int size : {0, -5}) {
        Image image;
        // The image holds pixels first, so a refused size has to unload them and not merely leave
        // an empty image empty.
        image.create2D(2, 2, Image::IMAGE_FORMAT_R8);
        image.create3DTurbulence(size, 1.0f, 1, 1);
        EXPECT_FALSE(image.isLoaded());
    }

    // Green and blue seeds wrap past the int range: each channel is the red
    // channel of the texture seeded with its own seed.
    Image top, green, blue;
    // INT32_MAX + 113 wraps to INT32_MIN + 112, and adding 49344 wraps to INT32_MIN + 49343, which
    // are the two seeds below.
    top.create3DTurbulence(3, 0.4f, 2, INT32_MAX);
    green.create3DTurbulence(3, 0.4f, 2, INT32_MIN + 112);
    blue.create3DTurbulence(3, 0.4f, 2, INT32_MIN + 49343);
    for (int i = 0; i < 27; i++) {
        ASSERT_EQ(top.data[4 * i + 1], green.data[4 * i]) << i;
        ASSERT_EQ(top.data[4 * i + 2], blue.data[4 * i]) << i;
    }

    // Huge and NaN scales stay inside the tables.
    Image wild;
    wild.create3DTurbulence(2, 1e30f, 4, 3);
    wild.create3DTurbulence(2, NAN, 4, 3);
    EXPECT_TRUE(wild.isLoaded());
}

}  // namespace
