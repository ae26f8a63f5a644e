// The converter's parameter record: defaults, setter clamps, reset, copy,
// clone and the JSON parameter file (checked by Python's json module too).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "documents/Json.h"
#include "image/ImageConverter.h"
#include "tests/image/ImageTestSupport.h"

namespace fs = std::filesystem;
using ImageTest::d4;
using ImageTest::errorsOf;
using C = ImageConverter;

namespace {

// The twenty persistent fields as numbers, in the file's order.
std::vector<double> persistent(const C &c) {
    // Int and float both widen to double without loss, so comparing two of these vectors is an
    // exact comparison of the fields. The sharp-only-lightness flag, range_mode and ranges are
    // left out, which is why the tests check those three on their own.
    return {double(c.type),
            double(c.format),
            double(c.resolution_mode),
            double(c.resize_filter),
            double(c.width),
            double(c.height),
            double(c.depth),
            double(c.file_compression),
            double(c.gpu_compression),
            double(c.compression_quality),
            double(c.mipmaps_mode),
            double(c.mipmaps_gamma),
            double(c.mipmaps_filter_intensity),
            double(c.mipmaps_filter_radius),
            double(c.ggx_mipmaps_quality),
            double(c.flip_x),
            double(c.flip_y),
            double(c.blur),
            double(c.rotate),
            double(c.invert_channels)};
}

// Entry i names the value at index i of persistent(). A field added or moved in one list must be
// added or moved in the other, and in the literal vectors and counts of twenty below.
const char *const KEYS[] = {"type",          "format",
                            "resolution_mode", "resize_filter",
                            "width",         "height",
                            "depth",         "file_compression",
                            "gpu_compression", "compression_quality",
                            "mipmaps_mode",  "mipmaps_gamma",
                            "mipmaps_filter_intensity", "mipmaps_filter_radius",
                            "ggx_mipmaps_quality", "flip_x",
                            "flip_y",        "blur",
                            "rotate",        "invert_channels"};

// Exact comparison with no tolerance: the tests only store and fetch ranges, so no rounding is
// expected. A NaN component would make a range differ even from itself.
bool sameRange(const Orvanel::Math::dvec4 &a, const Orvanel::Math::dvec4 &b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Every field away from its default, persistent or not.
void scramble(C &c) {
    // The fields are written directly, past the setters. Type 3 and format 23 still lie inside the
    // limits that load() applies, so a scrambled converter can be saved and loaded without a
    // change.
    c.type = 3, c.format = 23, c.resolution_mode = 2, c.resize_filter = 2, c.width = 640, c.height = 480;
    c.depth = 7, c.file_compression = 9, c.gpu_compression = 0, c.compression_quality = 0, c.mipmaps_mode = 4;
    c.mipmaps_gamma = 0.3f, c.mipmaps_filter_intensity = -0.7f, c.mipmaps_filter_radius = 0.123456f;
    c.mipmaps_sharp_only_lightness = 5, c.ggx_mipmaps_quality = 3, c.range_mode = 3;
    // The index goes into every range, so a mixed-up slot shows. For i = 2 the range is (2, 2.5,
    // -2, 4), the value the reset test looks for.
    for (int i = 0; i < 4; i++) c.ranges[i] = d4(i, i + 0.5, -i, 2.0 * i);
    // 0x0B is 11, which sets the bits of channels 0, 1 and 3 and leaves channel 2 clear.
    c.flip_x = 1, c.flip_y = 1, c.blur = -2, c.rotate = 5, c.invert_channels = 0x0B;
}

}  // namespace

TEST(ImageConverterTest, NewConverterHoldsTheDefaults) {
    C c;
    // The numbers stand in the order of persistent(): type and format start at -1,
    // file_compression at 4 and mipmaps_mode at 2.
    EXPECT_EQ(persistent(c), (std::vector<double>{-1, -1, 0, 0, 1, 1, 1, 4, 1, 1, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.isMipmapsSharpOnlyLightness(), 1);
    EXPECT_EQ(c.getRangeMode(), C::IMAGE_CONVERTER_RANGE_MODE_DISABLE);
    for (int i = 0; i < 4; i++) EXPECT_TRUE(sameRange(c.getRange(i), d4(0, 0, 0, 0)));
    for (int i = 0; i < 4; i++) EXPECT_EQ(c.getInvertChannel(i), 0);
}

// Each setter against its getter: clamps, the NaN low end and the fields
// stored as given.
TEST(ImageConverterTest, SettersClampAsTheFieldTableSays) {
    // Pointers to members let one loop drive every setter and getter pair, so a new case is one
    // more row.
    struct IntCase {
        const char *name;
        void (C::*set)(int);
        int (C::*get)() const;
        int value;
        int stored;
    };
    // Rows whose value and stored number agree show either a limit that is itself allowed, such as
    // height 16384, or a field without a clamp at that value, such as file compression -3. Flip x
    // turns -9 into 1, so a nonzero number counts as on; a clamp to 0..1 would give 0. Compression
    // quality does clamp: -4 gives 0 and 4 gives 1.
    const IntCase ints[] = {
        {"type", &C::setType, &C::getType, 9, 4},
        {"type", &C::setType, &C::getType, -5, -1},
        {"format", &C::setFormat, &C::getFormat, -7, -1},
        {"format", &C::setFormat, &C::getFormat, 30, 25},
        {"resolution", &C::setResolutionMode, &C::getResolutionMode, 3, 2},
        {"resolution", &C::setResolutionMode, &C::getResolutionMode, -1, 0},
        {"resize", &C::setResizeFilter, &C::getResizeFilter, 7, 2},
        {"width", &C::setWidth, &C::getWidth, 0, 1},
        {"width", &C::setWidth, &C::getWidth, 20000, 16384},
        {"height", &C::setHeight, &C::getHeight, INT_MIN, 1},
        {"height", &C::setHeight, &C::getHeight, 16384, 16384},
        {"depth", &C::setDepth, &C::getDepth, 5000, 2048},
        {"file compression", &C::setFileCompression, &C::getFileCompression, 9, 9},
        {"file compression", &C::setFileCompression, &C::getFileCompression, -3, -3},
        {"gpu", &C::setGPUCompression, &C::isGPUCompression, 7, 1},
        {"gpu", &C::setGPUCompression, &C::isGPUCompression, 0, 0},
        {"quality", &C::setCompressionQuality, &C::getCompressionQuality, 4, 1},
        {"quality", &C::setCompressionQuality, &C::getCompressionQuality, -4, 0},
        {"mipmaps mode", &C::setMipmapsMode, &C::getMipmapsMode, 7, 6},
        {"lightness", &C::setMipmapsSharpOnlyLightness, &C::isMipmapsSharpOnlyLightness, 42, 42},
        {"ggx", &C::setGGXMipmapsQuality, &C::getGGXMipmapsQuality, 8, 3},
        {"range mode", &C::setRangeMode, &C::getRangeMode, 4, 3},
        {"flip x", &C::setFlipX, &C::isFlipX, -9, 1},
        {"flip y", &C::setFlipY, &C::isFlipY, 2, 1},
        {"blur", &C::setBlur, &C::getBlur, -2, -2},
        {"rotate", &C::setRotate, &C::getRotate, 5, 5},
    };
    for (const IntCase &t : ints) {
        // A new converter for each row keeps one row's value from hiding a setter that stores
        // nothing in the next.
        C c;
        (c.*t.set)(t.value);
        EXPECT_EQ((c.*t.get)(), t.stored) << t.name << " " << t.value;
    }
    struct FloatCase {
        const char *name;
        void (C::*set)(float);
        float (C::*get)() const;
        float value;
        float stored;
    };
    // NaN is neither below nor above a limit, so a clamp made of plain comparisons could let it
    // through. Stored NaN would fail the check below, since it does not equal itself.
    const float nan = std::nanf("");
    const FloatCase floats[] = {
        {"gamma", &C::setMipmapsGamma, &C::getMipmapsGamma, 0.0f, 0.1f},
        {"gamma", &C::setMipmapsGamma, &C::getMipmapsGamma, 50.0f, 10.0f},
        {"gamma", &C::setMipmapsGamma, &C::getMipmapsGamma, 2.2f, 2.2f},
        {"gamma", &C::setMipmapsGamma, &C::getMipmapsGamma, nan, 0.1f},
        {"radius", &C::setMipmapsFilterRadius, &C::getMipmapsFilterRadius, 4.0f, 1.0f},
        {"radius", &C::setMipmapsFilterRadius, &C::getMipmapsFilterRadius, nan, -1.0f},
        {"intensity", &C::setMipmapsFilterIntensity, &C::getMipmapsFilterIntensity, -3.0f, -1.0f},
        {"intensity", &C::setMipmapsFilterIntensity, &C::getMipmapsFilterIntensity, nan, -1.0f},
        {"intensity", &C::setMipmapsFilterIntensity, &C::getMipmapsFilterIntensity, -INFINITY, -1.0f},
    };
    for (const FloatCase &t : floats) {
        C c;
        (c.*t.set)(t.value);
        EXPECT_EQ((c.*t.get)(), t.stored) << t.name << " " << t.value;
    }
}

TEST(ImageConverterTest, ChannelAndRangeIndicesAreClamped) {
    C c;
    c.setInvertChannel(7, 1);
    // Index 7 is clamped to 3, and bit 3 alone is 8.
    EXPECT_EQ(c.invert_channels, 8);
    EXPECT_EQ(c.getInvertChannel(3), 1);
    c.setInvertChannel(-2, 1);
    EXPECT_EQ(c.getInvertChannel(0), 1);
    // The mask is 9 by now, bits 3 and 0. Adding bit 1 for channel 1 gives 11.
    c.setInvertChannel(1, 5);
    EXPECT_EQ(c.invert_channels, 11);
    // 99 is clamped to 3 as well, and a zero value clears the bit: 11 - 8 = 3.
    c.setInvertChannel(99, 0);
    EXPECT_EQ(c.invert_channels, 3);
    EXPECT_EQ(c.getInvertChannel(-2), 1);
    EXPECT_EQ(c.getInvertChannel(2), 0);

    // Index 9 lands in slot 3 and -4 in slot 0. The getter clamps too, so -1 reads slot 0 back,
    // while slot 1 must still be zero.
    c.setRange(9, d4(1, 2, 3, 4));
    c.setRange(-4, d4(5, 6, 7, 8));
    EXPECT_TRUE(sameRange(c.getRange(3), d4(1, 2, 3, 4)));
    EXPECT_TRUE(sameRange(c.getRange(-1), d4(5, 6, 7, 8)));
    EXPECT_TRUE(sameRange(c.getRange(1), d4(0, 0, 0, 0)));
}

TEST(ImageConverterTest, ResetLeavesTheFilterAndRangeFields) {
    C c;
    scramble(c);
    c.reset();
    // Intensity and radius keep their scrambled values while the other eighteen fields return to
    // their defaults. The f suffix matters: persistent() widens a float, and a double -0.7 would
    // not equal the widened -0.7f.
    EXPECT_EQ(persistent(c),
              (std::vector<double>{-1, -1, 0, 0, 1, 1, 1, 4, 1, 1, 2, 1, -0.7f, 0.123456f, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.mipmaps_sharp_only_lightness, 5);
    EXPECT_EQ(c.range_mode, 3);
    EXPECT_TRUE(sameRange(c.ranges[2], d4(2, 2.5, -2, 4)));
}

// copy goes from the object to the argument and moves the persistent set
// only; clone starts from a new converter; the copy constructor takes all.
TEST(ImageConverterTest, CopyCloneAndCopyConstructor) {
    C a;
    scramble(a);
    C b;
    // These values differ both from the defaults and from those in a, so a copy that touched them
    // or reset them would show.
    b.mipmaps_sharp_only_lightness = 9;
    b.range_mode = 1;
    b.ranges[1] = d4(-1, -1, -1, -1);
    a.copy(b);
    EXPECT_EQ(persistent(b), persistent(a));
    EXPECT_EQ(b.mipmaps_sharp_only_lightness, 9);
    EXPECT_EQ(b.range_mode, 1);
    EXPECT_TRUE(sameRange(b.ranges[1], d4(-1, -1, -1, -1)));
    // The source holds (2, 2.5, -2, 4) in this slot, so zeros prove that the ranges stayed behind.
    EXPECT_TRUE(sameRange(b.ranges[2], d4(0, 0, 0, 0)));
    EXPECT_EQ(a.mipmaps_sharp_only_lightness, 5) << "the source is not changed";

    C *clone = a.clone();
    EXPECT_EQ(persistent(*clone), persistent(a));
    // The source holds 5 here; 1 is the default of a new converter.
    EXPECT_EQ(clone->mipmaps_sharp_only_lightness, 1);
    EXPECT_EQ(clone->range_mode, C::IMAGE_CONVERTER_RANGE_MODE_DISABLE);
    for (int i = 0; i < 4; i++) EXPECT_TRUE(sameRange(clone->ranges[i], d4(0, 0, 0, 0)));
    // The release() below deletes the clone only because it has no id. With one, the clone would
    // outlive that call and nothing here would free it.
    EXPECT_FALSE(clone->hasID());
    clone->release();  // never given an id: deleted here

    C copied(a);
    EXPECT_EQ(persistent(copied), persistent(a));
    EXPECT_EQ(copied.mipmaps_sharp_only_lightness, 5);
    EXPECT_EQ(copied.range_mode, 3);
    for (int i = 0; i < 4; i++) EXPECT_TRUE(sameRange(copied.ranges[i], a.ranges[i]));
    EXPECT_FALSE(copied.hasID());
}

TEST(ImageConverterTest, ReleaseKeepsAConverterWithAnId) {
    C *c = new C();
    // The id is kept in a local because the last lookup comes after the object is gone.
    const int id = c->getID();
    c->release();
    // Finding the object shows that release() left it alive, so the explicit delete is needed.
    // That delete also takes the id out of the lookup, hence nullptr afterwards.
    EXPECT_EQ(Orvanel::OrvanelBaseObject::getObject(id), c);
    delete c;
    EXPECT_EQ(Orvanel::OrvanelBaseObject::getObject(id), nullptr);
}

class ImageConverterFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() replaces the X characters in place, so the pattern must be a writable array,
        // and dir can be set only after the call.
        char pattern[] = "/tmp/orvanel-converter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    std::string write(const std::string &name, const std::string &text) const {
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before its path is returned, so a load sees the whole text. An existing
        // file of that name is overwritten.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    std::string dir;
};

// Python's json module reads the file as an object of twenty numbers in
// the table's order; our Json sees the same.
TEST_F(ImageConverterFileTest, SaveWritesTwentyNumbersInOrder) {
    C c;
    scramble(c);
    // The lowest value of a signed 8-bit mask: it must be written as -128 and not as 128.
    c.invert_channels = -128;
    const std::string file = path("params.json");
    ASSERT_EQ(c.save(file.c_str()), 1);

    ASSERT_TRUE(fs::exists("/usr/bin/python3")) << "python3 is missing: tools/setup.sh installs it";
    // The list hook keeps the pairs in file order and would keep duplicates, which a dict would
    // merge. Comparing type(v) rejects true and false, which isinstance would accept as int. The
    // path is appended without quotes, so the directory name must stay free of spaces.
    const std::string command =
        "/usr/bin/python3 -c \"import json, sys\n"
        "pairs = json.load(open(sys.argv[1]), object_pairs_hook=list)\n"
        "assert all(type(v) in (int, float) for k, v in pairs)\n"
        "print(' '.join('%s=%r' % (k, float(v)) for k, v in pairs))\" " +
        file;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096] = {};
    // fread() goes on until the buffer is full or the output ends, so one call collects it all.
    // The byte held back keeps the buffer zero-terminated for the message below.
    const size_t got = fread(buffer, 1, sizeof(buffer) - 1, pipe);
    // pclose() waits for Python and gives its exit status; a failed assert in the script makes
    // that nonzero.
    ASSERT_EQ(pclose(pipe), 0) << buffer;
    const std::vector<double> values = persistent(c);
    // Python prints floats by shortest repr: compare numbers, not text.
    std::string text(buffer, got);
    std::vector<std::pair<std::string, double>> parsed;
    // Each pass cuts one key=value pair. For "type=3.0 format=23.0" the first has eq = 4 and end =
    // 8, and the next starts at 9. The newline that print adds ends the last pair.
    for (size_t at = 0; at < text.size();) {
        size_t eq = text.find('=', at), end = text.find_first_of(" \n", eq);
        parsed.emplace_back(text.substr(at, eq - at), std::stod(text.substr(eq + 1, end - eq - 1)));
        at = end + 1;
    }
    ASSERT_EQ(parsed.size(), 20u) << text;
    for (size_t i = 0; i < 20; i++) {
        EXPECT_EQ(parsed[i].first, KEYS[i]);
        // Equality as doubles asks for enough digits in the file: a plain 0.3 would not read back
        // as the widened 0.3f.
        EXPECT_EQ(parsed[i].second, values[i]) << KEYS[i];
    }

    Orvanel::Json root;
    ASSERT_EQ(root.load(file.c_str()), 1);
    ASSERT_EQ(root.getNumChildren(), 20);
    for (int i = 0; i < 20; i++) {
        EXPECT_STREQ(root.getChild(i)->getName().get(), KEYS[i]);
        EXPECT_TRUE(root.getChild(i)->isNumber());
        EXPECT_EQ(root.getChild(i)->getNumber(), values[i]) << KEYS[i];
    }
}

TEST_F(ImageConverterFileTest, SavedParametersLoadBackExactly) {
    C a;
    scramble(a);
    a.mipmaps_gamma = 0.3f;
    // The float just above 0.1f. Six significant digits would print both as 0.1, so only a writer
    // with more digits brings this one back.
    a.mipmaps_filter_intensity = std::nextafterf(0.1f, 1.0f);
    const std::string file = path("params.json");
    ASSERT_EQ(a.save(file.c_str()), 1);
    C b;
    ASSERT_EQ(b.load(file.c_str()), 1);
    EXPECT_EQ(persistent(b), persistent(a));
    EXPECT_EQ(b.mipmaps_gamma, 0.3f);
    EXPECT_EQ(b.range_mode, 0) << "outside the persistent set";
    EXPECT_EQ(b.mipmaps_sharp_only_lightness, 1);
}

// Members of a file, each against the one field it changes: truncation, no
// clamp but type and format, saturation, non-numbers as 0, the mask's low
// 8 bits; unknown keys and a non-object root change nothing.
TEST_F(ImageConverterFileTest, LoadStoresWhatTheMembersSay) {
    // expect turns a scrambled converter into the one the load should leave, so a field the file
    // does not name must keep its scrambled value and not fall back to its default.
    struct Case {
        const char *json;
        std::function<void(C &)> expect;
    };
    // Fractions are cut toward zero: -7.9 gives -7, not -8. For the mask, 257 is 0x101 and keeps
    // 1, while 255.7 becomes 255, which is -1 as a signed byte. Type -2.5 is cut to -2 and then
    // clamped to -1. Numbers beyond the float range stop at FLT_MAX, not infinity. Names match by
    // case and at the top level only, and the first of two equal keys wins.
    const Case cases[] = {
        {R"({"width": 512.9})", [](C &c) { c.width = 512; }},
        {R"({"width": 0, "height": -7.9})", [](C &c) { c.width = 0, c.height = -7; }},
        {R"({"flip_x": true, "flip_y": false})", [](C &c) { c.flip_x = 0, c.flip_y = 0; }},
        {R"({"depth": "12", "blur": null, "rotate": [3], "gpu_compression": {}})",
         [](C &c) { c.depth = 0, c.blur = 0, c.rotate = 0, c.gpu_compression = 0; }},
        {R"({"invert_channels": 257})", [](C &c) { c.invert_channels = 1; }},
        {R"({"invert_channels": 255.7})", [](C &c) { c.invert_channels = -1; }},
        {R"({"invert_channels": -1})", [](C &c) { c.invert_channels = -1; }},
        {R"({"type": 99, "format": -50})", [](C &c) { c.type = 4, c.format = -1; }},
        {R"({"type": -2.5, "format": 25.9})", [](C &c) { c.type = -1, c.format = 25; }},
        {R"({"blur": 1e30, "rotate": -1e30, "file_compression": 2147483647.5})",
         [](C &c) { c.blur = INT_MAX, c.rotate = INT_MIN, c.file_compression = INT_MAX; }},
        {R"({"mipmaps_gamma": 1e300, "mipmaps_filter_radius": -1e300, "mipmaps_filter_intensity": 0.1})",
         [](C &c) { c.mipmaps_gamma = FLT_MAX, c.mipmaps_filter_radius = -FLT_MAX, c.mipmaps_filter_intensity = 0.1f; }},
        {R"({"mipmaps_mode": 77, "ggx_mipmaps_quality": -4, "resolution_mode": 9})",
         [](C &c) { c.mipmaps_mode = 77, c.ggx_mipmaps_quality = -4, c.resolution_mode = 9; }},
        {R"({"Width": 5, "range_mode": 3, "mipmaps_sharp_only_lightness": 0, "extra": {"width": 8}})", [](C &) {}},
        {R"([1, 2, 3])", [](C &) {}},
        {R"({"width": 9, "width": 3})", [](C &c) { c.width = 9; }},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.json);
        C loaded, expected;
        scramble(loaded);
        scramble(expected);
        t.expect(expected);
        // Success means that the text parsed: the array root and the unknown keys return 1 as
        // well.
        ASSERT_EQ(loaded.load(write("case.json", t.json).c_str()), 1);
        EXPECT_EQ(persistent(loaded), persistent(expected));
        EXPECT_EQ(loaded.range_mode, 3);
        EXPECT_EQ(loaded.mipmaps_sharp_only_lightness, 5);
    }
}

TEST_F(ImageConverterFileTest, FailedLoadAndSaveChangeNothing) {
    C c, before;
    scramble(c);
    scramble(before);
    const std::string missing = path("missing.json");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(c.load(missing.c_str()), 0); }),
              "Json::load(): can't open \"" + missing + "\" file\n");
    // The valid width comes before the syntax error. A loader that stored members while parsing
    // would already have changed 640 to 512.
    const std::string broken = write("broken.json", R"({"width": 512, "height": })");
    const std::string log = errorsOf([&] { EXPECT_EQ(c.load(broken.c_str()), 0); });
    // A search, not an exact match, so the log may hold other lines about the same error.
    EXPECT_NE(log.find("Json::load(): can't load \"" + broken + "\" file\n"), std::string::npos) << log;
    EXPECT_EQ(persistent(c), persistent(before));

    // The parent directories do not exist, and save() must report that without creating them.
    const std::string unwritable = path("no/such/dir/params.json");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(c.save(unwritable.c_str()), 0); }),
              "Json::save(): can't create \"" + unwritable + "\" file\n");
    EXPECT_FALSE(fs::exists(unwritable));
}
