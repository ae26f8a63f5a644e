// The library codes the stream through our source, destination and error
// managers over a File; its errors come back by longjmp to a frame that
// holds only trivially destructible locals.
#include "image/files/ImageLoaderJPG.h"

#include <csetjmp>
#include <cmath>
#include <cstring>

#include <jerror.h>

#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/ImageReadLimit.h"
#include "image/files/ImageFileCheck.h"

using Orvanel::File;
using Orvanel::ImageFileCheck;
using Orvanel::ImageReadLimit;
using Orvanel::Log;

namespace {

// Size of one transfer between the library and the file, for reading and writing alike.
constexpr size_t BUFFER_SIZE = 4096;
// A progressive file may hold any number of scans, each of which costs a pass
// over the coefficients: more than this is no real image.
constexpr int MAX_SCANS = 1000;
// Must lie above the library's own message codes. It equals MAX_SCANS by value only, and the two
// can change separately.
constexpr int TOO_MANY_SCANS = 1000;  // our one add-on message code
const char *const addonMessages[] = {"Too many scans (more than %d)", nullptr};

// pub has to stay the first member: the library passes around a pointer to it, and error_exit
// casts that pointer back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// As in ErrorManager, pub comes first for the cast back. The file is borrowed from read and must
// stay open until decoding ends.
struct SourceManager {
    jpeg_source_mgr pub;
    JOCTET buffer[BUFFER_SIZE];
    File *file;
};

struct DestinationManager {
    jpeg_destination_mgr pub;
    JOCTET buffer[BUFFER_SIZE];
    File *file;
};

void setupErrors(ErrorManager &errors) {
    // The standard setup fills in every field, so our handlers have to be put in after it. Its own
    // error_exit would end the process.
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ImageLoaderJPG::error_exit;
    errors.pub.output_message = ImageLoaderJPG::output_message;
    errors.pub.addon_message_table = addonMessages;
    // The library finds the text at code minus first code, so this one code selects entry 0.
    errors.pub.first_addon_message = TOO_MANY_SCANS;
    errors.pub.last_addon_message = TOO_MANY_SCANS;
}

// The library calls this as its progress monitor while it works through the scans. With 1000
// allowed, scan 1001 raises the error, which leaves through error_exit.
void countScans(j_common_ptr cinfo) {
    auto *decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > MAX_SCANS) ERREXIT1(cinfo, TOO_MANY_SCANS, MAX_SCANS);
}

// Serves as both init_source and term_source: readSteps sets the start state itself, and the
// buffer goes with the library's pool.
void noSource(j_decompress_ptr) {}

// Memory the library may use: the largest decoded image, and as much again
// for the coefficients a multi-scan file keeps (there is no backing store,
// so a file that needs more fails inside the library).
long memoryBound() {
    // The fixed part is 16 MiB, which leaves room for the library's own tables when the decoded
    // limit is small.
    return long(ImageReadLimit::getDecodedSize() * 3 + (long(16) << 20));
}

// Lives on the heap because locals changed after setjmp have no reliable value once longjmp
// returns there. read still needs created and result at that point.
struct ReadState {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    Image *image;
    const char *name;
    const char *function;
    File *file;
    bool pixels;
    // Set once create2D has succeeded with pixels, so that read knows a later failure must drop
    // them.
    bool created = false;
    int result = 0;
};

void readSteps(ReadState *state) {
    jpeg_decompress_struct &cinfo = state->cinfo;
    // Taken from the library's permanent pool, so jpeg_destroy_decompress frees it after an error
    // jump as well.
    auto *source = static_cast<SourceManager *>(
        (*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(SourceManager)));
    source->pub.next_input_byte = nullptr;
    // An empty buffer makes the library call fill_input_buffer for its first byte.
    source->pub.bytes_in_buffer = 0;
    source->pub.init_source = noSource;
    source->pub.fill_input_buffer = ImageLoaderJPG::fill_input_buffer;
    source->pub.skip_input_data = ImageLoaderJPG::skip_input_data;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = noSource;
    source->file = state->file;
    cinfo.src = &source->pub;
    // The limit has to be in place before decoding starts, since the large coefficient arrays are
    // allocated then.
    cinfo.mem->max_memory_to_use = memoryBound();
    state->progress.progress_monitor = countScans;
    cinfo.progress = &state->progress;

    // TRUE makes a file that holds only tables and no image an error.
    jpeg_read_header(&cinfo, TRUE);
    // Fills in output_components without starting to decode, so format and size can be refused
    // before the costly part.
    jpeg_calc_output_dimensions(&cinfo);
    // Files that decode to four components, such as CMYK, end up as -1 and are refused.
    int format = cinfo.output_components == 1   ? Image::IMAGE_FORMAT_R8
                 : cinfo.output_components == 3 ? Image::IMAGE_FORMAT_RGB8
                                                : -1;
    if (format < 0) {
        Log::error("%s: unsupported format in \"%s\" file\n", state->function, state->name);
        return;
    }
    if (!ImageFileCheck::size(state->function, cinfo.image_width, cinfo.image_height, format, state->name)) return;
    // Info passes through here too. For a file of several scans this call reads them all in, so
    // the scan limit and the memory bound apply to info as well.
    jpeg_start_decompress(&cinfo);
    Image &image = *state->image;
    if (!state->pixels) {
        // Returning in the middle of decoding is fine, because jpeg_destroy_decompress may be
        // called at any stage.
        state->result = image.create2D(int(cinfo.image_width), int(cinfo.image_height), format, 1, 0, 0);
        return;
    }
    if (!image.create2D(int(cinfo.image_width), int(cinfo.image_height), format, 1, 0, 1)) return;
    state->created = true;
    // Rows lie in the image without padding: 5 RGB pixels take 15 bytes.
    size_t stride = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each row is decoded straight into the image. The library advances output_scanline
        // itself, so the pointer is worked out anew every time.
        JSAMPROW row = image.getMipData(0) + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // Set only after the finish call, which can still fail and jump.
    state->result = 1;
}

