/*
 * Checks how String and StringStack store, grow, copy, move, compare and join text, and how the
 * static parsers turn text into numbers. The storage tests reduce a string to one line of text,
 * size, capacity and ownership and compare it with an expected line built the same way. Exact
 * capacities and buffer addresses are part of the checks, so a change of growth rule or of
 * ownership transfer fails here even when the text stays right. The parser tests are tables of
 * input and exact result.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using Orvanel::String;
using Orvanel::StringStack;

namespace {

// Text, size, buffer size and heap ownership in one comparison, so a failure shows them all.
std::string describe(const String &s) {
    // The text is taken by its recorded size and not up to the terminator, so a wrong size changes
    // the text as well.
    return std::string(s.get(), static_cast<size_t>(s.size())) + "|" + std::to_string(s.size()) + "|" +
           std::to_string(s.getCapacity()) + "|" + (s.isAllocated() ? "heap" : "own");
}

// Builds the line that describe should return. The size comes from the text, so a test states only
// the capacity and the owner.
std::string expected(const std::string &text, int capacity, bool heap) {
    return text + "|" + std::to_string(text.size()) + "|" + std::to_string(capacity) + "|" +
           (heap ? "heap" : "own");
}

}  // namespace

// A new string uses its 8-byte inline buffer when the text and its terminator fit, and otherwise a
// heap buffer of exactly length + 1. Seven bytes stay inline; eight need 9 and go to the heap. A
// length of -1 means the text is measured up to its terminator.
TEST(String, ConstructionSizesExactly) {
    const std::string long300(300, 'x');
    struct Case {
        const char *text;
        int length;
        std::string want;
        int capacity;
        bool heap;
    } cases[] = {
        {nullptr, -1, "", 8, false},
        {"", -1, "", 8, false},
        {"1234567", -1, "1234567", 8, false},
        {"12345678", -1, "12345678", 9, true},
        {"abcdef", 3, "abc", 8, false},
        {"abcdefghijk", 10, "abcdefghij", 11, true},
        {long300.c_str(), -1, long300, 301, true},
    };
    for (const Case &c : cases) {
        String s(c.text, c.length);
        EXPECT_EQ(describe(s), expected(c.want, c.capacity, c.heap)) << (c.text ? c.text : "null");
        // A cut such as "abcdef" with length 3 must still end in a terminator.
        EXPECT_EQ(s.get()[s.size()], 0);
        String copy(s);
        EXPECT_EQ(describe(copy), expected(c.want, c.capacity, c.heap));
        if (s.isAllocated()) {
            // A copy needs a heap buffer of its own, or both strings would free the same one.
            EXPECT_NE(copy.get(), s.get());
        }
    }
    String empty;
    EXPECT_EQ(describe(empty), expected("", 8, false));
}

TEST(String, StackStringUsesItsOwnBufferFirst) {
    EXPECT_EQ(describe(StringStack<16>()), expected("", 16, false));
    EXPECT_EQ(describe(StringStack<16>("123456789012345")), expected("123456789012345", 16, false));
    // Fifteen bytes and a terminator fill the 16-byte buffer; one byte more moves the text to a
    // heap buffer of 17.
    EXPECT_EQ(describe(StringStack<16>("1234567890123456")), expected("1234567890123456", 17, true));
    const String shortText("a short text");
    EXPECT_EQ(describe(StringStack<256>(shortText)), expected("a short text", 256, false));

    // Assignment between stack strings copies the text into the target's own buffer.
    StringStack<16> a("hello");
    StringStack<16> b("world!");
    b = a;
    EXPECT_EQ(describe(b), expected("hello", 16, false));
    EXPECT_NE(b.get(), a.get());
    // The longer text still fits in a's 16 bytes and is written in place, so b would change too if
    // it pointed at the same buffer.
    a.append(" there");
    EXPECT_STREQ(b.get(), "hello");
}

TEST(String, AppendGrowsByHalfAgain) {
    String eight;
    // Growing, unlike construction, leaves spare room: 8 + 4 + 2 = 14, not 9.
    eight.append("12345678");
    EXPECT_EQ(describe(eight), expected("12345678", 14, true));

    // Byte by byte: 8 holds 7 bytes, then n + n/2 + 2 for the length being reached.
    String s;
    std::string text;
    std::vector<int> capacities{s.getCapacity()};
    for (int i = 0; i < 50; i++) {
        char c = static_cast<char>('a' + i % 26);
        s.append(c);
        text += c;
        if (s.getCapacity() != capacities.back()) capacities.push_back(s.getCapacity());
    }
    // A capacity of 14 holds 13 bytes, so the 14th byte grows it to 14 + 7 + 2 = 23. In the same
    // way byte 23 gives 36 and byte 36 gives 56, which is enough for all 50.
    EXPECT_EQ(capacities, (std::vector<int>{8, 14, 23, 36, 56}));
    EXPECT_EQ(std::string(s.get()), text);

    StringStack<256> stack;
    for (int i = 0; i < 255; i++) stack += 'z';
    EXPECT_EQ(describe(stack), expected(std::string(255, 'z'), 256, false));
    stack += 'z';
    // The 256th byte leaves no room for the terminator, so the text moves to the heap with 256 +
    // 128 + 2 = 386 bytes.
    EXPECT_EQ(describe(stack), expected(std::string(256, 'z'), 386, true));
}

TEST(String, AppendForms) {
    String s("ab");
    // The explicit length takes only "cd" from the text, and empty or null text adds nothing.
    s.append("cdef", 2).append("").append(static_cast<const char *>(nullptr)).append(String("-x"));
    s += 'y';
    s += String("z");
    s += "!";
    s.append("ignored", 0).append("ignored", -5);
    // Growth happens once, when the length reaches 8, and gives 14; the ninth byte then fits.
    EXPECT_EQ(describe(s), expected("abcd-xyz!", 14, true));
}

TEST(String, AppendAndAssignOwnText) {
    // Growth must read the old buffer before freeing it.
    String heap("abcdefgh");
    heap.append(heap);
    EXPECT_STREQ(heap.get(), "abcdefghabcdefgh");
    // The first append left a capacity of 16 + 8 + 2 = 26, so this one writes in place. Its first
    // byte overwrites the terminator of the source, so the source length has to be known before
    // copying starts.
    heap.append(heap.get() + 12);
    EXPECT_STREQ(heap.get(), "abcdefghabcdefghefgh");

    String small("abc");
    small.append(small);
    EXPECT_EQ(describe(small), expected("abcabc", 8, false));

    String shift("0123456789");
    // Six bytes move down by four within one buffer. Source and target overlap, so the copy has to
    // allow for that.
    shift = shift.get() + 4;
    EXPECT_STREQ(shift.get(), "456789");
    // Assigning a string to itself, as an object or through its own pointer, must not clear the
    // text before it is read.
    shift = shift;
    shift = shift.get();
    EXPECT_STREQ(shift.get(), "456789");
}

TEST(String, AssignmentGrowsOnlyWhenNeeded) {
    String s;
    // Assignment follows the growth rule of append, so eight bytes give 14 where the constructor
    // would give 9.
    s = "12345678";
    EXPECT_EQ(describe(s), expected("12345678", 14, true));
    s = "abc";
    EXPECT_EQ(describe(s), expected("abc", 14, true));
    // Null text empties the string but keeps its heap buffer for later use.
    s = static_cast<const char *>(nullptr);
    EXPECT_EQ(describe(s), expected("", 14, true));
    const String longer("a text of twenty bytes");
    s = longer;
    // The text has 22 bytes, more than 14 can hold, so the new capacity is 22 + 11 + 2 = 35.
    EXPECT_EQ(describe(s), expected("a text of twenty bytes", 35, true));

    StringStack<16> stack;
    stack = "fits in sixteen";
    EXPECT_EQ(describe(stack), expected("fits in sixteen", 16, false));
    stack.clear();
    EXPECT_EQ(describe(stack), expected("", 16, false));
}

TEST(String, MoveHandsHeapBuffersOver) {
    String heap("a heap owned text");
    // The address is noted before the move, since only the same address afterwards proves that
    // nothing was copied.
    const char *buffer = heap.get();
    String taken(std::move(heap));
    EXPECT_EQ(taken.get(), buffer);
    EXPECT_EQ(describe(taken), expected("a heap owned text", 18, true));
    // The source must end up as a valid empty string on its inline buffer, no longer pointing at
    // the memory it gave away.
    EXPECT_EQ(describe(heap), expected("", 8, false));

    String inlineText("short");
    // Inline text lives inside the object and cannot be handed over, so it is copied and the
    // source is emptied.
    String copied(std::move(inlineText));
    EXPECT_EQ(describe(copied), expected("short", 8, false));
    EXPECT_EQ(describe(inlineText), expected("", 8, false));

    // A stack string that hands its heap buffer over falls back to its 8-byte buffer.
    StringStack<16> stack("longer than sixteen bytes");
    buffer = stack.get();
    String fromStack(std::move(stack));
    EXPECT_EQ(fromStack.get(), buffer);
    EXPECT_EQ(describe(stack), expected("", 8, false));
    // Twelve bytes no longer fit in the 8-byte buffer, so this also shows that the emptied string
    // can grow again.
    stack = "still usable";
    EXPECT_STREQ(stack.get(), "still usable");

    // Inline text of a stack string is copied, exactly sized when it does not fit.
    StringStack<256> inlineStack("eleven byte");
    String exact(std::move(inlineStack));
    EXPECT_EQ(describe(exact), expected("eleven byte", 12, true));
    // No buffer was handed over here, so the source keeps its 256 bytes.
    EXPECT_EQ(describe(inlineStack), expected("", 256, false));
}

TEST(String, MoveAssignment) {
    String target("an old heap buffer to free");
    String source("a new heap buffer to take");
    const char *buffer = source.get();
    // The target has to free its own heap buffer before or after taking the new one, or the old
    // one would leak.
    target = std::move(source);
    EXPECT_EQ(target.get(), buffer);
    EXPECT_EQ(describe(source), expected("", 8, false));

    String small("tiny");
    target = std::move(small);
    EXPECT_STREQ(target.get(), "tiny");
    EXPECT_EQ(target.get(), buffer);  // inline text is copied into the kept buffer
    EXPECT_EQ(describe(small), expected("", 8, false));

    // Moving a string onto itself must neither free nor clear its text.
    target = std::move(target);
    EXPECT_STREQ(target.get(), "tiny");
}

TEST(String, LengthLimitThrowsBeforeTouchingTheBuffer) {
    const char *text = nullptr;
    String s("abc");
    try {
        // 3 + 0x7FFFFFFD is 2147483648, one more than an int can hold. Only a few bytes stand
        // behind the pointer, so the length must be refused before anything is read or allocated.
        s.append(s.get(), 0x7FFFFFFD);
    } catch (const char *message) {
        text = message;
    }
    EXPECT_STREQ(text, "String::append(): string is too long\n");
    EXPECT_EQ(describe(s), expected("abc", 8, false));

    text = nullptr;
    try {
        // The length alone fits in an int, but adding the terminator would overflow it.
        String huge("abc", 0x7FFFFFFF);
    } catch (const char *message) {
        text = message;
    }
    EXPECT_STREQ(text, "String::String(): string is too long\n");

    String empty;
    EXPECT_THROW(empty.append("x", 0x7FFFFFFF), const char *);
    EXPECT_EQ(empty.size(), 0);
}

TEST(String, ComparisonIsUnsignedBytewise) {
    // Bytes compare as unsigned: "\xff" is 255 and sorts after "a" at 97, while as a signed char
    // it would be -1 and sort before it.
    struct Case {
        String a, b;
        bool equal, less;
    } cases[] = {
        {String("ab"), String("abc"), false, true},
        {String("abc"), String("abd"), false, true},
        {String("abc"), String("abc"), true, false},
        {String(""), String("a"), false, true},
        {String("\xff"), String("a"), false, false},
        {String("ab", 2), String("ab\0", 3), false, false},  // equal bytes, other recorded length
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a.get()) + " vs " + c.b.get());
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(c.a >= c.b, !c.less);
        // Not less and not equal would be the wrong test for greater in the last row: sizes 2 and
        // 3 make the strings unequal, yet neither sorts before the other. strcmp sees the same
        // bytes up to the terminator and gives 0.
        bool greater = !c.less && strcmp(c.a.get(), c.b.get()) != 0;
        EXPECT_EQ(c.a > c.b, greater);
        EXPECT_EQ(c.a <= c.b, !greater);
    }
    String same("shared");
    EXPECT_TRUE(same == same);
    EXPECT_TRUE(same == "shared");
    // The literal stands on the left here, so both operand orders are covered.
    EXPECT_TRUE("shared" == same);
    EXPECT_TRUE(same < "sharee");
}

TEST(String, ConcatenationResults) {
    String left("left-");
    String right("right");
    // A null operand counts as empty text on either side.
    const char *none = nullptr;
    EXPECT_STREQ((left + right).get(), "left-right");
    EXPECT_STREQ((left + "x").get(), "left-x");
    EXPECT_STREQ(("x" + right).get(), "xright");
    EXPECT_STREQ((String("a") + String("b")).get(), "ab");
    EXPECT_STREQ((String("a") + right).get(), "aright");
    EXPECT_STREQ((String("a") + "c").get(), "ac");
    EXPECT_STREQ(("c" + String("d")).get(), "cd");
    EXPECT_STREQ((left + none).get(), "left-");
    EXPECT_STREQ((none + right).get(), "right");
    EXPECT_STREQ((none + String("r")).get(), "r");
    EXPECT_STREQ((String::format("%d", 1) + "-" + right).get(), "1-right");
    EXPECT_EQ(left.size() + right.size(), 10);  // lvalue operands are untouched

    const std::string long300(300, 'q');
    // The joined text has 305 bytes, more than the 256-byte buffer of the result can hold, so it
    // must go to the heap.
    StringStack<256> big = left + long300.c_str();
    EXPECT_TRUE(big.isAllocated());
    EXPECT_EQ(std::string(big.get()), "left-" + long300);
}

TEST(String, ConcatenationHandsRvalueBuffersOver) {
    String a;
    a.append("0123456789");  // capacity 17 leaves room for the short text
    const char *buffer = a.get();
    // The text grows to 12 bytes and a terminator, which fits in 17. The buffer of the left
    // operand can therefore become the result's buffer without a new allocation.
    StringStack<256> result = std::move(a) + "xy";
    EXPECT_EQ(result.get(), buffer);
    EXPECT_STREQ(result.get(), "0123456789xy");
    EXPECT_EQ(describe(a), expected("", 8, false));

    String b("a heap owned right side");
    buffer = b.get();
    // The left side is empty, so the result can take over the right operand's buffer whole.
    StringStack<256> adopted = "" + std::move(b);
    EXPECT_EQ(adopted.get(), buffer);
    EXPECT_EQ(describe(b), expected("", 8, false));

    // With text already in the result the right side is appended and left alone.
    String c("another heap owned text");
    StringStack<256> appended = "x" + std::move(c);
    EXPECT_STREQ(appended.get(), "xanother heap owned text");
    EXPECT_STREQ(c.get(), "another heap owned text");

    String emptyLeft;
    String d("right side on the heap");
    buffer = d.get();
    // The left operand is empty and inline, so it has no heap buffer to give and the right one's
    // is taken.
    StringStack<256> both = std::move(emptyLeft) + std::move(d);
    EXPECT_EQ(both.get(), buffer);
    EXPECT_EQ(d.size(), 0);
}

TEST(String, AtoiTable) {
    // Blanks and tabs are skipped but a newline is not, so "\n5" gives 0. The prefixes 0x, 0b and
    // 0o set the base, while a bare leading zero does not: "012" is 12. Reading stops at the first
    // bad digit, so "0b102" is binary 10, or 2. Values wrap at 32 bits: 4294967297 is 2^32 + 1 and
    // gives 1.
    struct Case {
        const char *text;
        int value;
    } cases[] = {
        {"  -0x1F", -31}, {"0b102", 2},     {"0o17", 15},          {"0o8", 0},        {"12abc", 12},
        {"\n5", 0},       {"4294967297", 1}, {"012", 12},          {"\t+42", 42},     {"0xFFFFFFFF", -1},
        {"0x", 0},        {"", 0},           {"-", 0},             {"0B11", 3},       {"0XaB", 171},
        {"0O777", 511},   {"2147483648", INT_MIN}, {"-2147483648", INT_MIN}, {"- 5", 0}, {"+-5", 0},
        {"0xg", 0},       {"0", 0},          {"00b1", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(String::atoi(c.text), c.value) << c.text;
    EXPECT_EQ(String::atoi(nullptr), 0);
}

TEST(String, AtolTable) {
    // The same wrapping at 64 bits: 18446744073709551617 is 2^64 + 1 and gives 1, and sixteen F
    // digits give -1.
    struct Case {
        const char *text;
        int64_t value;
    } cases[] = {
        {"0xFFFFFFFFFFFFFFFF", -1},
        {"4294967297", 4294967297LL},
        {"-9223372036854775808", INT64_MIN},
        {"18446744073709551617", 1},
        {" -0b101", -5},
        {"0o7777777777777", 07777777777777LL},
        {"123456789012x", 123456789012LL},
    };
    for (const Case &c : cases) EXPECT_EQ(String::atol(c.text), c.value) << c.text;
}

TEST(String, AtodTable) {
    // An exponent without digits is ignored, so "2e" is 2. The words and prefixes that strtod
    // accepts are not read: "inf" gives 0, and "0x10" stops after its first zero. Too large a
    // value becomes infinity and too small a one 0, but a zero mantissa stays 0 whatever its
    // exponent.
    struct Case {
        const char *text;
        double value;
    } cases[] = {
        {"1.5e2", 150.0}, {"-.5", -0.5},   {"3.", 3.0},       {"2e", 2.0},        {" \t+7.25", 7.25},
        {"1e-3", 0.001},  {"12E+2", 1200}, {"abc", 0.0},      {"inf", 0.0},       {"0x10", 0.0},
        {".", 0.0},       {"-", 0.0},      {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0},
        {"1e99999999999999999999", HUGE_VAL}, {"0e99999999999", 0.0}, {"5.e1", 50.0}, {"\n1", 0.0},
    };
    for (const Case &c : cases) EXPECT_EQ(String::atod(c.text), c.value) << c.text;
}

// Every value is the correctly rounded double of its text, so the 17 digits
// that print a double read back as that double, at both ends of the range
// too.
TEST(String, AtodRoundsCorrectly) {
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one below.
    // 2e-324 is less than half of the smallest positive double, about 4.94e-324, so it rounds to
    // 0.
    struct Case {
        const char *text;
        double value;
    } cases[] = {
        {"0.3", 0.3},
        {"0.45", 0.45},
        {"0.10000000000000001", 0.1},
        {"1.7976931348623157e308", DBL_MAX},
        {"-1.7976931348623157e308", -DBL_MAX},
        {"1.7976931348623159e308", HUGE_VAL},
        {"2.2250738585072014e-308", DBL_MIN},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"2e-324", 0.0},
        {"9007199254740993", 9007199254740992.0},
        {"0.000123456789012345678e3", 0.123456789012345678},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const Case &c : cases) EXPECT_EQ(String::atod(c.text), c.value) << c.text;
    // The samples include 5e-324, the smallest positive double, and values with no exact binary
    // form.
    const double samples[] = {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e23, 5e-324, 123456.789e-20, M_PI, -M_E * 1e200};
    for (double value : samples) {
        char text[64];
        // A sign, 17 digits, a point and an exponent such as e-324 take at most 24 characters,
        // well within the buffer.
        snprintf(text, sizeof(text), "%.17g", value);
        EXPECT_EQ(String::atod(text), value) << text;
    }
}

TEST(String, SubstrMember) {
    String s("abcdef");
    EXPECT_STREQ(s.substr(2).get(), "cdef");
    // Only two bytes are left from index 4, and the result is filled with spaces to the requested
    // length of 4.
    EXPECT_STREQ(s.substr(4, 4).get(), "ef  ");
}
