// IES photometric files: the tokenizer, the angle search, the intensity
// lookup with its folds and the interpolation on small tables, every header
// form and refusal, and whole profiles of types A, B and C against a plain
// re-computation.
#include <cmath>
#include <cstring>

#include "ImageFileTestSupport.h"
#include "core/File.h"
#include "core/String.h"
#include "image/files/ImageLoaderIES.h"

namespace {

// Expected values go through the same R16F packing as Image itself, so the tests compare bit
// patterns and need no tolerance. Grey is put in x, y and z, and the 16 bits are taken from r.
uint16_t halfOf(float v) {
    Orvanel::Math::vec4 grey;
    grey.x = grey.y = grey.z = v;
    return uint16_t(Image::pack_pixel(Image::IMAGE_FORMAT_R16F, grey).r);
}

// Nine significant digits are enough for any finite float to survive the trip through decimal
// text. The file therefore holds exactly the floats that referenceProfile() computes with; fewer
// digits could shift a pixel by one half-float step.
std::string number(float v) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%.9g", double(v));
    return buffer;
}

// A file's text from its parts; the defaults make a valid type C file.
struct Ies {
    // Each part can be replaced alone, which is how the refusal cases break one thing at a time.
    std::string version = "IESNA:LM-63-2002\n";
    std::string keywords = "[TEST] made by the test\n[MANUFAC] nobody\n";
    std::string tilt = "TILT=NONE\n";
    // lamps, lumens, multiplier, vertical count, horizontal count, type
    std::string counts = "1 1000 1 3 1 1";
    std::vector<float> vertical = {0, 45, 90};
    std::vector<float> horizontal = {0};
    std::vector<float> candela = {100, 50, 0};

    // Joins the parts in file order: ten numbers that begin with counts, three more on the next
    // line, then the tables. The counts string is used as it stands and not checked against the
    // vectors, so a test may write counts that disagree with the tables on purpose.
    std::string text() const {
        std::string out = version + keywords + tilt + counts + " 1 0.5 0.5 0.1\n1.0 1.0 60\n";
        // The order is fixed: vertical angles, horizontal angles, candela. The candela values run
        // through all vertical angles of the first horizontal angle, then through those of the
        // second.
        for (const std::vector<float> *list : {&vertical, &horizontal, &candela}) {
            for (float v : *list) out += number(v) + " ";
            out += "\n";
        }
        return out;
    }
    // Counts that match the tables.
    Ies &fit(float multiplier, int type) {
        // Must be called after the tables are changed, since counts does not follow them. Five
        // vertical and three horizontal angles with multiplier 2.5 and type 1 give "1 1000 2.5 5 3
        // 1". The reference returned lets text() be chained on.
        counts = "1 1000 " + number(multiplier) + " " + std::to_string(vertical.size()) + " " +
                 std::to_string(horizontal.size()) + " " + std::to_string(type);
        return *this;
    }
};

class IesFileTest : public ImageFileTest {
protected:
    // Every call overwrites the same f.ies in the test's scratch directory, so a path returned
    // earlier names the newest text. The expected messages rely on that one fixed name.
    std::string write(const std::string &text) {
        writeBytes(path("f.ies"), Bytes(text.begin(), text.end()));
        return path("f.ies");
    }
    // Runs get_info() alone, on a file opened here, and hands back its result together with what
    // it printed. The open is checked with EXPECT because the fatal ASSERT macros do not compile
    // in a function that returns a value.
    int parse(const std::string &text, ImageLoaderIES::Info &info, std::string *errors) {
        std::string name = write(text);
        Orvanel::File file;
        EXPECT_EQ(file.open(name.c_str(), "r"), 1);
        int result;
        CAPTURE_ERRORS(ImageLoaderIES::get_info(file, info), result, *errors);
        return result;
    }
    // Assumes level 0 of a 256 wide R16F image: two bytes a pixel, rows without padding. Pixel (9,
    // 255) starts at byte (255 * 256 + 9) * 2 = 130578. The memcpy avoids reading bytes through a
    // pointer of another type.
    static uint16_t pixel(const Image &image, int x, int y) {
        uint16_t v;
        memcpy(&v, image.getMipData(0) + (y * 256 + x) * 2, 2);
        return v;
    }
    static uint16_t half(float v) { return halfOf(v); }
};

