// Mirrors of 2D images and 2D arrays: every level of every layer in every
// element class, the block detour, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "image/Image.h"
#include "ImageTestSupport.h"

namespace {

using ImageTest::errorsOf;

// Mirrors small images and compares each pixel's bytes with those at the mirrored place in a copy
// taken beforehand. The plain formats go through expectMirrored, which walks the layers and levels
// using pixelAt, and a second mirror must restore the original. Block images are checked by
// decoding the result, and refusals by their return value, exact message and, where it matters,
// unchanged contents. The copies have to own their pixels, since the mirrors change the image
// itself.
void fillBytes(Image &image, int seed) {
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(i * 31 + seed);
}

// Pixel (x, y) of a level of a layer, as bytes.
const unsigned char *pixelAt(const Image &image, int layer, int mip, int x, int y) {
    // Rows are packed without padding, so a row is the level's own width times the pixel size. The
    // 64-bit cast comes before the multiplication to keep large images from overflowing an int.
    return image.getLayerMipData(layer, mip) + (int64_t(y) * image.getWidth(mip) + x) * image.getPixelSize();
}

// After the mirror, every pixel holds what the mirrored place held before.
void expectMirrored(const Image &after, const Image &before, bool inX) {
    // Comparing bytes instead of floats matters, because the fill pattern can form NaNs, which
    // never equal themselves. With w = 5, x = 1 is compared with x = 3, and the middle column x =
    // 2 with itself.
    for (int layer = 0; layer < after.layers; layer++) {
        for (int mip = 0; mip < after.mipmaps; mip++) {
            const int w = after.getWidth(mip), h = after.getHeight(mip);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    ASSERT_EQ(memcmp(pixelAt(after, layer, mip, x, y),
                                     pixelAt(before, layer, mip, inX ? w - 1 - x : x, inX ? y : h - 1 - y),
                                     after.getPixelSize()),
                              0)
                        << "layer " << layer << " mip " << mip << " at " << x << "," << y;
        }
    }
}

// The formats cover pixels of 1, 3, 6, 8 and 16 bytes.
TEST(ImageFlipTest, EveryLevelOfEveryLayerInEveryClass) {
    for (int format : {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGB16,
                       Image::IMAGE_FORMAT_RGBA16F, Image::IMAGE_FORMAT_RG32F, Image::IMAGE_FORMAT_RGBA32F}) {
        for (bool inX : {true, false}) {
            for (bool array : {false, true}) {
                SCOPED_TRACE(std::string(Image::getFormatName(format)) + (inX ? " flipX" : " flipY") +
                             (array ? " array" : ""));
                Image image;
                // 8x2 with 4 levels reaches the 2x1 and 1x1 levels; 5x7 has odd sides.
                if (array)
                    image.create2DArray(5, 7, 3, format, 3);
                else
                    image.create2D(8, 2, format, 4);
                fillBytes(image, format);
                Image before(image);
                ASSERT_EQ(inX ? image.flipX() : image.flipY(), 1);
                // A failed ASSERT in the helper only leaves the helper; the test then goes on to
                // the second mirror.
                expectMirrored(image, before, inX);
                ASSERT_EQ(inX ? image.flipX() : image.flipY(), 1);
                EXPECT_EQ(memcmp(image.data, before.data, before.getSize()), 0) << "twice restores";
            }
        }
    }
}

TEST(ImageFlipTest, BlockImagesAreDecodedMirroredAndEncodedAgain) {
    Image image;
    image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    // Each half fills whole 4 x 4 blocks with a single value, 0 or 255, so DXT5 loses nothing and
    // the decoded pixels can be compared exactly.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) memset(image.data + (y * 8 + x) * 4, x < 4 ? 0 : 255, 4);
    ASSERT_EQ(image.compress(Image::IMAGE_FORMAT_DXT5), 1);
    ASSERT_EQ(image.flipX(), 1);
    EXPECT_EQ(image.format, Image::IMAGE_FORMAT_DXT5);
    ASSERT_EQ(image.decompress(), 1);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) ASSERT_EQ(image.data[(y * 8 + x) * 4], x < 4 ? 255 : 0) << x << "," << y;

    Image odd;
    // 6 is not a multiple of the block side 4, so the decoding step refuses. Its message must be
    // the only one: flipY passes the failure on without adding its own.
    odd.create2D(6, 4, Image::IMAGE_FORMAT_DXT1);
    fillBytes(odd, 3);
    Image before(odd);
    int result = -1;
    EXPECT_EQ(errorsOf([&] { result = odd.flipY(); }), "Image::decompress(): can't decompress 6x4 image\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(memcmp(odd.data, before.data, before.getSize()), 0);
}

TEST(ImageFlipTest, Refusals) {
    Image cube;
    // The cube holds blocks on purpose, so that decoding ahead of the type check would show in its
    // format at the end.
    cube.createCube(4, 4, Image::IMAGE_FORMAT_DXT1);
    Image volume;
    volume.create3D(2, 2, 2, Image::IMAGE_FORMAT_R8);
    Image empty;
    // The trailing 0 gives an image with a size and a format but no pixels, which both mirrors
    // must report as not loaded.
    empty.create2D(2, 2, Image::IMAGE_FORMAT_R8, 1, 1, 0);
    struct Refusal {
        // The callables hold references to the images above, so those must outlive the table.
        std::function<int()> run;
        const char *message;
    };
    const Refusal refusals[] = {
        {[&] { return cube.flipY(); }, "Image::flipY(): can't flip Cube image\n"},
        {[&] { return volume.flipX(); }, "Image::flipX(): can't flip 3D image\n"},
        {[&] { return empty.flipX(); }, "Image::flipX(): image is not loaded\n"},
        {[&] { return empty.flipY(); }, "Image::flipY(): image is not loaded\n"},
    };
    for (const Refusal &refusal : refusals) {
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = refusal.run(); }), refusal.message);
        EXPECT_EQ(result, 0) << refusal.message;
    }
    // The type is refused before any decoding: the cube's blocks stay.
    EXPECT_EQ(cube.format, Image::IMAGE_FORMAT_DXT1);
}

}  // namespace
