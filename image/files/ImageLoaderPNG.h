#pragma once
// PNG files on libpng: 2D images of one level in R8..RGBA8 and R16..RGBA16.
// Palettes, transparency and depths below 8 are expanded on reading; a gAMA
// chunk is corrected towards display gamma 2.2.
#include <png.h>

class Image;

class ImageLoaderPNG {
public:
    static int info(Image &image, const char *name);
    static int load(Image &image, const char *name);
    static int save(const Image &image, const char *name);

    // The header step of info and load: the transforms, then the format.
    static int get_info(png_structp png, png_infop info, const char *name, unsigned *width, unsigned *height,
                        int *format);

private:
    static int read(Image &image, const char *name, bool pixels);
};
