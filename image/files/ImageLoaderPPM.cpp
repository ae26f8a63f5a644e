// Header tokens (with comments between them) give width, height and maximum
// value; then the samples, as tokens or raw right after the single blank
// that ends the maximum value.
#include "image/files/ImageLoaderPPM.h"

#include <algorithm>
#include <cstring>

#include "core/File.h"
#include "core/Log.h"
#include "core/String.h"
#include "image/Image.h"
#include "image/files/ImageFileCheck.h"

using Orvanel::File;
using Orvanel::ImageFileCheck;
using Orvanel::Log;
using Orvanel::Stream;
using Orvanel::String;

namespace {

constexpr int TOKEN_SIZE = 1024;
constexpr int MAX_COLORS = 65536;

struct Magic {
    const char *text;
    int channels;
    bool ascii;
};

constexpr Magic MAGICS[] = {
    {"P2", 1, true},
    {"P3", 3, true},
    {"P5", 1, false},
    {"P6", 3, false},
};

const Magic *findMagic(const char *token) {
    for (const Magic &magic : MAGICS)
        if (strcmp(token, magic.text) == 0) return &magic;
    return nullptr;
}

// ASCII samples one token each, rescaled in 64 bits so that large maxima
// neither overflow nor lose the top value. An empty token is the end of the
// file: no sample is invented.
bool readAscii(File &file, uint8_t *data, int64_t count, int64_t maximum, bool wide) {
    int64_t top = wide ? 65535 : 255;
    char token[TOKEN_SIZE];
    for (int64_t i = 0; i < count; i++) {
        file.readToken(token, sizeof(token));
        if (!token[0]) return false;
        int64_t value = int64_t(String::atoi(token)) * top / maximum;
        if (wide) {
            auto sample = static_cast<uint16_t>(value);
            memcpy(data + i * 2, &sample, 2);
        } else {
            data[i] = static_cast<uint8_t>(value);
        }
    }
    return true;
}

}  // namespace

int ImageLoaderPPM::load(File &file, Image &image, const char *name) {
    if (!file.open(name, "rb")) {
        Log::error("ImageLoaderPPM::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    int result = read_pixels(file, image, name);
    file.close();
    return result;
}

// Everything of load between opening and closing the file.
int ImageLoaderPPM::read_pixels(File &file, Image &image, const char *name) {
    char token[TOKEN_SIZE];
    file.readToken(token, sizeof(token));
    const Magic *magic = findMagic(token);
    if (!magic) {
        Log::error("ImageLoaderPPM::load(): wrong header \"%s\" in \"%s\" file\n", token, name);
        return 0;
    }
    int values[3] = {-1, -1, -1};  // width, height, maximum value
    int found = 0;
    while (!file.eof() && found < 3) {
        int64_t position = file.tell();
        file.readToken(token, sizeof(token));
        if (token[0] == '#') {
            file.seekSet(position);
            char line[TOKEN_SIZE];
            file.readLine(line, sizeof(line));
        } else if (token[0]) {
            values[found++] = String::atoi(token);
        }
    }
    int width = values[0], height = values[1], maximum = values[2];
    // An ASCII maximum of 0 would divide every sample by zero.
    if (width < 0 || height < 0 || maximum < 0 || (magic->ascii && maximum == 0)) {
        Log::error("ImageLoaderPPM::load(): wrong parameters %dx%d %d in \"%s\" file\n", width, height, maximum, name);
        return 0;
    }
    if (maximum >= MAX_COLORS) {
        Log::error("ImageLoaderPPM::load(): unsupported number of colors %d in \"%s\" file\n", maximum, name);
        return 0;
    }
    bool wide = maximum >= 256;
    int format = (wide ? Image::IMAGE_FORMAT_R16 : Image::IMAGE_FORMAT_R8) + magic->channels - 1;
    int64_t capacity = ImageFileCheck::fileCapacity(file.getSize());
    if (!ImageFileCheck::size("ImageLoaderPPM::load()", width, height, 1, format, capacity, name)) return 0;
    if (!image.create2D(width, height, format, 1, 0, 1)) return 0;

    uint8_t *data = image.getMipData(0);
    int64_t count = int64_t(width) * height * magic->channels;
    bool complete;
    if (magic->ascii) {
        complete = readAscii(file, data, count, maximum, wide);
    } else {
        int size = wide ? 2 : 1;
        complete = file.read(data, size, size_t(count)) == size_t(count);
        if (complete && wide && file.getByteOrder() != Stream::STREAM_LSB)
            for (int64_t i = 0; i < count * 2; i += 2) std::swap(data[i], data[i + 1]);
    }
    if (!complete) {
        Log::error("ImageLoaderPPM::load(): unexpected end of \"%s\" file\n", name);
        ImageFileCheck::dropPixels(image);
        return 0;
    }
    return 1;
}
