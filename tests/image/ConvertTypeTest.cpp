// Image::convertToType: every (from, to) cell with its message, relabels
// that keep bytes and mips, the level-0 paths, both crosses, the round trip
// through a cross, and the panorama's face size and directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/CubeFaces.h"
#include "image/Image.h"
#include "ImageTestSupport.h"

namespace {

using ImageTest::errorsOf;

// Checks in-place changes of an image's type against expectations worked out separately: a table
// of results, bytes saved beforehand, or a direction formula. The helper below builds a source of
// the wanted type, with extent as the depth of a 3D image or the layer count of an array, and
// fills every level with a byte pattern that depends on position, so a misplaced texel shows.
// Since a conversion changes the image itself, the tests that compare contents copy the image or
// its bytes first. The panorama test writes its own texels instead, because there the value has to
// state the place it came from.
void create(Image &image, int type, int w, int h, int extent, int format, int mips) {
    switch (type) {
        case Image::IMAGE_3D: image.create3D(w, h, extent, format, mips); break;
        case Image::IMAGE_CUBE: image.createCube(w, h, format, mips); break;
        case Image::IMAGE_2D_ARRAY: image.create2DArray(w, h, extent, format, mips); break;
        case Image::IMAGE_CUBE_ARRAY: image.createCubeArray(w, h, extent, format, mips); break;
        default: image.create2D(w, h, format, mips); break;
    }
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte
    // 256 is 1792 + 1, which truncates to 1.
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<uint8_t>(i * 7 + i / 251);
}

// One conversion and its outcome. Refused rows stop after the message; the remaining members are
// then zero and are not read. A mips of 3 means that the whole source chain must survive, and 1
// that only a single level is left.
struct Cell {
    int from, w, h, extent, to;
    int result;
    const char *message;
    int type, width, height, depth, layers, faces, mips;
};

TEST(ConvertTypeTest, EveryCell) {
    using I = Image;
    // Shapes decide many of the rows. An 8x32 image splits into four 8x8 slices, but 8x30 isn't a
    // multiple of its width. An 8x6 image is a 4 by 3 cross of 2x2 faces. Twelve layers make two
    // cubes, and seven leave a remainder. Two cubes become two 16x12 crosses stacked to 16x24.
    const Cell cells[] = {
        {I::IMAGE_2D, 8, 32, 1, I::IMAGE_3D, 1, "", I::IMAGE_3D, 8, 8, 4, 1, 1, 1},
        {I::IMAGE_2D, 8, 30, 1, I::IMAGE_3D, 0, "Image::convertToType(): can't convert 8x30 2D image to 3D\n"},
        {I::IMAGE_2D, 8, 16, 1, I::IMAGE_2D_ARRAY, 1, "", I::IMAGE_2D_ARRAY, 8, 8, 1, 2, 1, 1},
        {I::IMAGE_2D, 8, 20, 1, I::IMAGE_2D_ARRAY, 0,
         "Image::convertToType(): can't convert 8x20 2D image to 2D Array\n"},
        {I::IMAGE_2D, 8, 6, 1, I::IMAGE_CUBE, 1, "", I::IMAGE_CUBE, 2, 2, 1, 1, 6, 1},
        {I::IMAGE_2D, 3, 2, 1, I::IMAGE_CUBE, 0, "Image::convertToType(): can't convert 3x2 2D image to Cube\n"},
        {I::IMAGE_2D, 8, 8, 1, I::IMAGE_CUBE_ARRAY, 0, "Image::convertToType(): can't convert 2D to Cube_Array\n"},
        {I::IMAGE_3D, 4, 4, 3, I::IMAGE_2D, 1, "", I::IMAGE_2D, 4, 12, 1, 1, 1, 1},
        {I::IMAGE_3D, 4, 4, 3, I::IMAGE_2D_ARRAY, 1, "", I::IMAGE_2D_ARRAY, 4, 4, 1, 3, 1, 1},
        {I::IMAGE_3D, 4, 4, 3, I::IMAGE_CUBE, 0, "Image::convertToType(): can't convert 3D to Cube\n"},
        {I::IMAGE_3D, 4, 4, 3, I::IMAGE_CUBE_ARRAY, 0, "Image::convertToType(): can't convert 3D to Cube_Array\n"},
        {I::IMAGE_CUBE, 4, 4, 1, I::IMAGE_2D, 1, "", I::IMAGE_2D, 16, 12, 1, 1, 1, 1},
        {I::IMAGE_CUBE, 4, 4, 1, I::IMAGE_2D_ARRAY, 1, "", I::IMAGE_2D_ARRAY, 4, 4, 1, 6, 1, 3},
        {I::IMAGE_CUBE, 4, 4, 1, I::IMAGE_CUBE_ARRAY, 1, "", I::IMAGE_CUBE_ARRAY, 4, 4, 1, 1, 6, 3},
        {I::IMAGE_CUBE, 4, 4, 1, I::IMAGE_3D, 0, "Image::convertToType(): can't convert Cube to 3D\n"},
        {I::IMAGE_2D_ARRAY, 4, 4, 3, I::IMAGE_2D, 1, "", I::IMAGE_2D, 4, 12, 1, 1, 1, 1},
        {I::IMAGE_2D_ARRAY, 4, 4, 6, I::IMAGE_CUBE, 1, "", I::IMAGE_CUBE, 4, 4, 1, 1, 6, 3},
        {I::IMAGE_2D_ARRAY, 4, 4, 5, I::IMAGE_CUBE, 0,
         "Image::convertToType(): can't convert 4x4x5 2D Array image to Cube\n"},
        {I::IMAGE_2D_ARRAY, 4, 4, 12, I::IMAGE_CUBE_ARRAY, 1, "", I::IMAGE_CUBE_ARRAY, 4, 4, 1, 2, 6, 3},
        {I::IMAGE_2D_ARRAY, 4, 4, 7, I::IMAGE_CUBE_ARRAY, 0,
         "Image::convertToType(): can't convert 4x4x7 2D Array image to Cube Array\n"},
        {I::IMAGE_2D_ARRAY, 4, 4, 2, I::IMAGE_3D, 0, "Image::convertToType(): can't convert 2D_Array to 3D\n"},
        {I::IMAGE_CUBE_ARRAY, 4, 4, 2, I::IMAGE_2D, 1, "", I::IMAGE_2D, 16, 24, 1, 1, 1, 1},
        {I::IMAGE_CUBE_ARRAY, 4, 4, 2, I::IMAGE_2D_ARRAY, 1, "", I::IMAGE_2D_ARRAY, 4, 4, 1, 12, 1, 3},
        {I::IMAGE_CUBE_ARRAY, 4, 4, 1, I::IMAGE_CUBE, 1, "", I::IMAGE_CUBE, 4, 4, 1, 1, 6, 3},
        {I::IMAGE_CUBE_ARRAY, 4, 4, 2, I::IMAGE_CUBE, 0,
         "Image::convertToType(): can't convert 4x4x2 Cube Array image to Cube\n"},
        {I::IMAGE_CUBE_ARRAY, 4, 4, 1, I::IMAGE_3D, 0, "Image::convertToType(): can't convert Cube_Array to 3D\n"},
    };
    for (const Cell &c : cells) {
        Image image;
        create(image, c.from, c.w, c.h, c.extent, Image::IMAGE_FORMAT_RG8, c.from == Image::IMAGE_3D ? 1 : 3);
        // 3D sources are built again with two levels, so the rows that leave 3D also show that the
        // lower level is dropped.
        if (c.from == Image::IMAGE_3D) create(image, c.from, c.w, c.h, c.extent, Image::IMAGE_FORMAT_RG8, 2);
        // The level count is read back from the image rather than assumed, since it is what the
        // relabelled image has to match.
        const int mips = image.getNumMipmaps();
        const std::vector<uint8_t> before(image.data, image.data + image.getSize());
        // Starting at -1 keeps a call that never assigned the result from passing for a refusal
        // (0) or a success (1).
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = image.convertToType(c.to); }), c.message) << c.from << "->" << c.to;
        ASSERT_EQ(result, c.result) << c.from << "->" << c.to;
        // A refusal must leave the image as it was, both type and bytes. The expected shape
        // members are unset in these rows, so the loop has to move on here.
        if (!c.result) {
            EXPECT_EQ(image.getType(), c.from);
            EXPECT_EQ(std::vector<uint8_t>(image.data, image.data + image.getSize()), before);
            continue;
        }
        EXPECT_EQ(image.getType(), c.type);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.depth, c.depth);
        EXPECT_EQ(image.layers, c.layers) << c.from << "->" << c.to;
        EXPECT_EQ(image.faces, c.faces);
        EXPECT_EQ(image.getNumMipmaps(), c.mips == 3 ? mips : 1) << c.from << "->" << c.to;
        // Relabels keep every byte; the stacking paths keep level 0 in order.
        if (c.mips == 3) EXPECT_EQ(std::vector<uint8_t>(image.data, image.data + image.getSize()), before);
        // Only 2D and 3D sources going to a non-cube type can be compared as one run of bytes,
        // because their level 0 comes first and is contiguous. Crosses move texels, and a 2D array
        // has each layer's lower levels between the level-0 blocks. The size is the converted
        // image's, so the dropped levels are not compared.
        if (c.from != Image::IMAGE_CUBE && c.from != Image::IMAGE_CUBE_ARRAY && c.to != Image::IMAGE_CUBE &&
            c.from != Image::IMAGE_2D_ARRAY)
            EXPECT_EQ(memcmp(image.data, before.data(), size_t(image.getSize())), 0);
    }
    Image image;
    create(image, Image::IMAGE_2D, 4, 4, 1, Image::IMAGE_FORMAT_R8, 1);
    // A target that isn't one of the convertible types returns 0 without any message, unlike the
    // refused pairs in the table.
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.convertToType(Image::AUTO_IMAGE_TYPE), 0); }), "");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.convertToType(5), 0); }), "");
    EXPECT_EQ(image.convertToType(Image::IMAGE_2D), 1);
    Image empty;
    EXPECT_EQ(empty.convertToType(empty.getType()), 1);  // the type is tested before the data
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(empty.convertToType(Image::IMAGE_3D), 0); }),
              "Image::convertToType(): image is not loaded\n");
}