// A small table set into an Info by hand.
ImageLoaderIES::Info table(std::vector<float> vertical, std::vector<float> horizontal, std::vector<float> candela,
                           int type) {
    // Fills only the fields that the lookup tests need. The caller must pass vertical times
    // horizontal candela values, as nothing here checks it.
    ImageLoaderIES::Info info;
    info.num_vertical = int(vertical.size());
    info.num_horizontal = int(horizontal.size());
    info.vertical_angles.reset(new float[vertical.size()]);
    info.horizontal_angles.reset(new float[horizontal.size()]);
    info.candela.reset(new float[candela.size()]);
    std::copy(vertical.begin(), vertical.end(), info.vertical_angles.get());
    std::copy(horizontal.begin(), horizontal.end(), info.horizontal_angles.get());
    std::copy(candela.begin(), candela.end(), info.candela.get());
    info.photometric_type = type;
    for (float c : candela) info.max_candela = std::max(info.max_candela, c);
    return info;
}

// A comma takes the blanks around it along, so "1.5 , 2.5" has two tokens, while a second comma or
// a leading one yields an empty token.
TEST_F(IesFileTest, NextTokenSplitsAtBlanksAndSingleCommas) {
    struct Case {
        const char *text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"1.5,2.5", {"1.5", "2.5"}},
        {"1.5 , 2.5", {"1.5", "2.5"}},
        {"1.5,,2.5", {"1.5", "", "2.5"}},
        {"  \t7\r\n8  ", {"7", "8"}},
        {",3", {"", "3"}},
        {"TILT=NONE\n1", {"TILT=NONE", "1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> tokens;
        Orvanel::String token;
        for (const char *at = c.text; *at;) {
            int used = ImageLoaderIES::nextToken(at, token);
            // A token that used no characters would leave the pointer in place and the loop would
            // never end, so this check has to be fatal.
            ASSERT_GT(used, 0);
            at += used;
            tokens.emplace_back(token.get());
        }
        EXPECT_EQ(tokens, c.tokens);
    }
    Orvanel::String token;
    // The count covers the separator too: two digits, a blank, the comma and a blank make 5, which
    // leaves the pointer on the 3.
    EXPECT_EQ(ImageLoaderIES::nextToken("12 , 3", token), 5);
    EXPECT_STREQ(token.get(), "12");
    // At the end of the text nothing is used and the token is cleared; it still held "12" from the
    // call before.
    EXPECT_EQ(ImageLoaderIES::nextToken("", token), 0);
    EXPECT_STREQ(token.get(), "");
}

// The whole part of an index is the table position and the fraction is the way to the next angle:
// 60 in {0, 45, 90} is 1 + 15/45. Above the last angle the index stays at the last entry; negative
// angles and NaN give 0.
TEST_F(IesFileTest, FindAngleGivesFractionalIndices) {
    const float three[] = {0, 45, 90};
    // With a repeated angle the later entry wins: 45 gives 2, not 1, and 67.5 gives 2 + 22.5/45 =
    // 2.5.
    const float doubled[] = {0, 45, 45, 90};
    // A positive angle below the first entry is extrapolated, not clamped: 5 gives (5 - 10) / 10 =
    // -0.5. That is how interpolate() comes to receive negative indices.
    const float late[] = {10, 20};
    struct Case {
        const float *table;
        int count;
        float angle, index;
    } cases[] = {
        {three, 3, 60, 1.3333334f}, {three, 3, 100, 2},  {three, 3, -1, 0},   {three, 3, 90, 2},
        {three, 3, 0, 0},           {three, 3, 22.5f, 0.5f}, {three, 3, NAN, 0}, {doubled, 4, 45, 2},
        {doubled, 4, 67.5f, 2.5f},  {late, 2, 5, -0.5f}, {three, 1, 30, 0},   {three, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(ImageLoaderIES::findAngle(c.angle, c.table, c.count), c.index);
    }
}

TEST_F(IesFileTest, InterpolateAndIntensityOnSmallTables) {
    // Two horizontal angles of three vertical values each.
    ImageLoaderIES::Info info = table({0, 45, 90}, {0, 90}, {1, 2, 3, 10, 20, 30}, 1);
    // The horizontal index comes first. At vertical 1.5 the first row gives 2.5 and the second 25,
    // and halfway between them is 13.75.
    EXPECT_EQ(ImageLoaderIES::interpolate(0.5f, 1.5f, info), 13.75f);
    EXPECT_EQ(ImageLoaderIES::interpolate(0, 0, info), 1.0f);
    EXPECT_EQ(ImageLoaderIES::interpolate(1, 2, info), 30.0f);
    // Past the last angle the indices wrap round to the first.
    EXPECT_EQ(ImageLoaderIES::interpolate(1, 2.5f, info), 20.0f);
    // Index 2 is past the second horizontal angle and wraps to the first, so this is halfway
    // between 10 and 1.
    EXPECT_EQ(ImageLoaderIES::interpolate(1.5f, 0, info), 5.5f);
    // Negative indices read 0.
    EXPECT_EQ(ImageLoaderIES::interpolate(-0.5f, 0, info), 0.5f);
    EXPECT_EQ(ImageLoaderIES::interpolate(0, -0.5f, info), 0.5f);

    // Type C quadrant symmetry: 120 is looked up at 60, 200 at 20, 300 at 60.
    ImageLoaderIES::Info quadrant = table({0, 90}, {0, 45, 90}, {1, 2, 3, 4, 5, 6}, 1);
    // The table ends at 90, so the fold depends on how many whole spans of 90 fit. One or three
    // spans mirror the remainder: 120 gives 90 - 30. Two keep it: 200 gives 20. 90 itself is not
    // past the end and stays as it is.
    for (auto [angle, folded] : {std::pair{120.0f, 60.0f}, {200.0f, 20.0f}, {300.0f, 60.0f}, {90.0f, 90.0f}}) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(ImageLoaderIES::getIntensity(angle, 30, quadrant), ImageLoaderIES::getIntensity(folded, 30, quadrant));
    }
    // Ties getIntensity() to the two functions below it: horizontal 60 has index 1 + 15/45, and
    // vertical 45 is halfway along {0, 90}.
    EXPECT_EQ(ImageLoaderIES::getIntensity(60, 45, quadrant), ImageLoaderIES::interpolate(1 + 15.0f / 45, 0.5f, quadrant));
    // A table starting above 0 folds small angles to last - first - a0.
    ImageLoaderIES::Info late = table({0, 90}, {10, 50, 90}, {1, 2, 3, 4, 5, 6}, 2);
    // Here that is 90 - 10 - 5 = 75.
    EXPECT_EQ(ImageLoaderIES::getIntensity(5, 0, late), ImageLoaderIES::getIntensity(75, 0, late));
    // Type A turns the two image angles into its own pair.
    ImageLoaderIES::Info typeA = table({0, 30, 60, 90}, {0, 90}, {0, 10, 20, 30, 5, 5, 5, 5}, 3);
    // With the first angle 0 the vertical angle is asin(cos 0 * sin 30) = 30, which is entry 1.
    // The second horizontal row is all fives, so reading the wrong row would show.
    EXPECT_EQ(ImageLoaderIES::getIntensity(0, 30, typeA), 10.0f);
    EXPECT_EQ(ImageLoaderIES::getIntensity(0, 0, typeA), 0.0f);
}

// Only the two texts that do not start with IESNA print the warning. An unknown or cut year after
// IESNA: quietly counts as version 0, and in each case the rest of the file must still parse.
TEST_F(IesFileTest, VersionsAndHeaderForms) {
    struct Case {
        std::string version;
        int number;
        bool warned;
    } cases[] = {
        {"IESNA:LM-63-1995\n", 2, false}, {"IESNA91\n", 1, false}, {"IESNA:LM-63-2002\n", 3, false},
        {"IESNA:LM-63-1986\n", 0, false}, {"IESNA:", 0, false},     {"", 0, true},
        {"IESNA:LM-63-199", 0, false},    {"IES LM-63\n", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        Ies ies;
        ies.version = c.version;
        ImageLoaderIES::Info info;
        std::string errors;
        ASSERT_EQ(parse(ies.text(), info, &errors), 1) << errors;
        EXPECT_EQ(info.version, c.number);
        EXPECT_EQ(errors, c.warned ? "ImageLoaderIES::get_info(): Version not found, 1986 assumed in \"" +
                                         path("f.ies") + "\"\n"
                                   : "");
        EXPECT_EQ(info.num_vertical, 3);
        EXPECT_EQ(info.num_horizontal, 1);
        EXPECT_EQ(info.photometric_type, 1);
    }
    // Commas, the multiplier, truncated counts and the largest value.
    ImageLoaderIES::Info info;
    std::string errors;
    // 2.9, 1.7 and 1.2 are cut to 2 vertical angles, 1 horizontal angle and type 1. The multiplier
    // 2.5 turns 4 and -8 into 10 and -20, and the largest value is taken after that.
    ASSERT_EQ(parse("IESNA91\nTILT=NONE\n1,1000,2.5,2.9,1.7,1.2,1,0,0,0\n1,1,50\n0,90\n0\n4,-8\n", info, &errors), 1)
        << errors;
    EXPECT_EQ(info.num_vertical, 2);
    EXPECT_EQ(info.num_horizontal, 1);
    EXPECT_EQ(info.candela[0], 10.0f);
    EXPECT_EQ(info.candela[1], -20.0f);
    EXPECT_EQ(info.max_candela, 10.0f);
    // Values stored per horizontal angle in turn; an all-negative table keeps 0 as its largest.
    ASSERT_EQ(parse("TILT=NONE 1 0 1 2 2 1 1 0 0 0 1 1 0 0 1 0 5 -1 -2 -3 -4", info, &errors), 1);
    // The same Info held 10 from the file before, so this also shows that a second parse starts
    // its largest value afresh.
    EXPECT_EQ(info.max_candela, 0.0f);
    EXPECT_EQ(info.candela[3], -4.0f);
}

TEST_F(IesFileTest, RefusalsPrintTheirMessage) {
    std::string in = " in \"" + path("f.ies") + "\"";
    std::string head = "ImageLoaderIES::get_info(): ";
    // Starts from a valid file and applies a single change, so the message expected can have only
    // that one cause.
    auto with = [](auto change) {
        Ies ies;
        change(ies);
        return ies.text();
    };
    // Negative counts are told from zero ones before or after truncation as the rows show:
    // horizontal -0.5 and vertical 0.9 are both reported as 0, while -3 and -3e10 are reported as
    // negative.
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {with([](Ies &i) { i.tilt = "TILT=INCLUDE\n"; }), head + "TILT parameter not found or doesn't equal NONE" + in + "\n"},
        {with([](Ies &i) { i.tilt = "TILT = NONE\n"; }), head + "TILT parameter not found or doesn't equal NONE" + in + "\n"},
        {"IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 3 1 1 1 0.5 0.5 0.1\n", head + "Too few header parameters" + in + "\n"},
        {with([](Ies &i) { i.counts = "0 1000 1 3 1 1"; }), head + "Light count is 0 or negative" + in + "\n"},
        {with([](Ies &i) { i.counts = "-2 1000 1 3 1 1"; }), head + "Light count is 0 or negative" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 -1 3 1 1"; }), head + "Num of candelas is negative" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 1 -3 1 1"; }), head + "Num of vertical angles is negative" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 1 3 -1 1"; }), head + "Num of horizontal angles is negative" + in + "\n"},
        // Below int's range: refused before any cast.
        {with([](Ies &i) { i.counts = "1 1000 1 -3e10 1 1"; }), head + "Num of vertical angles is negative" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 1 3 -0.5 1"; }), head + "Num of horizontal angles is 0" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 1 0 1 1"; }), head + "Num of vertical angles is 0" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 1 0.9 1 1"; }), head + "Num of vertical angles is 0" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 1 3 0 1"; }), head + "Num of horizontal angles is 0" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 1 100001 1 1"; }), head + "Too many angles" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 1 3 1e39 1"; }), head + "Too many angles" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 1 3 1 4"; }), head + "Type=4 is unsupported" + in + "\n"},
        {with([](Ies &i) { i.counts = "1 1000 1 3 1 0.5"; }), head + "Type=0 is unsupported" + in + "\n"},
        {with([](Ies &i) { i.vertical = {0, 90, 45}; }), head + "Vertical angles are not in ascending order" + in + "\n"},
        {with([](Ies &i) {
             // Two horizontal angles need six candela values and matching counts. Without these
             // the file would also be wrong in size, and the order of the angles would not be the
             // only fault.
             i.horizontal = {90, 0};
             i.candela = {1, 2, 3, 4, 5, 6};
             i.fit(1, 1);
         }),
         head + "Horizontal angles are not in ascending order" + in + "\n"},
        // The two messages without a line end.
        {"IESNA91 TILT=NONE 1 1000 1 3 1 1 1 0.5 0.5 0.1 1 1 60 0 45          ", head + "Too few parameters" + in},
        {"IESNA91 TILT=NONE 1 1000 1 3 2 1 1 0.5 0.5 0.1 1 1 60 0 45 90 0 90 1 2 3 4 5", head + "Too few candela parameters" + in},
        // A table the text cannot hold is refused before it is allocated.
        {"IESNA91 TILT=NONE 1 1000 1 100000 100000 1 1 0.5 0.5 0.1 1 1 60 0 45 90", head + "Too few candela parameters" + in},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ImageLoaderIES::Info info;
        std::string errors;
        EXPECT_EQ(parse(c.text, info, &errors), 0);
        EXPECT_EQ(errors, c.message);
    }
    // The same texts again through the public entry points. The message keeps get_info()'s name,
    // as the parser prints it and load() adds nothing of its own.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        Image image;
        std::string errors;
        int result;
        CAPTURE_ERRORS(ImageLoaderIES::load(image, path("f.ies").c_str()), result, errors);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors, c.message);
        // A refused file must leave the image without pixels and not switched to R16F, the format
        // a successful load gives.
        EXPECT_FALSE(image.isLoaded());
        EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA8);
        CAPTURE_ERRORS(ImageLoaderIES::info(image, path("f.ies").c_str()), result, errors);
        EXPECT_EQ(result, 0);
    }
    Image image;
    std::string errors;
    int result;
    // With no file to open the parser is not reached, so here load() and info() each print under
    // their own name.
    CAPTURE_ERRORS(ImageLoaderIES::load(image, path("none.ies").c_str()), result, errors);
    EXPECT_EQ(errors, "ImageLoaderIES::load(): can't open \"" + path("none.ies") + "\" file\n");
    CAPTURE_ERRORS(ImageLoaderIES::info(image, path("none.ies").c_str()), result, errors);
    EXPECT_EQ(errors, "ImageLoaderIES::info(): can't open \"" + path("none.ies") + "\" file\n");
}

