// The text is read whole and split into tokens; after the version prefix
// and the TILT keyword come thirteen header numbers, the two angle tables
// and the candela table. The profile samples that table over two angles.
#include "image/files/ImageLoaderIES.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/File.h"
#include "core/Log.h"
#include "core/String.h"
#include "image/Image.h"

using Orvanel::File;
using Orvanel::Log;
using Orvanel::String;
using Orvanel::Math::vec4;

namespace {

constexpr int PROFILE_SIZE = 256;
// No real luminaire needs more angles; more would only size allocations
// from a hostile header.
constexpr double MAX_ANGLES = 100000.0;

// The prefix is compared only with the very start of the text, and the matching number goes into
// Info.version.
struct Version {
    const char *prefix;
    int version;
};

// Tried in this order; the 1995 prefix comes before the shorter "IESNA:".
constexpr Version VERSIONS[] = {
    {"IESNA:LM-63-1995", 2},
    {"IESNA91", 1},
    {"IESNA:LM-63-2002", 3},
    {"IESNA:", 0},
};

// The terminating zero is not a blank, so skipBlanks stops at the end of the text and needs no
// length.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char *skipBlanks(const char *text) {
    while (isBlank(*text)) text++;
    return text;
}

// The text and the place reached in it.
struct Cursor {
    // Points into the buffer that get_info owns, so a cursor must not outlive that buffer. It only
    // moves forward.
    const char *at;
    String token;

    bool ended() const { return *at == 0; }
    // The next number; false when the text has ended.
    bool number(float &value) {
        // Because nextToken also swallows the blanks after a token, nothing is left once the last
        // value is taken, and trailing blanks do not pass for one more number.
        if (ended()) return false;
        at += ImageLoaderIES::nextToken(at, token);
        value = static_cast<float>(String::atod(token.get()));
        return true;
    }
};

// An angle count: 0 and counts too large to be real are refused before the
// arrays are sized from them. The float's range is checked before the cast,
// which is undefined for a value outside int's.
bool checkCount(float count, const char *kind, const char *name, int32_t &out) {
    if (!std::isfinite(count) || count > MAX_ANGLES) {
        Log::error("ImageLoaderIES::get_info(): Too many angles in \"%s\"\n", name);
        return false;
    }
    // Values between -1 and 0 get past this test, truncate to 0 and are refused below: -0.5 is
    // reported as 0 angles, -1 as negative. A fraction is dropped, so 2.9 counts as 2.
    if (count <= -1.0f) {
        Log::error("ImageLoaderIES::get_info(): Num of %s angles is negative in \"%s\"\n", kind, name);
        return false;
    }
    out = static_cast<int32_t>(count);
    if (out == 0) {
        Log::error("ImageLoaderIES::get_info(): Num of %s angles is 0 in \"%s\"\n", kind, name);
        return false;
    }
    return true;
}

// An ascending angle table; equal neighbours pass.
bool readAngles(Cursor &cursor, float *angles, int count, const char *kind, const char *name) {
    for (int i = 0; i < count; i++) {
        if (!cursor.number(angles[i])) {
            Log::error("ImageLoaderIES::get_info(): Too few parameters in \"%s\"", name);
            return false;
        }
        // The binary search in findAngle relies on this order. Equal neighbours are harmless
        // because it checks the gap before dividing by it.
        if (i > 0 && angles[i] < angles[i - 1]) {
            Log::error("ImageLoaderIES::get_info(): %s angles are not in ascending order in \"%s\"\n", kind, name);
            return false;
        }
    }
    return true;
}

}  // namespace

// For "10.5 , 20" the token is "10.5" and the result is 7, which leaves the caller at "20". Only
// one comma is taken, so "1,,2" gives an empty token between the two numbers. Unless the text has
// ended, each call consumes at least one character, so loops over it finish.
int ImageLoaderIES::nextToken(const char *text, String &token) {
    const char *at = skipBlanks(text);
    const char *start = at;
    while (*at && *at != ',' && !isBlank(*at)) at++;
    token.clear();
    token.append(start, int(at - start));
    at = skipBlanks(at);
    if (*at == ',') at = skipBlanks(at + 1);
    return int(at - text);
}

