// The library parses and writes the stream over our File; its errors come
// back by longjmp to a frame that holds only trivially destructible locals.
#include "image/files/ImageLoaderPNG.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/files/ImageFileCheck.h"

using Orvanel::File;
using Orvanel::ImageFileCheck;
using Orvanel::Log;

namespace {

constexpr int SIGNATURE_SIZE = 8;
constexpr png_alloc_size_t MAX_CHUNK_BYTES = 8000000;
constexpr png_uint_32 MAX_CACHED_CHUNKS = 1000;

struct FormatRow {
    int colorType;
    int bitDepth;
    int format;
};

const FormatRow formatTable[] = {
    {PNG_COLOR_TYPE_GRAY, 8, Image::IMAGE_FORMAT_R8},         {PNG_COLOR_TYPE_GRAY, 16, Image::IMAGE_FORMAT_R16},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 8, Image::IMAGE_FORMAT_RG8},  {PNG_COLOR_TYPE_GRAY_ALPHA, 16, Image::IMAGE_FORMAT_RG16},
    {PNG_COLOR_TYPE_RGB, 8, Image::IMAGE_FORMAT_RGB8},        {PNG_COLOR_TYPE_RGB, 16, Image::IMAGE_FORMAT_RGB16},
    {PNG_COLOR_TYPE_RGB_ALPHA, 8, Image::IMAGE_FORMAT_RGBA8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16, Image::IMAGE_FORMAT_RGBA16},
};

int formatOf(int colorType, int bitDepth) {
    for (const FormatRow &row : formatTable)
        if (row.colorType == colorType && row.bitDepth == bitDepth) return row.format;
    return -1;
}

const FormatRow *rowOf(int format) {
    for (const FormatRow &row : formatTable)
        if (row.format == format) return &row;
    return nullptr;
}

// A short read would leave stale bytes in the library's buffer, decoded as
// if they were the file's: it is an error.
void readData(png_structp png, png_bytep buffer, size_t length) {
    auto *file = static_cast<File *>(png_get_io_ptr(png));
    if (file->read(buffer, 1, length) != length) png_error(png, "Read Error");
}

// A short write sets the File's error flag, which save tests at its end.
void writeData(png_structp png, png_bytep buffer, size_t length) {
    static_cast<File *>(png_get_io_ptr(png))->write(buffer, 1, length);
}

void flushData(png_structp png) {
    static_cast<File *>(png_get_io_ptr(png))->flush();
}

// The library's text for a chunk longer than png_set_chunk_malloc_max allows;
// a warning about a chunk comes with the chunk's name in front.
constexpr const char *CHUNK_TOO_LARGE = "chunk data is too large";

bool endsWith(const char *text, const char *end) {
    size_t length = strlen(text), endLength = strlen(end);
    return length >= endLength && strcmp(text + length - endLength, end) == 0;
}

// Warnings of a read. The library raises the chunk-size limit only as a
// benign error, which a read turns into a warning and then allocates and
// clears the whole chunk anyway: here it ends the read. Other warnings are
// dropped while the header is read (error pointer set) and printed as the
// library would after it.
void readWarning(png_structp png, png_const_charp message) {
    if (endsWith(message, CHUNK_TOO_LARGE)) png_error(png, message);
    if (png_get_error_ptr(png)) return;
    fprintf(stderr, "libpng warning: %s\n", message);
}

// Row i of level 0, as the library wants them.
png_bytep *makeRows(const Image &image) {
    int height = image.getHeight(0);
    auto *rows = new (std::nothrow) png_bytep[height];
    if (!rows) return nullptr;
    int64_t stride = int64_t(image.getWidth(0)) * image.getPixelSize();
    for (int i = 0; i < height; i++) rows[i] = const_cast<png_bytep>(image.getMipData(0) + i * stride);
    return rows;
}

// Everything a read needs across the library's longjmp, kept outside the
// frame that calls setjmp.
struct PngReadState {
    Image *image;
    const char *name;
    bool pixels;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep *rows = nullptr;
    bool created = false;  // create2D ran: a later failure drops the pixels
    int result = 0;
};

void readPngSteps(PngReadState *state, const char *function) {
    unsigned width, height;
    int format;
    png_set_sig_bytes(state->png, SIGNATURE_SIZE);
    if (!ImageLoaderPNG::get_info(state->png, state->info, state->name, &width, &height, &format)) return;
    if (!ImageFileCheck::size(function, width, height, format, state->name)) return;
    if (!state->pixels) {
        state->result = state->image->create2D(int(width), int(height), format, 1, 0, 0);
        return;
    }
    if (!state->image->create2D(int(width), int(height), format, 1, 0, 1)) return;
    state->created = true;
    state->rows = makeRows(*state->image);
    if (!state->rows) {
        Log::error("%s: can't load image\n", function);
        return;
    }
    png_read_image(state->png, state->rows);
    png_read_end(state->png, nullptr);
    state->result = 1;
}

// The setjmp frame: false when the library jumped back with an error.
bool guardedPngRead(PngReadState *state, const char *function) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    readPngSteps(state, function);
    return true;
}

struct PngWriteState {
    const Image *image;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep *rows = nullptr;
    const FormatRow *row = nullptr;
};