TEST(ConvertTypeTest, LevelZeroOfEveryLayer) {
    Image image;
    // With 2x2 R8 layers and two levels each layer takes 4 + 1 bytes, so the level-0 blocks start
    // at 0, 5 and 10. The stacked 2x6 result must hold those 12 bytes with the single-texel levels
    // left out.
    create(image, Image::IMAGE_2D_ARRAY, 2, 2, 3, Image::IMAGE_FORMAT_R8, 2);
    std::vector<uint8_t> expected;
    for (int l = 0; l < 3; l++) expected.insert(expected.end(), image.getLayerMipData(l, 0), image.getLayerMipData(l, 0) + 4);
    ASSERT_EQ(image.convertToType(Image::IMAGE_2D), 1);
    EXPECT_EQ(std::vector<uint8_t>(image.data, image.data + image.getSize()), expected);
}

TEST(ConvertTypeTest, CrossesAndRoundTrip) {
    // Cube -> 2D puts face f in its cell, empty cells black; back is the identity.
    Image cube;
    create(cube, Image::IMAGE_CUBE, 3, 3, 1, Image::IMAGE_FORMAT_RGB8, 1);
    Image original(cube);
    ASSERT_EQ(cube.convertToType(Image::IMAGE_2D), 1);
    // Column and row of each face in the 4 by 3 cross, in face order. The other six of the twelve
    // cells belong to no face.
    const int cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 12; x++) {
            int face = -1;
            for (int f = 0; f < 6; f++)
                if (cells[f][0] == x / 3 && cells[f][1] == y / 3) face = f;
            const uint8_t *got = cube.data + (y * 12 + x) * 3;
            for (int c = 0; c < 3; c++) {
                // Pixel (7, 4) lies in cell (2, 1), which is face 0, at its texel (1, 1), so the
                // bytes compared start at (1 * 3 + 1) * 3 = 12 in that face.
                const uint8_t want = face < 0 ? 0 : original.getFaceMipData(face, 0)[((y % 3) * 3 + x % 3) * 3 + c];
                ASSERT_EQ(got[c], want) << x << "," << y;
            }
        }
    ASSERT_EQ(cube.convertToType(Image::IMAGE_CUBE), 1);
    EXPECT_EQ(memcmp(cube.data, original.data, size_t(original.getSize())), 0);

    // Vertical cross: -Z read back by a half turn.
    Image vertical;
    // 6x8 is three cells by four of 2x2 texels, the upright cross, where face 5 sits at the bottom
    // of the middle column instead of at the right end.
    create(vertical, Image::IMAGE_2D, 6, 8, 1, Image::IMAGE_FORMAT_R8, 1);
    Image source(vertical);
    ASSERT_EQ(vertical.convertToType(Image::IMAGE_CUBE), 1);
    const int vcells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}};
    for (int f = 0; f < 6; f++)
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 2; x++) {
                // For face 5, texel (0, 0) is read from (1, 1) of its cell, which is source column
                // 3 of row 7, byte 45. The other faces are read upright.
                const int cx = f == 5 ? 1 - x : x, cy = f == 5 ? 1 - y : y;
                EXPECT_EQ(vertical.getFaceMipData(f, 0)[y * 2 + x],
                          source.data[(vcells[f][1] * 2 + cy) * 6 + vcells[f][0] * 2 + cx])
                    << f;
            }
}

