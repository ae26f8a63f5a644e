#pragma once
// The image file layer's front door: a reader or writer chosen by the
// lower-cased extension of the file name, from one table with a row per
// reader. Every read starts from the cleared image; save leaves it alone.
class Image;

namespace Orvanel {
class File;
}

class ImageLoader {
public:
    static int info(Image &image, const char *name);
    static int load(Image &image, const char *name);
    static int load_mipmaps(Image &image, const char *name, int min_mip);
    // quality (0..1) reaches the JPEG writer only.
    static int save(const Image &image, const char *name, float quality);

    // One row: a reader's extensions and its entry for each operation (null
    // when it has none). Every entry gets a closed File that the stream
    // readers open themselves and the others ignore.
    using InfoFunction = int (*)(Orvanel::File &stream, Image &image, const char *name);
    using LoadFunction = int (*)(Orvanel::File &stream, Image &image, const char *name, int min_mip);
    using SaveFunction = int (*)(Orvanel::File &stream, const Image &image, const char *name, float quality);
    enum {
        // The stream reads its 16-bit samples most significant byte first.
        ROW_STREAM_MSB = 1 << 0,
    };
    struct Row {
        const char *const *extensions;  // null-terminated
        int info_extensions;            // how many of the first extensions info knows
        int flags;
        InfoFunction info;
        LoadFunction load;
        LoadFunction load_mipmaps;
        SaveFunction save;
    };
    static const Row *getRows(int *count);
};
