#pragma once
// Netpbm grey and RGB files, read only: "P2" and "P3" hold ASCII samples
// rescaled to the format's range, "P5" and "P6" bytes or 16-bit samples as
// stored. A maximum value of 256 or more gives the 16-bit formats.
class Image;

namespace Orvanel {
class File;
}

class ImageLoaderPPM {
public:
    // The stream's byte order decides how 16-bit binary samples are read;
    // the dispatcher sets it to most significant byte first.
    static int load(Orvanel::File &file, Image &image, const char *name);

private:
    static int read_pixels(Orvanel::File &file, Image &image, const char *name);
};
