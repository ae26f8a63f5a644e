#pragma once
// Truevision TGA files: colour-mapped, true-colour and greyscale images, raw
// or run-length encoded, read into 2D R8, RG8, RGB8 or RGBA8 images; the
// writer stores level 0 of those four formats uncompressed.
#include <cstddef>

class Image;

namespace Orvanel {
class File;
}

class ImageLoaderTGA {
public:
    struct Header {
        int id_length;
        int colormap_type;
        int image_type;
        int colormap_index;
        int colormap_length;
        int colormap_size;
        int x_origin;
        int y_origin;
        int width;
        int height;
        int pixel_size;
        int descriptor;
    };

    static int info(Image &image, const char *name);
    static int load(Image &image, const char *name);
    static int save(const Image &image, const char *name);

    // Reads and checks the 18 header bytes and picks the format. 0 after a
    // message, or silently when the file ended (the File's error flag tells).
    static int read_header(Orvanel::File &file, Header &header, int &format);
    // count pixels of bytes_per_pixel bytes, raw or run-length; a run that
    // passes count is clipped there. False when the file ends first.
    static bool readPixels(Orvanel::File &file, unsigned char *dst, size_t count, int bytes_per_pixel, bool rle);
    // 16-bit little-endian x1r5g5b5 words into blue, green, red bytes.
    static void expandRGB555(const unsigned char *src, unsigned char *dst, size_t count);
};
