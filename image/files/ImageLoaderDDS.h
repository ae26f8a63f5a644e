#pragma once
// DirectDraw Surface files: the legacy header with its pixel-format block
// and the DX10 extension, for every image type and all formats but RGB16,
// RGB16F and RGB32F (RGBA4 has no DX10 form). The FourCCs "ZLC1", "ZLC2"
// and "LZ40" carry one packed record that unpackFileCompression unpacks.
#include <cstddef>
#include <cstdint>

class Image;

namespace Orvanel {
class File;
class Stream;
}  // namespace Orvanel

class ImageLoaderDDS {
public:
    // The 32 header values in file order, magic first.
    struct Header {
        uint32_t magic;
        uint32_t size;
        uint32_t flags;
        uint32_t height;
        uint32_t width;
        uint32_t pitch;
        uint32_t depth;
        uint32_t mipmaps;
        uint32_t reserved[11];
        uint32_t pf_size;
        uint32_t pf_flags;
        uint32_t fourcc;
        uint32_t bit_count;
        uint32_t masks[4];  // red, green, blue, alpha
        uint32_t caps;
        uint32_t caps2;
        uint32_t caps3;
        uint32_t caps4;
        uint32_t reserved2;
    };
    // All zero when the file has no DX10 header.
    struct HeaderDX10 {
        uint32_t dxgi_format;
        uint32_t dimension;
        uint32_t misc_flag;
        uint32_t array_size;
        uint32_t misc_flags2;
    };

    static int info(Orvanel::File &file, Image &image, const char *name);
    static int load(Orvanel::File &file, Image &image, const char *name);
    // Levels from min_mip on (a negative one counts as 0); 2D and 2D array files.
    static int load(Orvanel::File &file, Image &image, const char *name, int min_mip);
    static int save(Orvanel::File &file, const Image &image, const char *name);

    // Reads and checks the header and detects the format. 0 after a message,
    // or silently when the stream ended (its error flag tells).
    static int read_header(Orvanel::Stream &stream, Header &header, HeaderDX10 &dx10, int &format);
    // The image's type and shape from the header, without data.
    static int createImage(const Header &header, const HeaderDX10 &dx10, Image &image, int format);
    // Rewrites a legacy RGB8 (pixel_size 3) or RGBA8 (4) block in place as
    // red, green, blue (alpha) by the header's masks; a zero mask gives 255.
    static void get_offset(unsigned char *data, size_t size, const Header &header, int pixel_size);
};
