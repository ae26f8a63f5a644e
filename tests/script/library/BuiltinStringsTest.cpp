// String, path and UTF-8 built-ins, run through the adapters that register
// them, so every argument is converted as from a script and the result lands
// in the slot of the last argument.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/binding/ExternFunction.h"
#include "script/library/BuiltinStrings.h"
#include "tests/script/library/support/AdapterFixture.h"

namespace Orvanel::LibraryTest {
namespace {

// Tables of calls pin down what the string, path and UTF-8 built-ins return, with null, empty and
// out-of-range arguments among the rows. A row holds a wrapped built-in, its script arguments and
// the expected result as text: strings stand in single quotes, integers are bare and failed
// conversions start with "error:". Tests of built-ins that also fill an array create it first,
// pass its int handle as an argument and read it back with content() after the call. The fixture
// adds nothing to AdapterTest and only gives these tests their own suite.
class StringsTest : public AdapterTest {};

// Goes through c_str(), so a text with a zero byte inside would end there; the texts passed here
// have none.
Variable bytes(const std::string &text) { return S(text.c_str()); }

TEST_F(StringsTest, LengthSearchAndCompare) {
    // Lengths and positions count bytes, so h plus a two-byte e acute gives 3. The last argument
    // of the search calls is 1 for an exact match and 0 to ignore case: 76 ('L') finds index 2 of
    // "Hello" only with 0. An empty needle is found at 0 in "abc", or at the last index 2 from the
    // right, but a null needle or an empty text gives -1. Comparisons return exactly -1, 0 or 1,
    // null equals "", and a count of -1 makes strncmp compare the whole texts.
    runTable({
        {ret(&Builtin::strlen), {S("")}, "0"},
        {ret(&Builtin::strlen), {I(0)}, "0"},
        {ret(&Builtin::strlen), {S("h\xC3\xA9")}, "3"},
        {ret(&Builtin::strchr), {S("Hello"), I(108), I(1)}, "2"},
        {ret(&Builtin::strchr), {S("Hello"), I(76), I(0)}, "2"},
        {ret(&Builtin::strchr), {S("Hello"), I(76), I(1)}, "-1"},
        {ret(&Builtin::strchr), {S("Hello"), I(122), I(1)}, "-1"},
        {ret(&Builtin::strchr), {S("a\x01" "b"), S("b"), I(1)}, "1"},  // a text counts as its length
        {ret(&Builtin::strchr), {S("abc"), I(0x100 + 'c'), I(1)}, "2"},  // low 8 bits only
        {ret(&Builtin::strrchr), {S("Hello"), I(108), I(1)}, "3"},
        {ret(&Builtin::strrchr), {S("HeLlo"), I(76), I(0)}, "3"},
        {ret(&Builtin::strrchr), {S(""), I(108), I(1)}, "-1"},
        {ret(&Builtin::strstr), {S("abc"), S(""), I(1)}, "0"},
        {ret(&Builtin::strstr), {S(""), S(""), I(1)}, "-1"},
        {ret(&Builtin::strstr), {S("abc"), I(0), I(1)}, "-1"},
        {ret(&Builtin::strstr), {S("ABC"), S("bc"), I(0)}, "1"},
        {ret(&Builtin::strstr), {S("ABC"), S("bc"), I(1)}, "-1"},
        {ret(&Builtin::strstr), {S("abcabc"), S("bc"), I(1)}, "1"},
        {ret(&Builtin::strstr), {S("ab"), S("abc"), I(1)}, "-1"},
        {ret(&Builtin::strrstr), {S("abcabc"), S("bc"), I(1)}, "4"},
        {ret(&Builtin::strrstr), {S("abcABC"), S("ab"), I(0)}, "3"},
        {ret(&Builtin::strrstr), {S("abc"), S(""), I(1)}, "2"},
        {ret(&Builtin::strcmp), {S("a"), S("b")}, "-1"},
        {ret(&Builtin::strcmp), {S("b"), S("a")}, "1"},
        {ret(&Builtin::strcmp), {S("abc"), S("abc")}, "0"},
        {ret(&Builtin::strcmp), {S("ab"), S("abc")}, "-1"},
        {ret(&Builtin::strcmp), {S("\xE9"), S("z")}, "1"},  // bytes compare unsigned
        {ret(&Builtin::strcmp), {I(0), S("")}, "0"},
        {ret(&Builtin::strncmp), {S("abcd"), S("abce"), I(3)}, "0"},
        {ret(&Builtin::strncmp), {S("abcd"), S("abce"), I(4)}, "-1"},
        {ret(&Builtin::strncmp), {S("b"), S("a"), I(0)}, "0"},
        {ret(&Builtin::strncmp), {S("abd"), S("abc"), I(-1)}, "1"},
    });
}

TEST_F(StringsTest, CaseTrimReplaceAndSubstrings) {
    // Case changes touch ASCII letters only, so the bytes of an accented letter come back as they
    // were. A null trim set strips spaces but not tabs. replace scans from the left without
    // overlaps, which turns "aaa" into "ba"; an empty search text leaves the input alone, while a
    // null search or replacement text empties the result. substr pads with spaces for positions
    // outside the text: start -2 and length 4 cover positions -2 to 1, giving two spaces and "ab".
    // Length -1 means up to the end, but a start past the end then gives an empty text.
    runTable({
        {ret(&Builtin::lower), {S("MiXeD \xC3\x89 42")}, "'mixed \xC3\x89 42'"},
        {ret(&Builtin::upper), {S("MiXeD \xC3\xA9 42")}, "'MIXED \xC3\xA9 42'"},
        {ret(&Builtin::trim), {S("  a b  "), I(0)}, "'a b'"},
        {ret(&Builtin::trim), {S("\tx\t"), I(0)}, "'\tx\t'"},
        {ret(&Builtin::trim), {S("xxaxx"), S("x")}, "'a'"},
        {ret(&Builtin::trim), {S("   "), I(0)}, "''"},
        {ret(&Builtin::trim), {S("-+a+-"), S("+-")}, "'a'"},
        {ret(&Builtin::replace), {S("aaa"), S("aa"), S("b"), I(1)}, "'ba'"},
        {ret(&Builtin::replace), {S("AbAb"), S("ab"), S("x"), I(0)}, "'xx'"},
        {ret(&Builtin::replace), {S("AbAb"), S("ab"), S("x"), I(1)}, "'AbAb'"},
        {ret(&Builtin::replace), {S("abc"), S(""), S("x"), I(1)}, "'abc'"},
        {ret(&Builtin::replace), {S("abc"), I(0), S("x"), I(1)}, "''"},
        {ret(&Builtin::replace), {S("abc"), S("b"), I(0), I(1)}, "''"},
        {ret(&Builtin::replace), {S("a.b.c"), S("."), S("::"), I(1)}, "'a::b::c'"},
        {ret(&Builtin::substr), {S("abc"), I(1), I(-1)}, "'bc'"},
        {ret(&Builtin::substr), {S("abc"), I(5), I(-1)}, "''"},
        {ret(&Builtin::substr), {S("abc"), I(0), I(0)}, "''"},
        {ret(&Builtin::substr), {S("abc"), I(-2), I(4)}, "'  ab'"},
        {ret(&Builtin::substr), {S("abc"), I(2), I(3)}, "'c  '"},
        {ret(&Builtin::substr), {S("abc"), I(1), I(-5)}, "''"},
    });
}

TEST_F(StringsTest, SlashesEscapeAndComeBack) {
    // stripslashes leaves what it does not know as it is, including \q and a lone backslash at the
    // end. Octal 041 is 33, so \041 becomes '!', while \101 and the \0 before an x stay unchanged.
    runTable({
        {ret(&Builtin::addslashes), {S("a\tb\nc\rd\"e\\f")}, "'a\\tb\\nc\\rd\\\"e\\\\f'"},
        {ret(&Builtin::stripslashes), {S("a\\tb\\nc\\rd\\\"e\\\\f")}, "'a\tb\nc\rd\"e\\f'"},
        {ret(&Builtin::stripslashes), {S("\\101\\0x\\q\\")}, "'\\101\\0x\\q\\'"},
        {ret(&Builtin::stripslashes), {S("\\041!")}, "'!!'"},
    });
    // The last two texts matter most: a backslash at the very end, and a backslash before an n,
    // which would come back as a newline if addslashes did not double it.
    const std::string texts[] = {"", "plain", "tab\there", "\"quoted\" \\path\\", "end\\", "\r\n\\n"};
    for (const std::string &text : texts) {
        const std::string escaped = call(ret(&Builtin::addslashes), {bytes(text)});
        // The result is rendered between quotes, so even an empty text has two characters.
        // Stopping here keeps size() - 2 below from wrapping around.
        ASSERT_GE(escaped.size(), 2u);
        // Cuts the two rendering quotes off, so that only the escaped text itself goes back in.
        EXPECT_EQ(call(ret(&Builtin::stripslashes), {bytes(escaped.substr(1, escaped.size() - 2))}),
                  "'" + text + "'");
    }
}

TEST_F(StringsTest, PathTexts) {
    // dirname and basename split at both '/' and '\', while pathname knows only '/'. pathname
    // drops whatever follows the last '/', even "..", so "a/b/.." gives "a/b/"; leading ".."
    // elements stay, and ".." does not climb above a drive. relname counts every element of its
    // first argument as a directory: from "a/b/x.txt" to "a/c/d.txt" the shared part is "a", and b
    // and x.txt cost one "../" each. With no shared start the second path comes back whole. An
    // uppercase extension survives a request for the same one in lowercase, but "pic.png" with
    // "PNG" does change.
    runTable({
        {ret(&Builtin::dirname), {S("a/b/c")}, "'a/b/'"},
        {ret(&Builtin::dirname), {S("c")}, "''"},
        {ret(&Builtin::dirname), {S("a\\b\\c")}, "'a\\b\\'"},
        {ret(&Builtin::dirname), {I(0)}, "''"},
        {ret(&Builtin::basename), {S("a\\b/c\\d")}, "'c\\d'"},
        {ret(&Builtin::basename), {S("a\\b")}, "'b'"},
        {ret(&Builtin::basename), {S("name")}, "'name'"},
        {ret(&Builtin::basename), {I(0)}, "''"},
        {ret(&Builtin::extension_1), {S("a/b.c.d")}, "'d'"},
        {ret(&Builtin::extension_1), {S(".profile")}, "'profile'"},
        {ret(&Builtin::extension_1), {S("a.b/c")}, "''"},
        {ret(&Builtin::extension_1), {S("a.b\\c")}, "''"},
        {ret(&Builtin::extension_2), {S("pic.PNG"), S("png")}, "'pic.PNG'"},
        {ret(&Builtin::extension_2), {S("pic.png"), S("PNG")}, "'pic.PNG'"},
        {ret(&Builtin::extension_2), {S("pic.png"), S("")}, "'pic'"},
        {ret(&Builtin::extension_2), {S("pic.png"), I(0)}, "'pic'"},
        {ret(&Builtin::extension_2), {S("dir.d/pic"), S("png")}, "'dir.d/pic.png'"},
        {ret(&Builtin::extension_2), {S("dir.d/pic"), S("")}, "'dir.d/pic'"},
        {ret(&Builtin::extension_2), {S("a.tar.gz"), S("bz2")}, "'a.tar.bz2'"},
        {ret(&Builtin::absname), {S("data/"), S("C:/x")}, "'C:/x'"},
        {ret(&Builtin::absname), {S("data/"), S("/x")}, "'data//x'"},
        {ret(&Builtin::absname), {I(0), S("x")}, "'x'"},
        {ret(&Builtin::absname), {S("data/"), S("")}, "'data/'"},
        {ret(&Builtin::pathname), {S("a/./b/../c/d.txt")}, "'a/c/'"},
        {ret(&Builtin::pathname), {S("../../a/x")}, "'../../a/'"},
        {ret(&Builtin::pathname), {S("C:/../x/")}, "'C:/x/'"},
        {ret(&Builtin::pathname), {S("a/b/..")}, "'a/b/'"},
        {ret(&Builtin::pathname), {S("a//b/")}, "'a/b/'"},
        {ret(&Builtin::pathname), {S("//host/share/f")}, "'//host/share/'"},
        {ret(&Builtin::pathname), {S("a\\b\\c")}, "''"},
        {ret(&Builtin::relname), {S("a/b/"), S("a/c/d.txt")}, "'../c/d.txt'"},
        {ret(&Builtin::relname), {S("a/b/"), S("a/b/c.txt")}, "'c.txt'"},
        {ret(&Builtin::relname), {S("a/b/x.txt"), S("a/c/d.txt")}, "'../../c/d.txt'"},
        {ret(&Builtin::relname), {S("x/"), S("y/z")}, "'y/z'"},
        {ret(&Builtin::relname), {S("/x/"), S("/y/z")}, "'../y/z'"},
    });
}

TEST_F(StringsTest, CurrentDirectoryIsAFreshCopy) {
    // The adapter is run by hand here, and the unique_ptr owns it until the test ends.
    std::unique_ptr<ExternFunctionBase> adapter(createExternFunction(&Builtin::currdir));
    stack.clear();
    adapter->run(&world, stack);
    // The stack was emptied and no argument was pushed, so a top index of 0 means that the call
    // left exactly one value. It must be checked before top() is read.
    ASSERT_EQ(stack.getTop(), 0);
    const std::string text = stack.top().getStringSafe();
    char expected[PATH_MAX];
    ASSERT_NE(getcwd(expected, sizeof(expected)), nullptr);
    EXPECT_EQ(text, std::string(expected));
}

TEST_F(StringsTest, Utf8Texts) {
    const std::string threePoints = "a\xC3\xA9\xE2\x82\xAC";  // a, e acute, euro sign
    // Lengths and positions count code points, not bytes: the six bytes of threePoints count as 3.
    // utf8substr treats positions outside the text as substr does, so start -1 and length 2 give
    // one space and the "a".
    runTable({
        {ret(&Builtin::utf8strlen), {bytes(threePoints)}, "3"},
        {ret(&Builtin::utf8strlen), {S("\xF0\x9F\x98\x80!")}, "2"},
        {ret(&Builtin::utf8strlen), {S("\xE2\x82")}, "1"},  // cut short by the end
        {ret(&Builtin::utf8strlen), {S("\x80\x80")}, "2"},  // stray continuation bytes stand alone
        {ret(&Builtin::utf8strlen), {S("")}, "0"},
        {ret(&Builtin::utf8substr), {bytes(threePoints), I(-1), I(2)}, "' a'"},
        {ret(&Builtin::utf8substr), {bytes(threePoints), I(1), I(-1)}, "'\xC3\xA9\xE2\x82\xAC'"},
        {ret(&Builtin::utf8substr), {bytes(threePoints), I(2), I(3)}, "'\xE2\x82\xAC  '"},
        {ret(&Builtin::utf8substr), {bytes(threePoints), I(0), I(0)}, "''"},
    });
}

TEST_F(StringsTest, Utf8ToCodePointsAndBack) {
    struct Row {
        std::string text;
        // What the call returns: the bytes consumed, without the zero that ends the list.
        int bytesRead;
        // The array after the call, ending in a zero that the built-in appends even for an empty
        // text.
        std::string codes;
    };
    // The lead byte alone decides the length of a sequence. For C3 A9 the code is 3 * 64 + 41 =
    // 233; with '(' (0x28) in second place it is 3 * 64 + 40 = 232. The cut E2 82 gives 2 * 4096 +
    // 2 * 64 = 8320.
    const std::vector<Row> rows = {
        {"\xC3\xA9", 2, "233 0"},
        {"", 0, "0"},
        {"A\xE2\x82\xAC", 4, "65 8364 0"},
        {"\xF0\x9F\x98\x80", 4, "128512 0"},
        {"\xC3(", 2, "232 0"},   // continuation bytes give their low bits whatever they are
        {"\xE2\x82", 2, "8320 0"},  // the end cuts the sequence short: the missing bits are zeros
        {"\xF0\x9F\x98", 3, "128512 0"},
        {"\x80z", 2, "128 122 0"},
    };
    for (const Row &row : rows) {
        // Starts with three stale numbers, so a built-in that appended to the array or left its
        // tail in place would fail the content check.
        const int codes = intVector({7, 8, 9});
        EXPECT_EQ(call(ret(&Builtin::utf8ToUnicode), {bytes(row.text), I(codes)}), std::to_string(row.bytesRead));
        EXPECT_EQ(content(codes), row.codes) << row.text;
    }
    // Encoding ends at the first zero or at the end of the array, so no closing zero is required.
    // The long row walks the edges where the encoded length grows: 0x7F to 0x80, 0x7FF to 0x800
    // and 0xFFFF to 0x10000. Numbers above 0x1FFFFF or below zero are skipped, but the surrogate
    // 0xD800 is encoded like other three-byte values. Elements convert as script values do: "ab"
    // counts as its length 2, and 66.7 is cut to 66, a 'B'.
    runTable({
        {ret(&Builtin::unicodeToUtf8), {I(intVector({233, 0}))}, "'\xC3\xA9'"},
        {ret(&Builtin::unicodeToUtf8), {I(intVector({65, 8364, 128512}))}, "'A\xE2\x82\xAC\xF0\x9F\x98\x80'"},
        {ret(&Builtin::unicodeToUtf8), {I(intVector({66, 0, 67}))}, "'B'"},
        {ret(&Builtin::unicodeToUtf8), {I(intVector({0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x1FFFFF}))},
         "'\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF7\xBF\xBF\xBF'"},
        {ret(&Builtin::unicodeToUtf8), {I(intVector({0x200000, -5, 0xD800, 65}))}, "'\xED\xA0\x80" "A'"},
        {ret(&Builtin::unicodeToUtf8), {I(vectorOf({S("ab"), D(66.7)}))}, "'\x02" "B'"},
        {ret(&Builtin::unicodeToUtf8), {I(intVector({}))}, "''"},
        {ret(&Builtin::unicodeToUtf8), {I(vectorOf({V3(1, 2, 3)}))},
         "error: Variable::getIntSafe(): can't convert vec3 to int\n"},
        {ret(&Builtin::unicodeToUtf8), {I(mapOf({{I(1), I(65)}}))},
         "error: UserArray::getVector(): is not a vector array\n"},
        {ret(&Builtin::utf8ToUnicode), {S("a"), I(mapOf({}))},
         "error: UserArray::getVector(): is not a vector array\n"},
    });
}

TEST_F(StringsTest, SplitIntoTokens) {
    struct Row {
        Variable text;
        Variable delimiters;
        // The return value, which is the number of tokens stored.
        std::string count;
        std::string tokens;
    };
    // Runs of delimiters yield no empty tokens, and null delimiters mean white space, line ends
    // included. A backslash before a delimiter makes it part of the token and disappears; before
    // another character it stays.
    const std::vector<Row> rows = {
        {S("a,,b,"), S(","), "2", "'a' 'b'"},
        {S("a\\,b,c"), S(","), "2", "'a,b' 'c'"},
        {S(" one\ttwo\r\nthree "), I(0), "3", "'one' 'two' 'three'"},
        {S("a\\xb c"), I(0), "2", "'a\\xb' 'c'"},
        {S(";;;"), S(";"), "0", ""},
        {S(""), S(","), "0", ""},
        {S("k=v;x=y"), S("=;"), "4", "'k' 'v' 'x' 'y'"},
    };
    for (const Row &row : rows) {
        // The old element must be gone afterwards, also in the rows that find no token at all.
        const int tokens = vectorOf({S("old")});
        EXPECT_EQ(call(ret(&Builtin::strsplit), {row.text, row.delimiters, I(tokens)}), row.count);
        EXPECT_EQ(content(tokens), row.tokens);
    }
}

TEST_F(StringsTest, WildcardMatching) {
    struct Row {
        const char *pattern;
        const char *text;
        int expected;
    };
    // A '?' stands for one character, or for none at the end of the text: "abc?" matches "abc",
    // but "a?c" does not match "ac". With '|' the order counts: "a|b" matches "abc" because the
    // first alternative only has to match the start, whereas the last one must reach the end of
    // the text, so "x|b" fails. Matching is case sensitive.
    const std::vector<Row> rows = {
        {"*", "", 1},          {"*", "anything", 1},    {"a*c", "abbc", 1},    {"a*c", "abbd", 0},
        {"ab", "abc", 0},      {"abc?", "abc", 1},      {"a?c", "abc", 1},     {"a?c", "ac", 0},
        {"*.txt", "a.txt", 1}, {"*.txt", "a.txt2", 0},  {"*.txt", ".txt", 1},  {"*.txt", "txt", 0},
        {"x|a", "a", 1},       {"a|b", "abc", 1},       {"x|b", "abc", 0},     {"x|*", "abc", 1},
        {"x|y|abc", "abc", 1}, {"", "", 1},             {"", "a", 0},          {"abc", "", 0},
        {"a*|x", "abc", 1},    {"*c|zz", "abc", 1},     {"A*", "abc", 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(call(ret(&Builtin::match), {S(row.pattern), S(row.text)}), std::to_string(row.expected))
            << row.pattern << " ~ " << row.text;
    // A null pattern behaves as an empty one, which matches the empty text.
    EXPECT_EQ(call(ret(&Builtin::match), {I(0), S("")}), "1");
}

TEST_F(StringsTest, ChecksumAndSizeTexts) {
    // The checksum is returned as a signed int, so values from 0x80000000 up show as negative:
    // 0xE8B7BE43 minus 2^32 is -390611389. memory divides by 1024 per unit and shows one decimal
    // from KB on. It reads its argument as unsigned 64-bit, so -1 becomes nearly 2^64, and 2^64 /
    // 2^40 is 16777216 TB, TB being the largest unit. A text again counts as its length.
    runTable({
        {ret(&Builtin::crc32), {S("123456789")}, "-873187034"},
        {ret(&Builtin::crc32), {S("")}, "0"},
        {ret(&Builtin::crc32), {S("a")}, "-390611389"},  // 0xE8B7BE43
        {ret(&Builtin::memory), {I(1023)}, "'1023B'"},
        {ret(&Builtin::memory), {I(1024)}, "'1.0KB'"},
        {ret(&Builtin::memory), {I(1536)}, "'1.5KB'"},
        {ret(&Builtin::memory), {I(1048576)}, "'1.0MB'"},
        {ret(&Builtin::memory), {L(0x40000000LL)}, "'1.0GB'"},
        {ret(&Builtin::memory), {L(0x10000000000LL)}, "'1.0TB'"},
        {ret(&Builtin::memory), {I(-1)}, "'16777216.0TB'"},
        {ret(&Builtin::memory), {S("abc")}, "'3B'"},
    });
}

TEST_F(StringsTest, ConversionErrorsReachTheScript) {
    // The getter named in each message shows which type the adapter wanted for that parameter. In
    // the strstr row the first two arguments convert and the third one fails.
    runTable({
        {ret(&Builtin::strlen), {V2(1, 2)}, "error: Variable::getStringSafe(): can't convert vec2 to string\n"},
        {ret(&Builtin::strstr), {S("a"), S("a"), V2(1, 2)},
         "error: Variable::getIntSafe(): can't convert vec2 to int\n"},
        {ret(&Builtin::memory), {V3(1, 2, 3)}, "error: Variable::getLongSafe(): can't convert vec3 to long\n"},
    });
}

}  // namespace
}  // namespace Orvanel::LibraryTest