TEST(ConvertTypeTest, BlocksEndPlainAndUndecodableOnesOnlyRelabel) {
    Image dxt;
    create(dxt, Image::IMAGE_2D, 8, 16, 1, Image::IMAGE_FORMAT_RGBA8, 1);
    ASSERT_EQ(dxt.compress(Image::IMAGE_FORMAT_DXT5), 1);
    // Two 8x8 layers come out of the 8x16 image, and the result stays in the decompressed format
    // instead of being compressed again.
    ASSERT_EQ(dxt.convertToType(Image::IMAGE_2D_ARRAY), 1);
    EXPECT_EQ(dxt.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(dxt.layers, 2);
    // A 6x6 block cube can't be decoded: relabelled, but never crossed.
    Image odd;
    odd.createCube(6, 6, Image::IMAGE_FORMAT_DXT1);
    // The refused cross may print messages. They are captured to keep the test output quiet, and
    // their text is not checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(odd.convertToType(Image::IMAGE_2D), 0);
    EXPECT_EQ(odd.getType(), Image::IMAGE_CUBE);
    // Going from a cube to a cube array needs no texel access, so it succeeds on the same image
    // that the cross refused, and the block format stays.
    EXPECT_EQ(odd.convertToType(Image::IMAGE_CUBE_ARRAY), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(odd.getFormat(), Image::IMAGE_FORMAT_DXT1);
}

TEST(ConvertTypeTest, PanoramaFaceSizeAndDirections) {
    // The first three sizes are 2:1 panoramas. The last is six times as high as it is wide and
    // yields faces of its full width. Only sizes are checked, so the texels are left unfilled.
    for (const auto &[w, h, face] : std::vector<std::tuple<int, int, int>>{{2048, 1024, 256}, {24, 12, 4}, {10, 5, 1}, {8, 48, 8}}) {
        Image image;
        image.create2D(w, h, Image::IMAGE_FORMAT_R8);
        ASSERT_EQ(image.convertToType(Image::IMAGE_CUBE), 1);
        EXPECT_EQ(image.width, face);
        EXPECT_EQ(image.height, face);
    }
    // Each face's table direction against the listed formula.
    for (int k = 0; k < 6; k++) {
        const float *m = Orvanel::cubeFaceTransforms[k].m;
        for (float u : {-0.75f, 0.25f})
            for (float v : {-0.5f, 0.875f}) {
                const float listed[6][3] = {{1, -v, -u}, {-1, -v, u}, {u, 1, v}, {u, -1, -v}, {u, -v, 1}, {-u, -v, -1}};
                // The matrix is stored by columns, so this is the transform applied to (u, v, -1).
                // For face 0 the columns are close to (0, 0, -1), (0, -1, 0) and (-1, 0, 0), which
                // gives (1, -v, -u). The tolerance absorbs the tiny residues in the table.
                for (int r = 0; r < 3; r++)
                    EXPECT_NEAR(m[r] * u + m[4 + r] * v - m[8 + r], listed[k][r], 1e-6) << k;
            }
    }
    // RG32F texels holding their own (u, v) as the bilinear read places
    // them (texel x at u = x / (W - 1)): every cube texel then holds the
    // panorama coordinates of its direction.
    const int W = 96, H = 48;
    Image panorama;
    panorama.create2D(W, H, Image::IMAGE_FORMAT_RG32F);
    float *texels = reinterpret_cast<float *>(panorama.data);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) texels[(y * W + x) * 2] = float(x) / (W - 1), texels[(y * W + x) * 2 + 1] = float(y) / (H - 1);
    ASSERT_EQ(panorama.convertToType(Image::IMAGE_CUBE), 1);
    const int a = panorama.width;
    // The loops and the final count depend on this size, so a different one ends the test here.
    ASSERT_EQ(a, 8);
    int checked = 0;
    for (int k = 0; k < 6; k++)
        for (int i = 0; i < a; i++)
            for (int j = 0; j < a; j++) {
                // Texel centres are mapped to -1..1: with a = 8, index 0 gives -0.875 and index 7
                // gives 0.875. Rows run along v and columns along u.
                const double u = (2.0 * j + 1) / a - 1, v = (2.0 * i + 1) / a - 1;
                const double listed[6][3] = {{1, -v, -u}, {-1, -v, u}, {u, 1, v}, {u, -1, -v}, {u, -v, 1}, {-u, -v, -1}};
                const double *d = listed[k];
                const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                // Longitude is measured from +Y towards +X, so +Y lands at U = 0.5 and +X at 0.75.
                // V runs from 0 at +Z to 1 at -Z, and needs the normalised z because the listed
                // directions aren't unit length.
                const double U = std::atan2(d[0], d[1]) / (2 * M_PI) + 0.5, V = std::acos(d[2] / length) / M_PI;
                // Texels whose sample straddles the seam or the poles blend
                // across them; the interior is a linear ramp read exactly.
                const double margin = 1.0 / W, vmargin = 1.0 / H;
                if (U < margin || U > 1 - margin || V < vmargin || V > 1 - vmargin) continue;
                const float *got = reinterpret_cast<const float *>(panorama.getFaceMipData(k, 0)) + (i * a + j) * 2;
                EXPECT_NEAR(got[0], U, 1e-3) << k << " " << i << " " << j;
                EXPECT_NEAR(got[1], V, 1e-3) << k << " " << i << " " << j;
                checked++;
            }
    // Keeps the skipping above from emptying the test: with a = 8, more than 288 of the 384 texels
    // must have been compared.
    EXPECT_GT(checked, 6 * a * a * 3 / 4);
}

}  // namespace