// Steps run in the order of the text, since one cursor passes over it once: prefix, TILT, header,
// vertical angles, horizontal angles, candela. On failure info may be partly filled, and load and
// info then drop it.
int ImageLoaderIES::get_info(File &file, Info &info) {
    const char *name = file.getName();
    file.seekSet(0);
    int64_t size = file.getSize();
    // The extra byte and the zero fill terminate the text. After a short read the rest stays zero,
    // so parsing ends where the data ends.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(size) + 1]());
    if (!text) {
        Log::error("ImageLoaderIES::get_info(): could not allocate %lld bytes\n", static_cast<long long>(size + 1));
        return 0;
    }
    file.read(text.get(), 1, size_t(size));
    file.seekSet(0);

    Cursor cursor{text.get(), String()};
    bool found = false;
    for (const Version &version : VERSIONS) {
        size_t length = strlen(version.prefix);
        if (strncmp(cursor.at, version.prefix, length) == 0) {
            info.version = version.version;
            // Only the prefix is stepped over. Whatever else stands on that line is passed as
            // ordinary tokens by the TILT search.
            cursor.at += length;
            found = true;
            break;
        }
    }
    // A missing prefix is not an error. The version becomes 0, the same number as for a plain
    // "IESNA:" prefix.
    if (!found) {
        Log::warning("ImageLoaderIES::get_info(): Version not found, 1986 assumed in \"%s\"\n", name);
        info.version = 0;
    }
    cursor.at = skipBlanks(cursor.at);
    bool tilt = false;
    // Label lines are passed token by token until the keyword turns up. It must be written without
    // a blank: "TILT= NONE" splits into two tokens and does not match.
    while (!tilt && !cursor.ended()) {
        cursor.at += nextToken(cursor.at, cursor.token);
        tilt = strncmp(cursor.token.get(), "TILT=NONE", 9) == 0;
    }
    if (!tilt) {
        Log::error("ImageLoaderIES::get_info(): TILT parameter not found or doesn't equal NONE in \"%s\"\n", name);
        return 0;
    }
    // Numbers that are not used below still have to be read, because the angle tables start only
    // after the thirteenth.
    float header[13];
    for (float &value : header) {
        if (!cursor.number(value)) {
            Log::error("ImageLoaderIES::get_info(): Too few header parameters in \"%s\"\n", name);
            return 0;
        }
    }
    float lamps = header[0], multiplier = header[2], type = header[5];
    // Written as a negation so that NaN is refused as well.
    if (!(lamps > 0.0f)) {
        Log::error("ImageLoaderIES::get_info(): Light count is 0 or negative in \"%s\"\n", name);
        return 0;
    }
    if (multiplier < 0.0f) {
        Log::error("ImageLoaderIES::get_info(): Num of candelas is negative in \"%s\"\n", name);
        return 0;
    }
    if (!checkCount(header[3], "vertical", name, info.num_vertical) ||
        !checkCount(header[4], "horizontal", name, info.num_horizontal))
        return 0;
    // A type that is not finite or is too large for the cast becomes 0, which the range check
    // below refuses.
    info.photometric_type = std::isfinite(type) && std::fabs(type) < 1e9f ? static_cast<int32_t>(type) : 0;
    if (info.photometric_type < 1 || info.photometric_type > 3) {
        Log::error("ImageLoaderIES::get_info(): Type=%d is unsupported in \"%s\"\n", info.photometric_type, name);
        return 0;
    }
    // Every value takes at least a character and a separator, so a table
    // larger than that is refused before it is allocated.
    int64_t values = int64_t(info.num_vertical) * info.num_horizontal;
    // The last value needs no separator, hence the added 1: five characters such as "1 2 3" hold
    // at most (5 + 1) / 2 = 3 values. The angle tables are still part of this text, so the test is
    // only an upper bound and the loop below can still run out of numbers.
    if (values > (int64_t(strlen(cursor.at)) + 1) / 2) {
        Log::error("ImageLoaderIES::get_info(): Too few candela parameters in \"%s\"", name);
        return 0;
    }
    // Both counts are at least 1 here, so the lookups may read the first and last angle without a
    // test.
    info.vertical_angles.reset(new float[size_t(info.num_vertical)]);
    info.horizontal_angles.reset(new float[size_t(info.num_horizontal)]);
    info.candela.reset(new float[size_t(values)]);
    if (!readAngles(cursor, info.vertical_angles.get(), info.num_vertical, "Vertical", name) ||
        !readAngles(cursor, info.horizontal_angles.get(), info.num_horizontal, "Horizontal", name))
        return 0;
    // Starting from 0 keeps the maximum from being negative. It stays 0 when no value is positive,
    // a case fillImage tests for.
    info.max_candela = 0.0f;
    for (int64_t i = 0; i < values; i++) {
        float value;
        if (!cursor.number(value)) {
            Log::error("ImageLoaderIES::get_info(): Too few candela parameters in \"%s\"", name);
            return 0;
        }
        // Values are stored in file order with the vertical index running fastest, which is the
        // layout interpolate computes its offsets for.
        info.candela[i] = value * multiplier;
        if (info.candela[i] > info.max_candela) info.max_candela = info.candela[i];
    }
    return 1;
}

