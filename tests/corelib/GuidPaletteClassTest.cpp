// OGUID and Palette as registered: constructors and rows in their fixed
// order with their argument counts, and the rows' behaviour at the edges a
// script sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/binding/ExternClass.h"
#include "script/runtime/Interpreter.h"
#include "tests/corelib/support/CoreScripts.h"
#include "tests/corelib/support/RecordRows.h"

using namespace Orvanel;
using CoreScriptsTest::CoreScripts;
using CoreScriptsTest::expectRows;
using CoreScriptsTest::Row;

namespace {

TEST(GuidPaletteClass, RowsInRegistrationOrder) {
    Interpreter interpreter;
    expectRows(interpreter, "OGUID", {0, 1},
               {{"generate", 0}, {"generate", 1}, {"getFileSystemString", 0}, {"setFileSystemString", 1},
                {"getString", 0}, {"setString", 1}, {"clear", 0}, {"isEmpty", 0}, {"isValid", 0}});
    std::vector<Row> palette = {{"clear", 0}, {"clear", 1}, {"copy", 1}};
    for (const char *hue : {"Red", "Orange", "Yellow", "Chartreuse", "Green", "SpringGreen", "Cyan", "Azure", "Blue",
                            "Violet", "Magenta", "Rose"}) {
        // Each getter right before its setter.
        palette.push_back({std::string("get") + hue, 0});
        palette.push_back({std::string("set") + hue, 1});
    }
    expectRows(interpreter, "Palette", {0, 1}, palette);
}

// Stored as given: negative, huge and NaN values pass unchanged, and each
// setter touches its own hue only.
TEST(GuidPaletteClass, PaletteStoresEveryValueAsGiven) {
    CoreScripts scripts;
    const struct {
        const char *value;
        const char *printed;
    } cases[] = {
        {"-1.5", "'-1.5 0 0'"},
        {"1e30", "'1e+30 0 0'"},
        {"7", "'7 0 0'"},
        {"(0.0 / 0.0)", "'nan 0 0'"},
    };
    for (const auto &c : cases) {
        const std::string body = std::string("Palette p = new Palette(); p.setCyan(") + c.value +
                                 "); float v = p.getCyan(); string s = v != v ? \"nan\" : format(\"%g\", v);"
                                 " return s + format(\" %g %g\", p.getAzure(), p.getSpringGreen());";
        EXPECT_EQ(scripts.runMain(body), c.printed) << c.value;
    }
}

// SHA-1 of the name's bytes: published vectors, and the empty text for no text.
TEST(GuidPaletteClass, GenerateByNameIsTheSha1OfTheName) {
    CoreScripts scripts;
    const struct {
        const char *name;
        const char *digest;
    } cases[] = {
        {"\"abc\"", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"\"\"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"0", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"\"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq\"", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scripts.runMain(std::string("OGUID g = new OGUID(); g.generate(") + c.name +
                                  "); return g.getFileSystemString();"),
                  std::string("'guid://") + c.digest + "'")
            << c.name;
}

}  // namespace
