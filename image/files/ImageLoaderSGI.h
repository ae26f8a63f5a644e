#pragma once
// SGI image files, read only: verbatim or run-length planes of 1 to 4
// channels, 1 or 2 bytes each, as 2D images of R8..RGBA8 or R16..RGBA16.
// Scanlines are stored bottom-up, every value big-endian.
class Image;

class ImageLoaderSGI {
public:
    static int load(Image &image, const char *name);
};
