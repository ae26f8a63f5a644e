#pragma once
// Radiance HDR (RGBE) files, read only: 2D RGB32F images of one level, rows
// top to bottom, pixels flat or in the new-style run-length scanlines.
class Image;

namespace Orvanel {
class File;
}

class ImageLoaderHDR {
public:
    static int load(Orvanel::File &file, Image &image, const char *name);

private:
    static int read_pixels(Orvanel::File &file, Image &image, const char *name);
};