void writePngSteps(PngWriteState *state) {
    const Image &image = *state->image;
    png_set_IHDR(state->png, state->info, image.getWidth(0), image.getHeight(0), state->row->bitDepth,
                 state->row->colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state->png, state->info);
    if (state->row->bitDepth == 16) png_set_swap(state->png);
    state->rows = makeRows(image);
    if (!state->rows) png_error(state->png, "out of memory");
    png_write_image(state->png, state->rows);
    png_write_end(state->png, nullptr);
}

bool guardedPngWrite(PngWriteState *state) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    writePngSteps(state);
    return true;
}

}  // namespace

int ImageLoaderPNG::get_info(png_structp png, png_infop info, const char *name, unsigned *width, unsigned *height,
                             int *format) {
    *width = 0;
    *height = 0;
    *format = -1;
    static int quiet = 1;
    png_set_error_fn(png, &quiet, nullptr, readWarning);
    png_read_info(png, info);
    png_uint_32 w, h;
    int bitDepth, colorType;
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (bitDepth < 8) png_set_expand(png);
    if (bitDepth == 16) png_set_swap(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
    double gamma;
    if (png_get_gAMA(png, info, &gamma)) png_set_gamma(png, 2.2, gamma);
    // Adam7 files are deinterlaced by the library in png_read_image.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    png_set_error_fn(png, nullptr, nullptr, readWarning);
    *format = formatOf(colorType, bitDepth);
    if (*format < 0) {
        Log::error("ImageLoaderPNG::get_info(): unsupported format %d %d in \"%s\" file\n", colorType, bitDepth, name);
        return 0;
    }
    *width = w;
    *height = h;
    return 1;
}

int ImageLoaderPNG::read(Image &image, const char *name, bool pixels) {
    const char *function = pixels ? "ImageLoaderPNG::load()" : "ImageLoaderPNG::info()";
    File file;
    if (!file.open(name, "rb")) {
        Log::error("%s: can't open \"%s\" file\n", function, name);
        return 0;
    }
    png_byte signature[SIGNATURE_SIZE];
    if (file.read(signature, 1, SIGNATURE_SIZE) != SIGNATURE_SIZE || png_sig_cmp(signature, 0, SIGNATURE_SIZE)) {
        Log::error("%s: wrong signature in \"%s\" file\n", function, name);
        return 0;
    }
    PngReadState state{&image, name, pixels};
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!state.png) {
        Log::error("%s: can't create read struct for \"%s\" file\n", function, name);
        return 0;
    }
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        Log::error("%s: can't create info struct for \"%s\" file\n", function, name);
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        return 0;
    }
    // The library's own bounds, so that no chunk or row asks for more than a
    // decodable image could need.
    int64_t side = ImageFileCheck::maxSide(Image::IMAGE_FORMAT_RGBA16);
    png_set_user_limits(state.png, png_uint_32(side), png_uint_32(side));
    // Ancillary chunks get libpng's suggested bounds, which this build of the
    // library leaves off: a hostile chunk length would otherwise be
    // allocated whole, and a flood of text chunks kept.
    png_set_chunk_malloc_max(state.png, MAX_CHUNK_BYTES);
    png_set_chunk_cache_max(state.png, MAX_CACHED_CHUNKS);
    png_set_read_fn(state.png, &file, readData);
    if (!guardedPngRead(&state, function)) Log::error("%s: can't load image\n", function);
    if (!state.result && state.created) ImageFileCheck::dropPixels(image);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    delete[] state.rows;
    return state.result;
}

int ImageLoaderPNG::info(Image &image, const char *name) {
    return read(image, name, false);
}

int ImageLoaderPNG::load(Image &image, const char *name) {
    return read(image, name, true);
}

int ImageLoaderPNG::save(const Image &image, const char *name) {
    if (image.getType() != Image::IMAGE_2D) {
        Log::error("ImageLoaderPNG::save(): bad image type %s\n", image.getTypeName());
        return 0;
    }
    // What has no PNG form is refused before anything is created.
    PngWriteState state{&image};
    state.row = rowOf(image.getFormat());
    if (!state.row) {
        Log::error("ImageLoaderPNG::save(): can't save %s format into the \"%s\" file\n",
                   Image::getFormatNameOrUnknown(image.getFormat()), name);
        return 0;
    }
    File file;
    if (!file.openForSave(name)) {
        Log::error("ImageLoaderPNG::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!state.png) {
        Log::error("ImageLoaderPNG::save(): can't create write struct for \"%s\" file\n", name);
        return 0;
    }
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        Log::error("ImageLoaderPNG::save(): can't create info struct for \"%s\" file\n", name);
        png_destroy_write_struct(&state.png, nullptr);
        return 0;
    }
    png_set_write_fn(state.png, &file, writeData, flushData);
    bool written = guardedPngWrite(&state);
    png_destroy_write_struct(&state.png, &state.info);
    delete[] state.rows;
    if (!written) {
        Log::error("ImageLoaderPNG::save(): can't save image\n");
        return 0;
    }
    if (!file.commit()) {
        Log::error("ImageLoaderPNG::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}
