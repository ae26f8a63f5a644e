/*
 * Checks the static text helpers of String: paths, escapes, search and split, substrings, UTF-8
 * and number formatting. A test typically fills a local table with inputs and wanted results,
 * passes the rows through one helper and compares the outcome as text. Rows are checked with
 * EXPECT, so a failing row does not hide the ones after it, and many checks stream their input to
 * identify the row. The tests share no mutable state and may run in any order. To pin a new edge
 * case, add a row to the matching table.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/String.h"
#include "tests/core/ByteText.h"

using Orvanel::String;
using Orvanel::StringSplit;

namespace {

using OrvanelTest::text;
// Makes a null input tell itself apart from an empty one in a failure message.
const char *show(const char *s) { return s ? s : "(null)"; }

// A null input is a case of its own, and the wanted result for it is an empty string, not null.
struct OneArgCase {
    const char *input;
    const char *want;
};

struct TwoArgCase {
    const char *first;
    const char *second;
    const char *want;
};

}  // namespace

// The two halves agree on where to cut. In "a/b\\c" the cut falls after the forward slash although
// a backslash comes later, giving "a/" and "b\\c". Backslashes do separate when the path has no
// forward slash, as in "a\\b\\c".
TEST(StringPaths, BasenameAndDirname) {
    OneArgCase basenames[] = {
        {"dir/file.txt", "file.txt"}, {"file.txt", "file.txt"}, {"dir/", ""},   {"a\\b\\c", "c"},
        {"a/b\\c", "b\\c"},           {"", ""},                 {nullptr, ""}, {"/", ""},
    };
    for (const OneArgCase &c : basenames) EXPECT_EQ(text(String::basename(c.input)), c.want) << show(c.input);
    OneArgCase dirnames[] = {
        {"a\\b\\c", "a\\b\\"}, {"c", ""}, {"a/b/c", "a/b/"}, {"a/b\\c", "a/"}, {"/x", "/"}, {nullptr, ""},
    };
    for (const OneArgCase &c : dirnames) EXPECT_EQ(text(String::dirname(c.input)), c.want) << show(c.input);
}

// The dot has to come after the last separator, so "dir.d/file" has no extension. A leading dot
// counts, which makes "hidden" the extension of ".hidden", and the letter case is kept.
TEST(StringPaths, Extension) {
    OneArgCase cases[] = {
        {"archive.tar.GZ", "GZ"}, {"dir.d/file", ""}, {"name.", ""},  {"a\\b.c\\d", ""},
        {"x.txt", "txt"},         {"noext", ""},      {".hidden", "hidden"}, {nullptr, ""},
    };
    for (const OneArgCase &c : cases) EXPECT_EQ(text(String::extension(c.input)), c.want) << show(c.input);
}

// An extension that already matches without regard to case leaves the path as it is, so
// "photo.PNG" is not rewritten to lower case. "a.pn" and "a.pngx" make sure the whole extension is
// compared, not a prefix. A null or empty replacement removes the dot too, while "a." reuses its
// dot instead of gaining a second.
TEST(StringPaths, ExtensionReplacement) {
    TwoArgCase cases[] = {
        {"photo.PNG", "png", "photo.PNG"},  {"photo.jpg", "png", "photo.png"},
        {"photo", "png", "photo.png"},      {"photo.jpg", "", "photo"},
        {"photo.jpg", nullptr, "photo"},    {"photo", nullptr, "photo"},
        {"dir.d/file", "txt", "dir.d/file.txt"}, {"dir.d\\file", nullptr, "dir.d\\file"},
        {"a.JPG", "jpeg", "a.jpeg"},        {"a.Png", "png", "a.Png"},
        {"a.pn", "png", "a.png"},           {"a.pngx", "png", "a.png"},
        {"a.b.c", "d", "a.b.d"},            {"a.", "txt", "a.txt"},
    };
    for (const TwoArgCase &c : cases)
        EXPECT_EQ(text(String::extension(c.first, c.second)), c.want) << c.first << " + " << show(c.second);
}

// The base is joined as plain text with no separator added, so "base" and "file" give "basefile";
// callers need a base that ends in a slash. A name with a drive replaces the base, and the
// one-letter name "c" checks that a letter without a colon is not taken for a drive.
TEST(StringPaths, AbsnameAndDirPath) {
    TwoArgCase absnames[] = {
        {"base/", "file", "base/file"}, {"base", "file", "basefile"}, {"base/", "C:/x", "C:/x"},
        {"base/", "", "base/"},         {"base/", nullptr, "base/"}, {nullptr, "f", "f"},
        {"base/", "c", "base/c"},
    };
    for (const TwoArgCase &c : absnames)
        EXPECT_EQ(text(String::absname(c.first, c.second)), c.want) << show(c.first) << " + " << show(c.second);
    // A closing slash is added where there is none, but empty input stays empty; turning it into
    // "/" would change a relative path into the root.
    OneArgCase dirPaths[] = {
        {"a\\b", "a/b/"}, {"a/b/", "a/b/"}, {"", ""}, {nullptr, ""}, {"\\", "/"}, {"c:\\x\\", "c:/x/"},
    };
    for (const OneArgCase &c : dirPaths) EXPECT_EQ(text(String::dirPath(c.input)), c.want) << show(c.input);
}

// Drops what follows the last slash and then resolves the rest. In the first row "." and the empty
// part vanish and ".." cancels "c", leaving "a/b/d/". A ".." with nothing left to cancel is kept
// in a relative path but discarded at a drive root. The leading double slash of a server path
// survives, unlike one further in.
TEST(StringPaths, Pathname) {
    OneArgCase cases[] = {
        {"a/./b//c/../d/file.txt", "a/b/d/"},
        {"../../x/f", "../../x/"},
        {"C:/../f", "C:/"},
        {"C:/x/../../f", "C:/"},
        {"file", ""},
        {"//server/share/f", "//server/share/"},
        {"a/b/../../../f", "../"},
        {"a/b/c/", "a/b/c/"},
        {"./a/f", "a/"},
        {"a/../../b/", "../b/"},
        {nullptr, ""},
    };
    for (const OneArgCase &c : cases) EXPECT_EQ(text(String::pathname(c.input)), c.want) << show(c.input);
}

// The first argument is a directory even without a closing slash: from "a/b/c" to "a/x/y" only "a"
// is shared, so "b" and "c" each become "../". Whole parts are compared, which is why "a/bc" and
// "a/b/x" share "a" and not "a/b". With nothing in common, the target comes back unchanged.
TEST(StringPaths, Relname) {
    TwoArgCase cases[] = {
        {"a/b/c", "a/x/y", "../../x/y"},
        {"a/b/", "a/b/c", "c"},
        {"a/bc", "a/b/x", "../b/x"},
        {"x", "y", "y"},
        {"a//b/", "a/c", "../c"},
        {"/home/u/proj/", "/home/u/lib/x.h", "../lib/x.h"},
        {"/home/u/", "/home/u/proj/x.h", "proj/x.h"},
        {nullptr, "p/q", "p/q"},
    };
    for (const TwoArgCase &c : cases)
        EXPECT_EQ(text(String::relname(c.first, c.second)), c.want) << show(c.first) << " -> " << c.second;
}

TEST(StringEscapes, AddAndStripSlashes) {
    EXPECT_EQ(text(String::addslashes("a\tb\nc\rd\"e\\f")), "a\\tb\\nc\\rd\\\"e\\\\f");
    EXPECT_EQ(text(String::addslashes(nullptr)), "");
    // Escapes first, last and side by side around runs left as they are.
    EXPECT_EQ(text(String::addslashes("\"\"plain\\\n")), "\\\"\\\"plain\\\\\\n");
    // Bytes above 0x7F are not escaped, so UTF-8 text passes through intact.
    EXPECT_EQ(text(String::addslashes("no escapes \xc3\xa9")), "no escapes \xc3\xa9");
    // An octal escape is a backslash, a 0 and two more octal digits. "\\0101" is therefore read as
    // \010, a backspace, followed by a plain "1", while "\\08", "\\07x" and "\\101" do not fit the
    // form and stay as written. Unknown escapes and a lone backslash at the end are kept as well.
    OneArgCase stripped[] = {
        {"\\1", "\\1"},   {"\\012", "\n"},  {"x\\0", "x\\0"}, {"\\0", "\\0"},       {"a\\", "a\\"},
        {"\\08", "\\08"}, {"\\0101", "\b1"}, {"\\101", "\\101"}, {"\\\"\\\\\\n\\r\\t", "\"\\\n\r\t"},
        {"\\q", "\\q"},   {"\\07x", "\\07x"}, {nullptr, ""},
    };
    for (const OneArgCase &c : stripped) EXPECT_EQ(text(String::stripslashes(c.input)), c.want) << show(c.input);
    const char *original = "tab\there \"quoted\" back\\slash\r\n";
    // The temporary made by addslashes lives until the full expression ends, so the pointer from
    // get() can still be read inside stripslashes.
    EXPECT_EQ(text(String::stripslashes(String::addslashes(original).get())), original);
}

// Matches are taken from left to right without overlap, so "aaa" with "aa" gives "ba". An empty
// search text leaves the input alone, but a null search text or replacement gives an empty result.
// In "abababc" the attempt at index 0 fails on its fifth character and the real match starts at
// index 2, so a search that skipped all it had compared would miss it.
TEST(StringSearch, Replace) {
    struct Case {
        const char *input, *from, *to;
        bool caseSensitive;
        const char *want;
    } cases[] = {
        {"aXbxc", "x", "-", true, "aXb-c"},  {"aXbxc", "x", "-", false, "a-b-c"},
        {"aaa", "aa", "b", true, "ba"},      {"abc", "", "z", true, "abc"},
        {nullptr, "a", "b", true, ""},       {"abc", nullptr, "b", true, ""},
        {"abc", "a", nullptr, true, ""},     {"Hello", "LLO", "y", false, "Hey"},
        {"ab", "abc", "z", true, "ab"},      {"", "a", "b", true, ""},
        {"one two", "o", "", true, "ne tw"}, {"x", "x", "a longer replacement", true, "a longer replacement"},
        // Matches at both ends and side by side; a partial match just before a whole one.
        {"xyxy", "xy", "-", true, "--"},     {"aab", "ab", "-", true, "a-"},
        {"abababc", "ababc", "-", true, "ab-"}, {"xAbAbABx", "abab", "-", false, "x-ABx"},
        {"aAAb", "aab", "-", false, "a-"},    {"a\xc3\xa9" "b", "\xc3\xa9", "e", true, "aeb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(String::replace(c.input, c.from, c.to, c.caseSensitive)), c.want)
            << show(c.input) << " " << show(c.from) << " " << show(c.to);
    // Relies on the last parameter having a default. The dot is matched literally, not as a
    // pattern.
    EXPECT_EQ(text(String::replace("a.b.c", ".", "/")), "a/b/c");
}

// Empty tokens are dropped. A backslash before a delimiter makes it part of the token and is
// itself removed, so "b\\,c" yields "b,c"; before another character the backslash stays. Null
// delimiters leave the input as one token.
TEST(StringSearch, Split) {
    struct Case {
        const char *input, *delimiters;
        std::vector<std::string> tokens;
    } cases[] = {
        {",a,,b\\,c,", ",", {"a", "b,c"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"a b\tc", " \t", {"a", "b", "c"}},
        {"a\\b", ",", {"a\\b"}},
        {"x y", nullptr, {"x y"}},
        {nullptr, ",", {}},
        {"\\,", ",", {","}},
    };
    for (const Case &c : cases) {
        StringSplit split = String::split(c.input, c.delimiters);
        std::vector<std::string> tokens;
        for (int i = 0; i < split.size(); i++) tokens.push_back(split[i]);
        EXPECT_EQ(tokens, c.tokens) << show(c.input);
    }

    // Past the inline copy and offset arrays.
    std::string many;
    for (int i = 0; i < 300; i++) many += std::to_string(i) + ",";
    StringSplit split = String::split(many.c_str(), ",");
    // Stops the test on a wrong count, because the loop below reads 300 tokens by index. The comma
    // after the last number adds no token.
    ASSERT_EQ(split.size(), 300);
    for (int i = 0; i < 300; i++) EXPECT_EQ(std::string(split.get(i)), std::to_string(i));
}

// The second argument is a set of characters, not a prefix: "xy" strips "xyhix" down to "hi". Null
// means the space alone, so a tab survives, and an empty set trims nothing.
TEST(StringSearch, Trim) {
    TwoArgCase cases[] = {
        {"  x  ", nullptr, "x"}, {"    ", nullptr, ""}, {"--a-b--", "-", "a-b"}, {"xyhix", "xy", "hi"},
        {"", nullptr, ""},      {" \tx", nullptr, "\tx"}, {nullptr, " ", ""},   {"abc", "", "abc"},
    };
    for (const TwoArgCase &c : cases)
        EXPECT_EQ(text(String::trim(c.first, c.second)), c.want) << show(c.first) << " / " << show(c.second);
}

// The range is a window laid over the input, and positions outside it become spaces: start -1 with
// count 5 covers positions -1 to 3 and gives " abc ". A count of -1 runs to the end, while -2
// gives nothing. The INT_MAX row needs care in the code under test, since start plus count does
// not fit an int.
TEST(StringSubstrings, ByteSubstr) {
    struct Case {
        const char *input;
        int start, count;
        const char *want;
    } cases[] = {
        {"abc", -1, 5, " abc "}, {"abc", 1, -1, "bc"}, {"abc", 5, -1, ""},  {"abc", 2, 3, "c  "},
        {"abc", 0, -2, ""},      {"abc", -3, 2, "  "}, {"abc", 0, 0, ""},   {nullptr, 0, 2, "  "},
        {"abc", -2, -1, "  abc"}, {"abc", INT_MAX, 2, "  "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(String::substr(c.input, c.start, c.count)), c.want)
            << show(c.input) << " " << c.start << " " << c.count;
}

TEST(StringSubstrings, Utf8Substr) {
    // The literal is split before "b" because a hex escape would otherwise take that letter as
    // another digit.
    const char *mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";  // a, e-acute, euro, emoji, b
    struct Case {
        const char *input;
        int start, count;
        std::string want;
    } cases[] = {
        {mixed, 0, -1, mixed},
        {mixed, 1, 2, "\xC3\xA9\xE2\x82\xAC"},
        {mixed, 3, 5, "\xF0\x9F\x98\x80" "b   "},
        {mixed, -1, 2, " a"},
        {mixed, 4, -1, "b"},
        {mixed, 6, -1, ""},
        {"\x80\x80", 1, -1, "\x80"},
        {"\xE2\x82", 0, 2, "\xE2\x82 "},
        {"xyz", 1, -3, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(String::utf8substr(c.input, c.start, c.count)), c.want) << c.start << " " << c.count;
}

// The rows sit on both sides of each change in length, such as 0x7F with one byte and 0x80 with
// two. Values up to 0x1FFFFF, the most that four bytes can hold, are encoded although Unicode ends
// at 0x10FFFF. Code 0 gives one zero byte, so the wanted text is a std::string with an explicit
// length.
TEST(StringEncoding, UnicodeToUtf8) {
    struct Case {
        unsigned int code;
        std::string want;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, ""},
        {0, std::string(1, '\0')},
    };
    for (const Case &c : cases) EXPECT_EQ(text(String::unicodeToUtf8(c.code)), c.want) << std::hex << c.code;

    // The zero ends the array. The value too large to encode adds nothing and does not stop the
    // codes after it.
    const uint32_t codes[] = {0x48, 0x200000, 0x20AC, 0};
    EXPECT_EQ(text(String::unicodeToUtf8(codes)), "H\xE2\x82\xAC");
    // The cast selects the 32-bit form, as a bare nullptr carries no element type.
    EXPECT_EQ(text(String::unicodeToUtf8(static_cast<const uint32_t *>(nullptr))), "");

    // Surrogates are encoded unit by unit: the pair becomes six bytes.
    const char16_t *utf16 = u"a\u00e9\U0001F600";
    EXPECT_EQ(text(String::unicodeToUtf8(utf16)), "a\xC3\xA9\xED\xA0\xBD\xED\xB8\x80");
    EXPECT_EQ(text(String::unicodeToUtf8(u"\U0001F600")).size(), 6u);
}

// Only radix 10 shows a sign; the others print the 32-bit two's complement pattern, so -1 in hex
// is eight f digits. Radix 2, 8 and 16 get a prefix, radix 3 does not: 35 is 27 + 2*3 + 2, hence
// "1022". Radix 1 and 17 give empty text. INT_MIN matters because negating it overflows an int.
TEST(StringNumbers, Itoa) {
    struct Case {
        int value, radix;
        const char *want;
    } cases[] = {
        {255, 16, "0xff"}, {-1, 16, "0xffffffff"}, {5, 2, "0b101"}, {-42, 10, "-42"},
        {INT_MIN, 10, "-2147483648"}, {8, 8, "0o10"}, {35, 3, "1022"}, {0, 10, "0"},
        {0, 16, "0x0"}, {5, 1, ""}, {5, 17, ""}, {-1, 8, "0o37777777777"}, {42, 10, "42"},
        {-2, 3, "102002022201221111202"},
    };
    for (const Case &c : cases) EXPECT_EQ(text(String::itoa(c.value, c.radix)), c.want) << c.value << " " << c.radix;
    EXPECT_EQ(text(String::itoa(-1, 2)), "0b" + std::string(32, '1'));

    // The int64_t type picks the 64-bit form, where -1 fills sixteen hex digits instead of eight.
    struct LongCase {
        int64_t value;
        int radix;
        const char *want;
    } longCases[] = {
        {INT64_MIN, 10, "-9223372036854775808"},
        {-1, 16, "0xffffffffffffffff"},
        {int64_t(1) << 40, 10, "1099511627776"},
        {INT64_MAX, 16, "0x7fffffffffffffff"},
        {7, 0, ""},
    };
    for (const LongCase &c : longCases) EXPECT_EQ(text(String::itoa(c.value, c.radix)), c.want);
}

// Decimals shrink as the whole part grows beyond three digits: at precision 3, 999.5 keeps three,
// 1000 two and 10000 one. One decimal remains even for larger values unless the precision is 0. A
// negative value that rounds to zero loses its sign.
TEST(StringNumbers, Ftoa) {
    struct Case {
        double value;
        // A precision of -1 gives six decimals here, while -2 and 99 give the same text as 17.
        int precision;
        // With clamping, values from 1e9 upward print as "inf" and those from -1e9 downward as
        // "-inf"; 999999999 is still printed in full. NaN ends up as "-inf".
        bool clamp;
        const char *want;
    } cases[] = {
        {0.00001, 3, false, "0.000"},
        {-0.00001, 3, false, "0.000"},
        {0.00001, 8, false, "0.00001000"},
        {0.000000001, 8, false, "0.00000000"},
        {12345.678, 3, false, "12345.7"},
        {2e9, 2, true, "inf"},
        {-2e9, 2, true, "-inf"},
        {NAN, 3, true, "-inf"},
        {1e9, 1, true, "inf"},
        {-1e9, 1, true, "-inf"},
        {999999999.0, 0, true, "999999999"},
        {3.7, 0, false, "4"},
        {999.5, 3, false, "999.500"},
        {1000.0, 3, false, "1000.00"},
        {10000.0, 3, false, "10000.0"},
        {1e9, 8, false, "1000000000.0"},
        {123456789.0, 8, false, "123456789.00"},
        {0.001, 3, false, "0.001"},
        {-1.25, 2, false, "-1.25"},
        {1.0 / 3, 12, false, "0.333333333333"},
        {1.0 / 3, -1, false, "0.333333"},
        {0.1, 17, false, "0.10000000000000001"},
        {0.1, 99, false, "0.10000000000000001"},
        {0.1, -2, false, "0.10000000000000001"},
        {INFINITY, 8, false, "inf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(String::ftoa(c.value, c.precision, c.clamp)), c.want) << c.value << " p=" << c.precision;
    // The float form never clamps.
    EXPECT_EQ(text(String::ftoa(2.5e9f, 2)), "2500000000.0");
    EXPECT_EQ(text(String::ftoa(0.5f, 1)), "0.5");
}

// The unit is chosen before rounding, so 0xFFFFF bytes, just under 1 MB, print as "1024.0KB". TB
// is the largest unit: UINT64_MAX is about 2^64 / 2^40 = 16777216 of them.
TEST(StringNumbers, Memory) {
    struct Case {
        uint64_t bytes;
        const char *want;
    } cases[] = {
        {0, "0B"},
        {1023, "1023B"},
        {1024, "1.0KB"},
        {1536, "1.5KB"},
        {0xFFFFF, "1024.0KB"},
        {0x100000, "1.0MB"},
        {0x40000000, "1.0GB"},
        {0xFFFFFFFFFFull, "1024.0GB"},
        {0x10000000000ull, "1.0TB"},
        {UINT64_MAX, "16777216.0TB"},
    };
    for (const Case &c : cases) EXPECT_EQ(text(String::memory(c.bytes)), c.want) << c.bytes;
}
