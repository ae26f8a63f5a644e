// The extension table and the four operations that walk it, with the Image
// methods that forward to them.
#include "image/files/ImageLoader.h"

#include <cstring>

#include "core/File.h"
#include "core/Log.h"
#include "core/String.h"
#include "image/Image.h"
#include "image/files/ImageLoaderDDS.h"
#include "image/files/ImageLoaderExr.h"
#include "image/files/ImageLoaderHDR.h"
#include "image/files/ImageLoaderIES.h"
#include "image/files/ImageLoaderJPG.h"
#include "image/files/ImageLoaderPNG.h"
#include "image/files/ImageLoaderPPM.h"
#include "image/files/ImageLoaderPSD.h"
#include "image/files/ImageLoaderSGI.h"
#include "image/files/ImageLoaderTGA.h"
#include "image/files/ImageLoaderTIF.h"

using Orvanel::File;
using Orvanel::Log;

namespace {

// Each reader's entries in the table's uniform form.
const char *const textureExtensions[] = {"texture", nullptr};
const char *const ddsExtensions[] = {"dds", nullptr};
const char *const tgaExtensions[] = {"tga", nullptr};
const char *const pngExtensions[] = {"png", nullptr};
// info knows only the first.
const char *const jpegExtensions[] = {"jpg", "jpeg", "jpe", "jif", "jfif", "jfi", nullptr};
// Both names count for info, so this list's row sets info_extensions to 2. Reordering a list or
// adding to its front changes which names info accepts.
const char *const tiffExtensions[] = {"tif", "tiff", nullptr};
const char *const exrExtensions[] = {"exr", nullptr};
const char *const psdExtensions[] = {"psd", nullptr};
const char *const iesExtensions[] = {"ies", nullptr};
const char *const hdrExtensions[] = {"hdr", nullptr};
const char *const ppmExtensions[] = {"ppm", "pgm", nullptr};
const char *const sgiExtensions[] = {"sgi", "bw", "la", "int", "inta", "rgb", "rgba", nullptr};

// One row per reader. The lambdas capture nothing, so they convert to plain function pointers, and
// each drops the arguments its reader has no use for. A null entry means that the operation is not
// offered, and find treats it like an unknown extension. No extension appears in two rows, so the
// order of the rows does not affect the result.
const ImageLoader::Row rows[] = {
    {textureExtensions, 1, 0, [](File &, Image &image, const char *name) { return image.info_stream(name); },
     [](File &, Image &image, const char *name, int) { return image.load_file(name, 0); },
     [](File &, Image &image, const char *name, int min_mip) { return image.load_file(name, min_mip); },
     [](File &, const Image &image, const char *name, float) { return image.save_file(name); }},
    {ddsExtensions, 1, 0, ImageLoaderDDS::info,
     [](File &stream, Image &image, const char *name, int) { return ImageLoaderDDS::load(stream, image, name); },
     [](File &stream, Image &image, const char *name, int min_mip) {
         // Besides the texture row, this is the only row with a load_mipmaps entry. For the other
         // formats a read from a given mip level finds no row.
         return ImageLoaderDDS::load(stream, image, name, min_mip);
     },
     [](File &stream, const Image &image, const char *name, float) {
         return ImageLoaderDDS::save(stream, image, name);
     }},
    {tgaExtensions, 1, 0, [](File &, Image &image, const char *name) { return ImageLoaderTGA::info(image, name); },
     [](File &, Image &image, const char *name, int) { return ImageLoaderTGA::load(image, name); }, nullptr,
     [](File &, const Image &image, const char *name, float) { return ImageLoaderTGA::save(image, name); }},
    {pngExtensions, 1, 0, [](File &, Image &image, const char *name) { return ImageLoaderPNG::info(image, name); },
     [](File &, Image &image, const char *name, int) { return ImageLoaderPNG::load(image, name); }, nullptr,
     [](File &, const Image &image, const char *name, float) { return ImageLoaderPNG::save(image, name); }},
    {jpegExtensions, 1, 0, [](File &, Image &image, const char *name) { return ImageLoaderJPG::info(image, name); },
     [](File &, Image &image, const char *name, int) { return ImageLoaderJPG::load(image, name); }, nullptr,
     [](File &, const Image &image, const char *name, float quality) {
         // The one save entry that passes quality on.
         return ImageLoaderJPG::save(image, name, quality);
     }},
    {tiffExtensions, 2, 0, [](File &, Image &image, const char *name) { return ImageLoaderTIF::info(image, name); },
     [](File &, Image &image, const char *name, int) { return ImageLoaderTIF::load(image, name); }, nullptr,
     [](File &, const Image &image, const char *name, float) { return ImageLoaderTIF::save(image, name); }},
    {exrExtensions, 0, 0, nullptr,
     [](File &, Image &image, const char *name, int) { return ImageLoaderExr::load(image, name); }, nullptr,
     [](File &, const Image &image, const char *name, float) { return ImageLoaderExr::save(image, name); }},
    {psdExtensions, 1, 0, ImageLoaderPSD::info,
     [](File &stream, Image &image, const char *name, int) { return ImageLoaderPSD::load(stream, image, name); },
     nullptr,
     [](File &stream, const Image &image, const char *name, float) {
         return ImageLoaderPSD::save(stream, image, name);
     }},
    {iesExtensions, 1, 0, [](File &, Image &image, const char *name) { return ImageLoaderIES::info(image, name); },
     [](File &, Image &image, const char *name, int) { return ImageLoaderIES::load(image, name); }, nullptr, nullptr},
    {hdrExtensions, 0, 0, nullptr,
     [](File &stream, Image &image, const char *name, int) { return ImageLoaderHDR::load(stream, image, name); },
     nullptr, nullptr},
    // 16-bit Netpbm samples are big-endian.
    {ppmExtensions, 0, ImageLoader::ROW_STREAM_MSB, nullptr,
     [](File &stream, Image &image, const char *name, int) { return ImageLoaderPPM::load(stream, image, name); },
     nullptr, nullptr},
    {sgiExtensions, 0, 0, nullptr,
     [](File &, Image &image, const char *name, int) { return ImageLoaderSGI::load(image, name); }, nullptr, nullptr},
};

// The longest known extension is "texture"; anything longer is unknown, so
// a short buffer decides it.
constexpr int MAX_EXTENSION = 15;

// The name's extension with only 'A'..'Z' lowered (UTF-8 bytes stay); an
// empty text when it is too long to be one of the table's.
void lowerExtension(const char *name, char (&out)[MAX_EXTENSION + 1]) {
    // A null name is handled as an empty one, so it ends as an unknown extension.
    Orvanel::StringStack<256> extension = Orvanel::String::extension(name ? name : "");
    out[0] = '\0';
    // Has to come before the copy: 15 characters and their terminator fill out exactly. Leaving
    // out empty makes find give up at once.
    if (extension.size() > MAX_EXTENSION) return;
    // The bound is inclusive so that the terminator is copied too: "PNG" takes four rounds and
    // gives "png".
    for (int i = 0; i <= extension.size(); i++) {
        char c = extension.get()[i];
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
}

// Selects which entry of a row find must see and which one read calls.
enum Operation { INFO, LOAD, LOAD_MIPMAPS, SAVE };

// The row whose extensions hold the name's and that has an entry for the
// operation, or null.
const ImageLoader::Row *find(Operation operation, const char *name) {
    char extension[MAX_EXTENSION + 1];
    lowerExtension(name, extension);
    // Covers both a name without an extension and one whose extension is too long.
    if (!extension[0]) return nullptr;
    for (const ImageLoader::Row &row : rows) {
        // A row without the entry is passed over, so loading an "ies" file works while saving one
        // reports an unknown format.
        bool has = (operation == INFO && row.info) || (operation == LOAD && row.load) ||
                   (operation == LOAD_MIPMAPS && row.load_mipmaps) || (operation == SAVE && row.save);
        if (!has) continue;
        for (int i = 0; row.extensions[i]; i++) {
            // Only the first info_extensions names count for info. With "photo.jpeg", load matches
            // the second name of the JPEG row, but info stops after "jpg" and finds nothing.
            if (operation == INFO && i >= row.info_extensions) break;
            if (strcmp(row.extensions[i], extension) == 0) return &row;
        }
    }
    return nullptr;
}

// The closed stream a row's entry gets.
void prepare(const ImageLoader::Row &row, File &stream) {
    // Set before the entry runs, because the entry opens the stream itself.
    if (row.flags & ImageLoader::ROW_STREAM_MSB) stream.setByteOrder(File::STREAM_MSB);
}

// The three reads: the cleared image first, then the row's entry; only
// load reports an extension it does not know.
int read(Operation operation, Image &image, const char *name, int min_mip) {
    // Comes before the lookup, so the old contents are gone even when the extension turns out to
    // be unknown.
    image.clear();
    const ImageLoader::Row *row = find(operation, name);
    if (!row) {
        // info and load_mipmaps fail silently here, and their callers have only the 0 to go by.
        if (operation == LOAD) Log::error("ImageLoader::load(): unknown format of \"%s\" file\n", name);
        return 0;
    }
    // Lives until the entry returns, so an entry must not keep a reference to it.
    File stream;
    prepare(*row, stream);
    // info has its own signature without min_mip, so it can't share the selection below.
    if (operation == INFO) return row->info(stream, image, name);
    return (operation == LOAD ? row->load : row->load_mipmaps)(stream, image, name, min_mip);
}

}  // namespace

// Gives read access to the table itself; the rows are static and must not be freed.
const ImageLoader::Row *ImageLoader::getRows(int *count) {
    *count = static_cast<int>(sizeof(rows) / sizeof(rows[0]));
    return rows;
}

int ImageLoader::info(Image &image, const char *name) {
    return read(INFO, image, name, 0);
}

int ImageLoader::load(Image &image, const char *name) {
    return read(LOAD, image, name, 0);
}

int ImageLoader::load_mipmaps(Image &image, const char *name, int min_mip) {
    return read(LOAD_MIPMAPS, image, name, min_mip);
}

// Unlike the reads it takes the image as const and clears nothing, so a failed save leaves the
// image as it was.
int ImageLoader::save(const Image &image, const char *name, float quality) {
    // Tested before the name, so an empty image is reported as such even when the extension is
    // unknown as well.
    if (!image.isLoaded()) {
        Log::error("ImageLoader::save(): image is not loaded\n");
        return 0;
    }
    const Row *row = find(SAVE, name);
    if (!row) {
        Log::error("ImageLoader::save(): unknown format of \"%s\" file\n", name);
        return 0;
    }
    File stream;
    prepare(*row, stream);
    // The writer's result is returned as it is; quality is not clamped to 0..1 on the way.
    return row->save(stream, image, name, quality);
}

// Image methods ---------------------------------------------------------------

Image::Image(const char *name) : Image(Zeroed{}) {
    // The delegated constructor has finished by now, so clear() inside the load works on
    // initialised fields. The result is dropped, and the caller has to ask the image whether it
    // holds anything.
    load(name);
}

int Image::info(const char *name) { return ImageLoader::info(*this, name); }

int Image::load(const char *name) { return ImageLoader::load(*this, name); }

// The int argument selects the mip-skipping read: mip 2 makes the third level of the file the
// first of the image. Passing 0 still goes through load_mipmaps, so a PNG name fails here although
// load(name) accepts it.
int Image::load(const char *name, int mip) { return ImageLoader::load_mipmaps(*this, name, mip); }

int Image::saveAs(const char *name, float quality) const { return ImageLoader::save(*this, name, quality); }