// The frame that called setjmp must still be active when longjmp runs, so the steps are called
// from inside it. True means only that no error jumped: an unsupported format also returns true,
// with result left at 0.
bool guardedRead(ReadState *state) {
    if (setjmp(state->errors.jump)) return false;
    readSteps(state);
    return true;
}

// On the heap like ReadState. Image and file are borrowed from save.
struct WriteState {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    const Image *image;
    File *file;
    int quality;
};

void writeSteps(WriteState *state) {
    jpeg_compress_struct &cinfo = state->cinfo;
    const Image &image = *state->image;
    // The buffer pointers are not set here, because jpeg_start_compress calls init_destination
    // before it writes anything.
    auto *destination = static_cast<DestinationManager *>((*cinfo.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(DestinationManager)));
    destination->pub.init_destination = ImageLoaderJPG::init_destination;
    destination->pub.empty_output_buffer = ImageLoaderJPG::empty_output_buffer;
    destination->pub.term_destination = ImageLoaderJPG::term_destination;
    destination->file = state->file;
    cinfo.dest = &destination->pub;
    // The defaults depend on in_color_space, which save has already set. They include a quality of
    // their own, so ours has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, state->quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    size_t stride = size_t(image.getWidth(0)) * size_t(image.getPixelSize());
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library's row type is not const, but compression only reads the samples.
        JSAMPROW row = const_cast<JSAMPROW>(image.getMipData(0) + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes out the remaining data and calls term_destination for the last partial buffer.
    jpeg_finish_compress(&cinfo);
}

bool guardedWrite(WriteState *state) {
    if (setjmp(state->errors.jump)) return false;
    writeSteps(state);
    return true;
}

// Reads what the file has; a cut file ends in a warning and an end-of-image
// marker, so the library finishes with what it decoded.
// The next bytes of the file; past its end an EOI marker, and false.
bool refill(j_decompress_ptr cinfo) {
    auto *source = reinterpret_cast<SourceManager *>(cinfo->src);
    size_t count = source->file->read(source->buffer, 1, BUFFER_SIZE);
    bool data = count != 0;
    if (!data) {
        // Position 0 after a read that gave nothing means the file is empty, which is an error and
        // not a cut image.
        if (source->file->tell() == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = count;
    // The fill callback ignores this result, since the marker is valid input. The skip callback
    // uses it to stop.
    return data;
}

}  // namespace

void ImageLoaderJPG::error_exit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    // The library does not expect this function to return. The jump lands in guardedRead or
    // guardedWrite, whichever is running.
    longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

// Replaces the library's printing to stderr, so warnings and errors both reach the log.
void ImageLoaderJPG::output_message(j_common_ptr cinfo) {
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    Log::error("ImageLoaderJPG::output_message(): %s\n", buffer);
}

boolean ImageLoaderJPG::fill_input_buffer(j_decompress_ptr cinfo) {
    refill(cinfo);
    // FALSE would tell the library to suspend and wait for more data. That cannot happen here, as
    // refill leaves at least two bytes.
    return TRUE;
}

// Skipping 10000 bytes with 4096 buffered leaves 5904, then 1808 after a full refill, and after
// one more the pointer moves on by 1808.
void ImageLoaderJPG::skip_input_data(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr *source = cinfo->src;
    // A length that runs past the end of the file ends the skip there, at
    // the EOI marker put in place of the missing data: skipping it too would
    // take one refill per two bytes of the length.
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        if (!refill(cinfo)) return;
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void ImageLoaderJPG::init_destination(j_compress_ptr cinfo) {
    auto *destination = reinterpret_cast<DestinationManager *>(cinfo->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = BUFFER_SIZE;
}

boolean ImageLoaderJPG::empty_output_buffer(j_compress_ptr cinfo) {
    auto *destination = reinterpret_cast<DestinationManager *>(cinfo->dest);
    // The whole buffer is written whatever free_in_buffer says: the library calls this when the
    // buffer is full and need not have updated that field.
    if (destination->file->write(destination->buffer, 1, BUFFER_SIZE) != BUFFER_SIZE) ERREXIT(cinfo, JERR_FILE_WRITE);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = BUFFER_SIZE;
    return TRUE;
}

void ImageLoaderJPG::term_destination(j_compress_ptr cinfo) {
    auto *destination = reinterpret_cast<DestinationManager *>(cinfo->dest);
    // With 1000 bytes still free, 3096 are written. A buffer with nothing in it writes nothing.
    size_t count = BUFFER_SIZE - destination->pub.free_in_buffer;
    if (count && destination->file->write(destination->buffer, 1, count) != count) ERREXIT(cinfo, JERR_FILE_WRITE);
}

int ImageLoaderJPG::read(Image &image, const char *name, bool pixels) {
    const char *function = pixels ? "ImageLoaderJPG::load()" : "ImageLoaderJPG::info()";
    File file;
    if (!file.open(name, "rb")) {
        Log::error("%s: can't open \"%s\" file\n", function, name);
        return 0;
    }
    auto *state = new (std::nothrow) ReadState;
    if (!state) return 0;
    state->image = &image;
    state->name = name;
    state->function = function;
    state->file = &file;
    state->pixels = pixels;
    // The error manager has to be ready before the create call, which reports its own failures
    // through it.
    setupErrors(state->errors);
    state->cinfo.err = &state->errors.pub;
    jpeg_create_decompress(&state->cinfo);
    if (!guardedRead(state)) {
        // Printed only after an error jump. The other failures in readSteps do not come through
        // here.
        if (pixels) Log::error("ImageLoaderJPG::load(): can't load \"%s\" file\n", name);
        else Log::error("ImageLoaderJPG::info(): can't read info from \"%s\" file\n", name);
    }
    // An image that create2D has not yet filled is left alone.
    if (!state->result && state->created) ImageFileCheck::dropPixels(image);
    jpeg_destroy_decompress(&state->cinfo);
    // Copied out before the state that holds it is deleted.
    int result = state->result;
    delete state;
    return result;
}

int ImageLoaderJPG::info(Image &image, const char *name) {
    return read(image, name, false);
}

int ImageLoaderJPG::load(Image &image, const char *name) {
    return read(image, name, true);
}

int ImageLoaderJPG::save(const Image &image, const char *name, float quality) {
    if (image.getType() != Image::IMAGE_2D) {
        Log::error("ImageLoaderJPG::save(): bad image type %s\n", image.getTypeName());
        return 0;
    }
    // What has no JPEG form is refused before anything is created.
    int format = image.getFormat();
    if (format != Image::IMAGE_FORMAT_R8 && format != Image::IMAGE_FORMAT_RGB8) {
        Log::error("ImageLoaderJPG::save(): can't save %s format into the \"%s\" file\n",
                   Image::getFormatNameOrUnknown(format), name);
        return 0;
    }
    File file;
    if (!file.openForSave(name)) {
        Log::error("ImageLoaderJPG::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    auto *state = new (std::nothrow) WriteState;
    if (!state) return 0;
    state->image = &image;
    state->file = &file;
    // Clamped before the truncation: a NaN or a product beyond int has no
    // defined conversion.
    float scaled = std::isnan(quality) ? 0.0f : std::fmin(std::fmax(quality * 100.0f, 0.0f), 100.0f);
    // A quality of 0.75 gives 75, 1.5 is held at 100, and NaN gives 0, which the library raises to
    // 1.
    state->quality = int(scaled);
    setupErrors(state->errors);
    state->cinfo.err = &state->errors.pub;
    jpeg_create_compress(&state->cinfo);
    // These fields have to follow the create call, which clears the struct, and come before
    // writeSteps, which relies on them.
    state->cinfo.image_width = JDIMENSION(image.getWidth(0));
    state->cinfo.image_height = JDIMENSION(image.getHeight(0));
    state->cinfo.input_components = format == Image::IMAGE_FORMAT_R8 ? 1 : 3;
    state->cinfo.in_color_space = format == Image::IMAGE_FORMAT_R8 ? JCS_GRAYSCALE : JCS_RGB;
    bool written = guardedWrite(state);
    jpeg_destroy_compress(&state->cinfo);
    delete state;
    // A failed encoding skips the commit, and a failed commit counts as a failed save.
    if (!written || !file.commit()) {
        Log::error("ImageLoaderJPG::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}
