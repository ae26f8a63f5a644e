#pragma once
// TIFF files on libtiff over a File: 2D images of one level in the 8-bit,
// 16-bit and float formats. Strips, tiles and separate planes are read as
// stored; YCbCr, CIELab and the rest go through the library's RGBA reader.
#include <tiffio.h>

class Image;

class ImageLoaderTIF {
public:
    static int info(Image &image, const char *name);
    static int load(Image &image, const char *name);
    static int save(const Image &image, const char *name);

    // The header step of info and load: width, height and the image format.
    static int get_info(TIFF *tif, const char *name, unsigned *width, unsigned *height, int *format);
    // Converts count pixels of one decoded row into the image row at dst.
    static int read_line(TIFF *tif, const char *name, unsigned char *dst, const unsigned char *src, unsigned count,
                         int plane, int channels);

private:
    static int read(Image &image, const char *name, bool pixels);
    static int read_pixels(TIFF *tif, Image &image, const char *name);
};
