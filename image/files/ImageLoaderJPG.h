#pragma once
// JPEG files on libjpeg (IJG interface, API 6.2): 2D images of one level in
// R8 (greyscale) or RGB8. Any other component count is refused.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

class Image;

class ImageLoaderJPG {
public:
    static int info(Image &image, const char *name);
    static int load(Image &image, const char *name);
    // quality is a fraction 0..1 (clamped; NaN counts as 0).
    static int save(const Image &image, const char *name, float quality);

    // Error manager: print the library's message, then jump back.
    static void error_exit(j_common_ptr cinfo);
    static void output_message(j_common_ptr cinfo);
    // Source manager over a File.
    static boolean fill_input_buffer(j_decompress_ptr cinfo);
    static void skip_input_data(j_decompress_ptr cinfo, long count);
    // Destination manager over a File.
    static void init_destination(j_compress_ptr cinfo);
    static boolean empty_output_buffer(j_compress_ptr cinfo);
    static void term_destination(j_compress_ptr cinfo);

private:
    static int read(Image &image, const char *name, bool pixels);
};
