#pragma once
// The rules the library-backed readers share: before create2D a header's
// width and height must be at least 1 and the decoded level must stay within
// the reader limit, so no library or image block is asked for more; a read
// that fails after create2D leaves the shape without pixels.
#include <cstdint>

class Image;

namespace Orvanel {

class ImageFileCheck {
public:
    // True when width x height pixels of format may be decoded; otherwise
    // prints "<function>: bad size WxH in \"name\" file\n" and answers false.
    static bool size(const char *function, int64_t width, int64_t height, int format, const char *name);
    // The same for `layers` slices of width x height pixels, when the bytes
    // the file still holds can decode to at most `capacity` bytes.
    static bool size(const char *function, int64_t width, int64_t height, int64_t layers, int format,
                     int64_t capacity, const char *name);
    // What a file of `bytes` bytes may decode to for the run-length and
    // text readers (HDR, Netpbm, SGI): no packet gives more than 256 bytes
    // per stored byte, and 1 MiB more lets tiny files still name small images.
    static int64_t fileCapacity(int64_t bytes);
    // Largest width or height worth handing to a library as its own bound.
    static int64_t maxSide(int format);
    // Frees the pixels of a half-read image; its shape stays.
    static void dropPixels(Image &image);
};

}  // namespace Orvanel