// The plain way: fold, linear search, bilinear weights, clamp.
float referenceIndex(float x, const std::vector<float> &t) {
    int n = int(t.size());
    // Written as a negated comparison so that NaN, for which every comparison is false, takes this
    // way out together with the negative angles.
    if (!(x >= 0)) return 0;
    if (x > t.back()) return float(n - 1);
    int i = 0;
    for (int k = 0; k < n; k++)
        if (t[k] <= x) i = k;
    // Takes the last entry not above x, which makes a repeated angle resolve to its later copy.
    // The last entry and a gap of 1e-6 or less give a whole index, which avoids dividing by zero.
    // If x lies below the first angle, i stays 0 and the result is negative.
    if (i + 1 < n && t[i + 1] - t[i] > 1e-6f) return float(i) + (x - t[i]) / (t[i + 1] - t[i]);
    return float(i);
}

// Builds the 256 x 256 pixels row by row, x along the first angle and y along the second. Results
// are compared bit for bit, so even reordering the float operations here can break the match.
std::vector<uint16_t> referenceProfile(const Ies &ies, float multiplier, int type) {
    std::vector<float> candela;
    float largest = 0;
    for (float c : ies.candela) {
        candela.push_back(c * multiplier);
        largest = std::max(largest, c * multiplier);
    }
    int nv = int(ies.vertical.size()), nh = int(ies.horizontal.size());
    // A negative index reads 0 and one past the end wraps to the start. With five vertical angles,
    // h = 1 and v = 2 read candela[7].
    auto value = [&](long h, long v) {
        return h < 0 || v < 0 ? 0.0f : candela[size_t((h % nh) * nv + v % nv)];
    };
    std::vector<uint16_t> out;
    for (int y = 0; y < 256; y++) {
        for (int x = 0; x < 256; x++) {
            // Both axes run from 0 to 180 degrees in 255 steps, so column 85 stands for 60 degrees
            // and the last row for 180.
            float a0 = 180.0f / 255.0f * float(x), a1 = 180.0f / 255.0f * float(y);
            float h, v;
            if (type == 3) {
                float t0 = a0 * 0.017453292f, t1 = a1 * 0.017453292f;
                h = referenceIndex(-atan2f(sinf(t0) * sinf(t1), cosf(t1)) * 57.295776f, ies.horizontal);
                // At a0 = 60 and a1 = 90 this is asin(0.5 * 1) = 30 degrees. Past a0 = 90 the
                // cosine is negative, so the angle is too, and referenceIndex() returns 0.
                v = referenceIndex(asinf(cosf(t0) * sinf(t1)) * 57.295776f, ies.vertical);
            } else {
                // A lone horizontal angle of 0 makes both conditions false, so nothing is folded
                // and every column reads entry 0. For the type B table of 10 to 170, 175 is
                // mirrored to 165 and 5 becomes 170 - 10 - 5 = 155.
                float first = ies.horizontal.front(), last = ies.horizontal.back();
                if (last > 0 && a0 > last) {
                    int q = int(a0 / last);
                    a0 = (q == 1 || q == 3) ? last - fmodf(a0, last) : fmodf(a0, last);
                } else if (first > 0 && a0 < first) {
                    a0 = last - first - a0;
                }
                h = referenceIndex(a0, ies.horizontal);
                v = referenceIndex(a1, ies.vertical);
            }
            // floorf and not a plain cast: -0.5 has to become -1 with a fraction of 0.5, where a
            // cast would give 0 and a negative fraction.
            long i = long(floorf(h)), j = long(floorf(v));
            float s = h - floorf(h), t = v - floorf(v);
            float a = value(i, j) + (value(i, j + 1) - value(i, j)) * t;
            float b = value(i + 1, j) + (value(i + 1, j + 1) - value(i + 1, j)) * t;
            // An all-zero or all-negative table leaves largest at 0, and the test for it keeps the
            // division from producing NaN or infinity. Negative candela values in other tables are
            // clamped to 0 on the next line.
            float r = largest == 0 ? 0 : (a + (b - a) * s) / largest;
            r = std::min(1.0f, std::max(0.0f, r));
            out.push_back(halfOf(r));
        }
    }
    return out;
}

