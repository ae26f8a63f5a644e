#pragma once
// OpenEXR files on tinyexr, parsed and written in memory: 2D scanline images
// of one level in the half and float formats (unsigned-int channels as
// 16-bit integers). There is no header-only reader.
class Image;

class ImageLoaderExr {
public:
    static int load(Image &image, const char *name);
    static int save(const Image &image, const char *name);
};
