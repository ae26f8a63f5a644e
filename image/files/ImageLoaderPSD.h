#pragma once
// PSD files as flat images: only the merged image data at the end of the
// file is read, everything between the header and it is skipped. Grey and
// RGB documents of 1 to 4 channels are 2D images of R8..RGBA8 or
// R16..RGBA16; multichannel documents are 3D R8 or R16 images with one
// depth slice per channel. Every value is big-endian.
#include <cstdint>

class Image;

namespace Orvanel {
class File;
}

class ImageLoaderPSD {
public:
    // The header fields up to the colour mode.
    struct Header {
        uint32_t signature = 0;
        int version = 0;
        int reserved[3] = {};
        int channels = 0;
        int height = 0;
        int width = 0;
        int depth = 0;
        int mode = 0;
    };

    static int info(Orvanel::File &file, Image &image, const char *name);
    static int load(Orvanel::File &file, Image &image, const char *name);
    static int save(Orvanel::File &file, const Image &image, const char *name);

    // Reads and checks the 26 header bytes; format and multichannel follow
    // from the colour mode, the channel count and the depth.
    static int read_header(Orvanel::File &file, Header &header, int &format, bool &multichannel, const char *name);

private:
    static int read_pixels(Orvanel::File &file, Image &image, const char *name);
    static int write_pixels(Orvanel::File &file, const Image &image, const char *name);
};
