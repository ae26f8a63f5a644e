// The pixel wrappers against every format: which value kinds each format
// takes, the slots they store, and the refusal of every other pair; the
// four-float form per format class; and the out-parameter rows, which no
// script value reaches.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "corelib/ImagePixels.h"
#include "tests/corelib/support/ScriptSession.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using ScriptSessionTest::ScriptSession;
using ScriptTest::messageOf;
using ScriptTest::stderrOf;

namespace {

using Pixel = Image::Pixel;

std::string slots(const Pixel &p) {
    char text[64];
    snprintf(text, sizeof(text), "%x %x %x %x", p.r, p.g, p.b, p.a);
    return text;
}

Math::vec4 vec4Of(float x, float y, float z, float w) {
    Math::vec4 v;
    v.x = x, v.y = y, v.z = z, v.w = w;
    return v;
}

struct Kind {
    const char *name;
    std::function<void(Variable &)> make;
};

const std::vector<Kind> &kinds() {
    static const std::vector<Kind> all = {
        {"int", [](Variable &v) { v.setInt(300); }},
        {"long", [](Variable &v) { v.setLong(3); }},
        {"float", [](Variable &v) { v.setFloat(0.5f); }},
        {"double", [](Variable &v) { v.setDouble(0.5); }},
        {"vec2", [](Variable &v) { v.setVec2(Math::vec2()); }},
        {"vec3", [](Variable &v) { v.setVec3(Math::vec3()); }},
        {"vec4", [](Variable &v) { v.setVec4(vec4Of(0.5f, 0.25f, 2.0f, -1.0f)); }},
        {"ivec4", [](Variable &v) {
             Math::ivec4 i;
             i.x = -5, i.y = 300, i.z = 70000, i.w = 17;
             v.setIVec4(i);
         }},
        {"dvec4", [](Variable &v) { v.setDVec4(Math::dvec4()); }},
        {"string", [](Variable &v) { v.setString("1"); }},
    };
    return all;
}

// The slots a value kind stores in a format, or "" where the pair is refused.
std::string expectedSlots(int format, const std::string &kind) {
    const bool uchar = Image::isUCharFormat(format), ushort = Image::isUShortFormat(format);
    if (kind == "int" && format == Image::IMAGE_FORMAT_R8) return "ff 0 0 0";
    if (kind == "int" && format == Image::IMAGE_FORMAT_R16) return "12c 0 0 0";
    if (kind == "float" && format == Image::IMAGE_FORMAT_R16F) return "3800 3c00 3c00 3c00";
    if (kind == "float" && format == Image::IMAGE_FORMAT_R32F) return "3f000000 0 0 0";
    if (kind == "ivec4" && uchar) return "0 ff ff 11";
    if (kind == "ivec4" && ushort) return "0 12c ffff 11";
    if (kind == "vec4" && !Image::isCombinedFormat(format)) {
        return slots(Image::pack_pixel(format, vec4Of(0.5f, 0.25f, 2.0f, -1.0f)));
    }
    return "";
}

TEST(ImagePixels, ValueFormEveryFormatAndKind) {
    for (int format = 0; format < Image::NUM_IMAGE_FORMATS; format++) {
        for (const Kind &kind : kinds()) {
            SCOPED_TRACE(std::string(Image::getFormatName(format)) + " " + kind.name);
            Image image;
            ASSERT_EQ(image.create2D(4, 4, format), 1);
            Variable value;
            kind.make(value);
            const std::string expected = expectedSlots(format, kind.name);
            std::string message;
            const std::string errors = stderrOf([&] { message = messageOf([&] { ImagePixels::set2D(&image, 1, 1, value); }); });
            if (expected.empty()) {
                EXPECT_EQ(message, std::string("Image::variable_to_pixel(): unknown image format \"") +
                                       Image::getFormatName(format) + "\" for \"" + kind.name + "\" variable\n");
                continue;
            }
            EXPECT_EQ(message, "(no error)");
            if (Image::isCompressedFormat(format)) {
                // The conversion passes; the setter refuses a block image.
                EXPECT_EQ(errors, std::string("Image::set(): can't set pixel to ") + Image::getFormatName(format) +
                                      " image\n");
                continue;
            }
            EXPECT_EQ(errors, "");
            // One-channel formats keep the first slot alone.
            const Pixel stored = image.get2DPixel(1, 1);
            if (Image::getFormatChannels(format) == 4) {
                EXPECT_EQ(slots(stored), expected);
            } else {
                EXPECT_EQ(stored.r, std::stoul(expected.substr(0, expected.find(' ')), nullptr, 16));
            }
        }
    }
}

// Four floats become a pixel of every format but the combined ones: x 255
// or x 65535 truncated and clamped, half codes, floats as given.
TEST(ImagePixels, FourFloatFormPerClass) {
    for (int format = 0; format < Image::NUM_IMAGE_FORMATS; format++) {
        SCOPED_TRACE(Image::getFormatName(format));
        Image image;
        ASSERT_EQ(image.create2D(2, 2, format), 1);
        std::string message;
        stderrOf([&] { message = messageOf([&] { ImagePixels::set2D(&image, 0, 0, 0.5f, 1e20f, -3.0f, 1.0f); }); });
        if (Image::isCombinedFormat(format)) {
            EXPECT_EQ(message, std::string("Image::vec4_to_pixel(): unknown image format \"") +
                                   Image::getFormatName(format) + "\"\n");
            continue;
        }
        EXPECT_EQ(message, "(no error)");
        if (Image::isCompressedFormat(format) || Image::getFormatChannels(format) != 4) continue;
        const Pixel p = image.get2DPixel(0, 0);
        std::string expected;
        if (Image::isUCharFormat(format)) expected = "7f ff 0 ff";
        if (Image::isUShortFormat(format)) expected = "7fff ffff 0 ffff";
        if (Image::isHalfFormat(format)) 
            expected = slots(Pixel{0x3800, Math::half::fromFloat(1e20f), 0xC200, 0x3C00});
        if (Image::isFloatFormat(format))
            expected = slots(Pixel{0x3f000000u, std::bit_cast<uint32_t>(1e20f), std::bit_cast<uint32_t>(-3.0f), 0x3f800000u});
        EXPECT_EQ(slots(p), expected);
    }
}

// The out-parameter rows fill what the script named, and only after the
// native call returned: a call that fails part-way, in a later argument's
// conversion, leaves every named value as it was. A run-time call by name
// hands the rows plain values, which are refused as before: the int 0 is a
// null object for a reference, anything else fails the object conversion.
TEST(ImagePixels, OutParameterRowsWriteBackOnlyAfterTheCall) {
    ScriptSession session(
        "Image img = new Image();\n"
        "Mesh plane = new Mesh();\n"
        "dvec2 range = dvec2(7, 7);\n"
        "vec3 point = vec3(9, 9, 9);\n"
        "int index = -5;\n"
        "int setup() { plane.addPlaneSurface(\"p\", 2.0f, 2.0f, 1.0f);\n"
        "    img.create2D(2, 1, IMAGE_FORMAT_R8); img.set(1, dvec4(0.6, 0, 0, 0)); return 1; }\n"
        "int range0() { img.calcRange(range); return 1; }\n"
        "int pickMiss() { return plane.getIntersection(vec3(5, 0, 5), vec3(5, 0, -5), point, 0, index, 0); }\n"
        "string pickBad() { return plane.getIntersection(vec3(0, 0, 5), vec3(0, 0, -5), point, 0, index, vec3(1, 2, 3)); }\n"
        "string state() { return typeinfo(range) + \" \" + typeinfo(point) + \" \" + typeinfo(index); }\n"
        "int byName0() { return img.call(\"calcRange\", 0); }\n"
        "int byName1() { return img.call(\"calcRange\", dvec2(0, 0)); }\n");
    EXPECT_EQ(session.call("setup"), "1");
    EXPECT_EQ(session.call("state"), "'dvec2: 7 7 vec3: 9 9 9 int: -5'");
    EXPECT_EQ(session.call("pickBad"), "Variable::getIntSafe(): can't convert vec3 to int\n");
    EXPECT_EQ(session.call("state"), "'dvec2: 7 7 vec3: 9 9 9 int: -5'");
    // A miss leaves the point and the index alone.
    EXPECT_EQ(session.call("pickMiss"), "0");
    EXPECT_EQ(session.call("range0"), "1");
    EXPECT_EQ(session.call("state"), "'dvec2: 0 0.6 vec3: 9 9 9 int: -5'");
    EXPECT_EQ(session.call("byName0"), "Variable::getExternClassObjectRef(): object is NULL\n");
    EXPECT_EQ(session.call("byName1"),
              "Variable::getExternClassObject(): can't convert dvec2 to Orvanel::Math::dvec2*\n");
}

}  // namespace