// With angles 0, 10, 30 and angle 15 the search ends at lo = 1, the fraction is 5 / 20, and the
// result is 1.25.
float ImageLoaderIES::findAngle(float angle, const float *angles, int count) {
    // NaN fails the comparison too and gives index 0.
    if (!(angle >= 0.0f)) return 0.0f;
    if (angle > angles[count - 1]) return float(count - 1);
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        // Rounding up is needed for the loop to end: with lo = 1 and hi = 2, rounding down would
        // give mid = 1, and lo = mid would change nothing.
        int mid = (lo + hi + 1) / 2;
        if (angle >= angles[mid]) lo = mid;
        else hi = mid - 1;
    }
    float fraction = 0.0f;
    if (lo + 1 < count && angles[lo + 1] - angles[lo] > 1e-6f)
        fraction = (angle - angles[lo]) / (angles[lo + 1] - angles[lo]);
    // An angle from 0 up to the first entry gives a negative index: 45 in a table of 90 and 180
    // gives -0.5, which interpolate blends with 0.
    return float(lo) + fraction;
}

float ImageLoaderIES::getIntensity(float a0, float a1, const Info &info) {
    float h, v;
    // Type 3 turns the two angles into a direction and takes its table angles from that. The other
    // types look the angles up directly after folding the first one.
    if (info.photometric_type == 3) {
        float t0 = a0 * 0.017453292f;
        float t1 = a1 * 0.017453292f;
        float ha = -atan2f(sinf(t0) * sinf(t1), cosf(t1)) * 57.295776f;
        float va = asinf(cosf(t0) * sinf(t1)) * 57.295776f;
        h = findAngle(ha, info.horizontal_angles.get(), info.num_horizontal);
        v = findAngle(va, info.vertical_angles.get(), info.num_vertical);
    } else {
        // Types B and C store one quadrant or half: fold the angle into it.
        if (info.num_horizontal > 0) {
            float first = info.horizontal_angles[0];
            float last = info.horizontal_angles[info.num_horizontal - 1];
            // A last angle of 0 skips the folding, which would divide by it.
            if (last > 0.0f && a0 > last) {
                float q = truncf(a0 / last);
                // Odd quadrants run backwards. With last = 90, an angle of 120 has q = 1 and
                // becomes 90 - 30 = 60, while 200 has q = 2 and becomes 20.
                a0 = (q == 1.0f || q == 3.0f) ? last - fmodf(a0, last) : fmodf(a0, last);
            } else if (first > 0.0f && a0 < first) {
                // Mirrors an angle below the table: with a table from 90 to 270, 30 becomes 270 -
                // 90 - 30 = 150.
                a0 = last - first - a0;
            }
        }
        h = findAngle(a0, info.horizontal_angles.get(), info.num_horizontal);
        v = findAngle(a1, info.vertical_angles.get(), info.num_vertical);
    }
    return interpolate(h, v, info);
}