TEST_F(IesFileTest, WholeProfilesMatchAPlainComputation) {
    struct Case {
        const char *what;
        Ies ies;
        float multiplier;
        int type;
    };
    Ies symmetric;
    // The table stops at 120 degrees, so the rows beyond it must hold the last value.
    symmetric.vertical = {0, 30, 60, 90, 120};
    symmetric.candela = {800, 700, 400, 100, 0};
    Ies quadrant;
    quadrant.vertical = {0, 45, 90, 135, 180};
    quadrant.horizontal = {0, 30, 90};
    quadrant.candela = {10, 9, 8, 7, 6, 20, 18, 12, 3, 1, 30, 25, 2, 2, 0};
    Ies typeB;
    typeB.vertical = {0, 20, 40, 60, 90};
    typeB.horizontal = {10, 60, 120, 170};
    // Steps of 37 modulo 23 scatter the values (0, 21, 7.5 and so on), so that a swapped row or
    // column cannot pass by chance. Five vertical by four horizontal angles need these 20.
    for (int i = 0; i < 20; i++) typeB.candela.push_back(float((i * 37) % 23) * 1.5f);
    Ies typeA;
    typeA.vertical = {0, 10, 30, 60, 90};
    typeA.horizontal = {0, 45, 90};
    for (int i = 0; i < 15; i++) typeA.candela.push_back(float(100 - i * 6));
    Case cases[] = {
        {"type C rotationally symmetric", symmetric, 1.0f, 1},
        {"type C quadrant", quadrant, 2.5f, 1},
        {"type B", typeB, 1.0f, 2},
        {"type A", typeA, 0.5f, 3},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The tables in the case stay unscaled. The multiplier goes into the file for the loader
        // and separately to referenceProfile(), which applies it itself.
        std::string name = write(c.ies.fit(c.multiplier, c.type).text());
        Image shape;
        // info() must report format and size while leaving the image without pixels.
        ASSERT_EQ(ImageLoaderIES::info(shape, name.c_str()), 1);
        EXPECT_EQ(shape.getFormat(), Image::IMAGE_FORMAT_R16F);
        EXPECT_EQ(shape.getWidth(), 256);
        EXPECT_EQ(shape.getHeight(), 256);
        EXPECT_FALSE(shape.isLoaded());
        Image image;
        ASSERT_EQ(ImageLoaderIES::load(image, name.c_str()), 1);
        ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R16F);
        std::vector<uint16_t> want = referenceProfile(c.ies, c.multiplier, c.type);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) ASSERT_EQ(pixel(image, x, y), want[size_t(y * 256 + x)]) << x << "," << y;
    }
    // The Part's corner cases on the symmetric file: every column of a row
    // alike, pixel (0, 0) the first value over the largest, the last row at
    // the last vertical angle.
    Image image;
    // The cases hold copies, so symmetric itself still has the default counts for three vertical
    // angles and needs its own fit() here.
    ASSERT_EQ(ImageLoaderIES::load(image, write(symmetric.fit(1, 1).text()).c_str()), 1);
    // Steps of 17 reach both row 0 and row 255.
    for (int y = 0; y < 256; y += 17)
        for (int x = 1; x < 256; x++) ASSERT_EQ(pixel(image, x, y), pixel(image, 0, y));
    EXPECT_EQ(pixel(image, 0, 0), half(1.0f));
    // The last row is 180 degrees, beyond the table's 120, so it reads the last candela value, 0.
    // The column does not matter.
    EXPECT_EQ(pixel(image, 9, 255), half(0.0f));
    // All-zero candela values give zeros.
    Ies dark;
    // Three zeros fit the default counts, so no fit() is needed. The largest value is 0, and the
    // pixels must be plain zero bits, not the result of 0 / 0.
    dark.candela = {0, 0, 0};
    ASSERT_EQ(ImageLoaderIES::load(image, write(dark.text()).c_str()), 1);
    for (int i = 0; i < 256 * 256; i++) ASSERT_EQ(pixel(image, i % 256, i / 256), 0);
}

}  // namespace