float ImageLoaderIES::interpolate(float horizontal_index, float vertical_index, const Info &info) {
    float fi = floorf(horizontal_index);
    float fj = floorf(vertical_index);
    float s = horizontal_index - fi;
    float t = vertical_index - fj;
    // Far-off indices (a hostile table's huge fractions) all read 0 as -2 does.
    auto index = [](float f) { return f < -2.0f || std::isnan(f) ? int64_t(-2) : int64_t(f); };
    int64_t i = index(fi), j = index(fj);
    auto c = [&info](int64_t h, int64_t v) {
        // Neighbours before the table count as 0, so a negative index fades towards dark.
        if (h < 0 || v < 0) return 0.0f;
        // The neighbour after the last entry wraps to the first. At the last index itself the
        // fraction is 0, so the wrapped value has no weight.
        return info.candela[(h % info.num_horizontal) * info.num_vertical + (v % info.num_vertical)];
    };
    float a = c(i, j) + (c(i, j + 1) - c(i, j)) * t;
    float b = c(i + 1, j) + (c(i + 1, j + 1) - c(i + 1, j)) * t;
    return a + (b - a) * s;
}

int ImageLoaderIES::fillImage(Image &image, const Info &info) {
    int width = image.getWidth(0), height = image.getHeight(0);
    // Dividing by the size less one puts the first pixel at 0 and the last at 180 degrees, so the
    // image must be more than one pixel wide and high.
    float sx = 180.0f / (float(width) - 1.0f);
    float sy = 180.0f / (float(height) - 1.0f);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            float value = 0.0f;
            // A maximum of 0 would be a division by zero, so such a profile comes out black.
            if (info.max_candela != 0.0f) value = getIntensity(sx * float(x), sy * float(y), info) / info.max_candela;
            // The negated test also turns NaN into 0.
            if (!(value > 0.0f)) value = 0.0f;
            if (value > 1.0f) value = 1.0f;
            vec4 grey;
            grey.x = grey.y = grey.z = value;
            grey.w = 255.0f;
            image.set2DPixel(x, y, Image::pack_pixel(image.getFormat(), grey));
        }
    }
    return 1;
}

int ImageLoaderIES::load(Image &image, const char *name) {
    File file;
    if (!file.open(name, "r")) {
        Log::error("ImageLoaderIES::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    Info info;
    // Parsing comes before create2D, so a file that cannot be parsed leaves the image as it was.
    int parsed = get_info(file, info);
    file.close();
    if (!parsed) return 0;
    return image.create2D(PROFILE_SIZE, PROFILE_SIZE, Image::IMAGE_FORMAT_R16F, 1, 1, 1) && fillImage(image, info);
}

int ImageLoaderIES::info(Image &image, const char *name) {
    File file;
    if (!file.open(name, "r")) {
        Log::error("ImageLoaderIES::info(): can't open \"%s\" file\n", name);
        return 0;
    }
    Info info;
    // The whole file is parsed here too, so this refuses the same texts as load does.
    int parsed = get_info(file, info);
    file.close();
    if (!parsed) return 0;
    return image.create2D(PROFILE_SIZE, PROFILE_SIZE, Image::IMAGE_FORMAT_R16F, 1, 0, 0);
}
