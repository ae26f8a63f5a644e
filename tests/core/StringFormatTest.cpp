/*
 * Runs printf-style formatting, scanf-style reading, the field-bounding helpers and the date
 * formatter over tables of inputs, and compares the text, counts and stderr output they give. Most
 * formatting cases go through one variadic helper that hands its va_list to String::vformat and
 * turns the result into a std::string. The scan cases preset most of their integer targets, so a
 * target that was wrongly written or skipped shows up. The date cases use a fixture that fixes the
 * time zone, since their expected text depends on it.
 */
#include "core/StringFormat.h"
#include "core/FormatField.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/core/ByteText.h"

using Orvanel::String;
using Orvanel::StringStack;

namespace {

using OrvanelTest::text;

// Unchecked front end: some cases pass arguments that the compiler's printf
// check would reject on purpose (a 64-bit value to a 32-bit field).
std::string render(const char *format, ...) {
    va_list args;
    va_start(args, format);
    StringStack<256> result = String::vformat(format, args);
    va_end(args);
    return text(result);
}

}  // namespace

TEST(StringPrintf, FieldsAndFlags) {
    // Width 5 pads the four characters of 3.14 with one space on the left, and the '-' flag pads 7
    // on the right instead.
    EXPECT_EQ(text(String::format("%5.2f|%-4d|%s", 3.14159, 7, "abc")), " 3.14|7   |abc");
    struct Case {
        // The table is filled by calling render, so every field is formatted before the first
        // comparison. In these rows 'L' before a floating conversion still reads a plain double,
        // unlike the long double of standard printf, and a null %s argument prints as an empty
        // string that is still padded to its width.
        std::string got, want;
    } cases[] = {
        {render("%+d|% d|%#x|%#o", 5, 5, 255, 8), "+5| 5|0xff|010"},
        {render("%08.3f|%e|%G", 3.14159, 1500.0, 0.000001), "0003.142|1.500000e+03|1E-06"},
        {render("%i|%o|%u|%X", -3, 8, -1, 0xABC), "-3|10|4294967295|ABC"},
        {render("%c%c%lc", 'o', 'k', int64_t('!')), "ok!"},
        {render("%5s|%-5s|%.2s", "abc", "abc", "abc"), "  abc|abc  |ab"},
        {render("[%s][%5s]", static_cast<const char *>(nullptr), static_cast<const char *>(nullptr)), "[][     ]"},
        {render("%Lf|%lf|%.1Le", 1.5, 2.5, 1234.0), "1.500000|2.500000|1.2e+03"},
        {render("%ls|%Ls", "wide", "flags"), "wide|flags"},
        {render("plain text only"), "plain text only"},
        {render(""), ""},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(render(nullptr), "");

    int value = 0;
    char expected[64];
    // The text of %p differs between C libraries, so the expected value comes from snprintf on the
    // same address.
    snprintf(expected, sizeof(expected), "%p", static_cast<void *>(&value));
    EXPECT_EQ(render("%p", static_cast<void *>(&value)), expected);
}

TEST(StringPrintf, IntegerArgumentWidth) {
    // The value needs 33 bits. Its top hex digit 1 lies above the low 32 bits, so a narrowed read
    // loses exactly that digit.
    const int64_t big = 0x123456789LL;
    EXPECT_EQ(render("%lx", big), "123456789");
    EXPECT_EQ(render("%Lx", big), "123456789");
    EXPECT_EQ(render("%llx", big), "123456789");
    EXPECT_EQ(render("%ld", INT64_MIN), "-9223372036854775808");
    // Without 'l' only the low 32 bits are read, and the next argument is the next slot.
    EXPECT_EQ(render("%x|%d", big, 7), "23456789|7");
    // The 64-bit argument must use up one whole slot, or 42 would be read from the wrong place.
    EXPECT_EQ(render("%ld|%d", int64_t(-1), 42), "-1|42");
}

// An unknown conversion ends the output: "ab%dcd%qef%d" keeps "ab1cd" and drops all that follows,
// including the later valid %d. A '*' width counts as unknown too. A format that ends inside a
// field drops just that field, and "%5%" prints a bare percent sign with no padding.
TEST(StringPrintf, PercentAndStopRules) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {render("%%%%"), "%%"},
        {render("%d%%%d", 1, 2), "1%2"},
        {render("ab%dcd%qef%d", 1, 2), "ab1cd"},
        {render("x%5qy", 1), "x"},
        {render("%*d", 5, 1), ""},
        {render("abc%"), "abc"},
        {render("abc%5l"), "abc"},
        {render("abc%-"), "abc"},
        {render("%5%|"), "%|"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StringPrintf, LongFieldsAreRenderedWhole) {
    // The number takes one of the 3000 columns, which leaves 2999 spaces.
    std::string wide = render("%3000d", 7);
    EXPECT_EQ(wide, std::string(2999, ' ') + "7");
    EXPECT_EQ(render("%-2000s|", "x"), "x" + std::string(1999, ' ') + "|");
    EXPECT_EQ(render("%.3000f", 1.0), "1." + std::string(3000, '0'));
    std::string longText(5000, 'k');
    EXPECT_EQ(render("<%s>", longText.c_str()), "<" + longText + ">");
    EXPECT_EQ(render("%.4500s", longText.c_str()), longText.substr(0, 4500));
    // With their terminators these two fields need 1024 and 1025 bytes, so they sit on either side
    // of a 1024-byte boundary.
    EXPECT_EQ(render("%1023d|%1024d", 1, 2), std::string(1022, ' ') + "1|" + std::string(1023, ' ') + "2");

    // A field the runtime cannot render at all fails as a too long string.
    const char *message = nullptr;
    try {
        // The width is INT_MAX + 1, which no int can hold. The error arrives as a thrown const
        // char pointer; if nothing is thrown, message stays null and the comparison below fails.
        render("%2147483648d", 1);
    } catch (const char *text) {
        message = text;
    }
    EXPECT_STREQ(message, "String::vprintf(): string is too long\n");
}

TEST(StringPrintf, PrintfClearsTheTarget) {
    String s("old text that is long enough for the heap");
    // printf replaces the old text instead of appending to it.
    s.printf("%d-%s", 5, "x");
    EXPECT_EQ(text(s), "5-x");
    StringStack<16> stack;
    stack.printf("%s", "");
    EXPECT_EQ(text(stack), "");
}

TEST(StringScanf, Conversions) {
    int a = -1, b = -1;
    EXPECT_EQ(String::sscanf("12,34", "%d,%d", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    // %d honours a base prefix in the input, so "0x10" is 16. The next case does the same with a
    // sign in front: -0b11 is -3 and +0o17 is 15.
    EXPECT_EQ(String::sscanf("0x10", "%d", &a), 1);
    EXPECT_EQ(a, 16);
    EXPECT_EQ(String::sscanf("-0b11 +0o17", "%i %I", &a, &b), 2);
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 15);
    EXPECT_EQ(String::sscanf("ff", "%x", &a), 1);
    EXPECT_EQ(a, 255);
    // The field becomes "0x0x1F", so the hex digits end at the second x and the value is 0. The
    // conversion still counts as done.
    EXPECT_EQ(String::sscanf("0x1F", "%X", &a), 1);
    EXPECT_EQ(a, 0);  // "0x" goes in front of the field

    char first[16], second[16];
    EXPECT_EQ(String::sscanf("abc def", "%s %s", first, second), 2);
    EXPECT_STREQ(first, "abc");
    EXPECT_STREQ(second, "def");
    // The width limit ends the first field after three bytes, and the second conversion goes on
    // from there without needing a blank between them.
    EXPECT_EQ(String::sscanf("abcdef", "%3s%S", first, second), 2);
    EXPECT_STREQ(first, "abc");
    EXPECT_STREQ(second, "def");

    float f = 0;
    double d = 0;
    // The 'l' decides whether a float or a double is written, so it has to match the pointer that
    // is passed.
    EXPECT_EQ(String::sscanf("1.5e3 1.5e3", "%f %lf", &f, &d), 2);
    EXPECT_EQ(f, 1500.0f);
    EXPECT_EQ(d, 1500.0);
    EXPECT_EQ(String::sscanf("0.3", "%Lg", &d), 1);
    EXPECT_EQ(d, 0.3);
    // All three conversions write to the same float, so only the last value, 4, is left to check.
    EXPECT_EQ(String::sscanf("2.5 -1e1 4", "%F %e %G", &f, &f, &f), 3);
    EXPECT_EQ(f, 4.0f);

    EXPECT_EQ(String::sscanf("12345", "%3d%d", &a, &b), 2);
    EXPECT_EQ(a, 123);
    EXPECT_EQ(b, 45);

    char c = 0;
    // Unlike standard scanf, %c skips leading blanks here.
    EXPECT_EQ(String::sscanf(" x", "%c", &c), 1);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(String::sscanf("ab", "%C%c", &c, &c), 2);
    EXPECT_EQ(c, 'b');
}

TEST(StringScanf, WideTargets) {
    int64_t wide = 0;
    EXPECT_EQ(String::sscanf("-5", "%ld", &wide), 1);
    EXPECT_EQ(wide, -5);
    // The wide decimal form sign-extends the 32-bit reading.
    EXPECT_EQ(String::sscanf("4294967295", "%ld", &wide), 1);
    EXPECT_EQ(wide, -1);
    // Ten hex digits are 40 bits. The hex form keeps them all, while the decimal case above is cut
    // to 32.
    EXPECT_EQ(String::sscanf("ffffffffff", "%lx", &wide), 1);
    EXPECT_EQ(wide, 0xFFFFFFFFFFLL);
    // "l5" reads as width 0, so the field is not limited.
    EXPECT_EQ(String::sscanf("123456789", "%l5d", &wide), 1);
    EXPECT_EQ(wide, 123456789);
    // Here the width stands before the 'l' and does apply, so reading stops after five digits.
    EXPECT_EQ(String::sscanf("123456789", "%5ld", &wide), 1);
    EXPECT_EQ(wide, 12345);
}

TEST(StringScanf, CountsAndStops) {
    // Targets start at -1, so -1 in values means that the conversion must not write. An empty
    // field before a comma stores 0 and counts, but input that is used up does not: ",5" gives 2
    // and "" gives 0. A literal that does not match ends the scan with the count so far.
    struct Case {
        const char *input, *format;
        int count;
        int values[3];
    } cases[] = {
        {"a=5", "a=%d", 1, {5, -1, -1}},
        {"b=5", "a=%d", 0, {-1, -1, -1}},
        {"", "%d", 0, {-1, -1, -1}},
        {"   ", "%d", 0, {-1, -1, -1}},
        {",5", "%d,%d", 2, {0, 5, -1}},       // an empty field counts
        {"1 2", "%d %d %d", 2, {1, 2, -1}},   // too few numbers
        {"1 2 3", "%d %q %d", 1, {1, -1, -1}},  // unknown conversion
        {"1 2", "%d %", 1, {1, -1, -1}},      // format ends inside a field
        {"1 2", "%d %5", 1, {1, -1, -1}},
        {"1-2", "%d+%d", 1, {1, -1, -1}},
        {"\t1\r\n2", "%d%d", 2, {1, 2, -1}},
        {"1 2 3 4", "%d %d", 2, {1, 2, -1}},  // text after the last conversion is ignored
        {"x1y2", "x%dy%d", 2, {1, 2, -1}},
        {"x 1 y 2", "x %d y %d", 2, {1, 2, -1}},
        {"1 2", "%D %i", 2, {1, 2, -1}},
    };
    for (const Case &c : cases) {
        int v[3] = {-1, -1, -1};
        // Three pointers are passed for every row; a format with fewer conversions ignores the
        // rest.
        EXPECT_EQ(String::sscanf(c.input, c.format, &v[0], &v[1], &v[2]), c.count) << c.input << " / " << c.format;
        for (int i = 0; i < 3; i++) EXPECT_EQ(v[i], c.values[i]) << c.input << " / " << c.format << " #" << i;
    }
    int unused = 7;
    // A null input or a null format returns 0 and leaves the target alone.
    EXPECT_EQ(String::sscanf(nullptr, "%d", &unused), 0);
    EXPECT_EQ(String::sscanf("5", nullptr, &unused), 0);
    EXPECT_EQ(unused, 7);
}

TEST(StringScanf, MemberScanAndLongFields) {
    String line("v 1.5 -2 3e1 trailing");
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(line.scanf("v %f %f %f", &x, &y, &z), 3);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(z, 30.0f);

    std::string word(1000, 'w');
    std::string input = word + " 5";
    // %s has no limit here, so the buffer must hold all 1000 bytes and the terminator.
    char buffer[1100];
    int n = 0;
    EXPECT_EQ(String::sscanf(input.c_str(), "%s %d", buffer, &n), 2);
    EXPECT_EQ(std::string(buffer), word);
    EXPECT_EQ(n, 5);
}

// Fixture for the tests whose expected text depends on the local time zone.
class DateTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // tzset makes the C library read TZ again; without it a zone loaded earlier could stay in
        // effect.
        tzset();
    }
};

TEST_F(DateTest, Conversions) {
    const int64_t tuesday = 1700000000;  // 2023-11-14 22:13:20 UTC
    // %M is the month and %m the minute, while %d is a whole date with time on which a width of 2
    // has no visible effect. %W counts from Sunday as 1, so Tuesday gives 3 and Thursday gives 5.
    // In "%05.3D" the precision turns 14 into 014 and the rest of the width is filled with spaces,
    // not zeros.
    struct Case {
        const char *format;
        int64_t time;
        const char *want;
    } cases[] = {
        {"%Y-%02M-%02D", 0, "1970-01-01"},
        {"%d", 0, "Thu Jan 1, 00:00"},
        {"%Y/%M/%D %h:%m:%s", tuesday, "2023/11/14 22:13:20"},
        {"%W %a %b", tuesday, "3 Tue Nov"},
        {"%W", 0, "5"},
        {"%5Y|%-4M|%05.3D", tuesday, " 2023|11  |  014"},
        {"%02h%02m%02s", 3 * 3600 + 4 * 60 + 5, "030405"},
        {"100%%", 0, "100%"},
        {"%02d", tuesday, "Tue Nov 14, 22:13"},
        {"no conversions", 0, "no conversions"},
        {"", 0, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(text(Orvanel::date(c.format, c.time)), c.want) << c.format;
    EXPECT_EQ(text(Orvanel::date(nullptr, 0)), "");
}

// Widths and precisions above 65535 are lowered to it, each run of digits
// on its own; a run's leading zeros are the zero flag and stay.
TEST(FormatField, BoundedFieldLowersOnlyTheHugeNumbers) {
    // The number in the last row does not fit in 64 bits, so the limit must hold even where a
    // plain conversion would overflow.
    struct Case {
        const char *spec;
        const char *bounded;
    } cases[] = {
        {"%05.3d", "%05.3d"},         {"%65535d", "%65535d"},   {"%65536d", "%65535d"},
        {"%099999999999d", "%065535d"}, {"%-7.70000f", "%-7.65535f"}, {"%000d", "%000d"},
        {"%99999999999999999999999.1d", "%65535.1d"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text(boundedField(String(c.spec))), c.bounded) << c.spec;
        // isTooWide must be true exactly when boundedField changes the text: false for 65535, true
        // for 65536.
        EXPECT_EQ(isTooWide(String(c.spec)), strcmp(c.spec, c.bounded) != 0) << c.spec;
    }
}

TEST_F(DateTest, EngineClearsItsTarget) {
    String out("previous contents");
    Orvanel::date("%Y", 0, out);
    EXPECT_EQ(text(out), "1970");
    // A null format still empties the target, so no old text survives.
    Orvanel::date(nullptr, 0, out);
    EXPECT_EQ(text(out), "");
    out = "previous";
    // INT64_MAX seconds is about 292 billion years, far more than the int year field of struct tm
    // can hold.
    Orvanel::date("%Y", INT64_MAX, out);  // a time the local-time conversion refuses
    EXPECT_EQ(text(out), "");
}

TEST_F(DateTest, BadFormatsAreReported) {
    testing::internal::CaptureStderr();
    // An unknown conversion is reported and skipped, and formatting goes on: the %D after it still
    // prints 1. The printf side stops at that point instead.
    EXPECT_EQ(text(Orvanel::date("a%xb%D", 0)), "ab1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "date(): unknown format \"x\" in \"a%xb%D\" string\n");

    struct Case {
        const char *format;
        const char *want;
    } cases[] = {{"ab%", "ab"}, {"ab%02", "ab"}, {"%Y%-#.", "1970"}};
    for (const Case &c : cases) {
        // Capture restarts for each row, so each message is compared alone.
        testing::internal::CaptureStderr();
        EXPECT_EQ(text(Orvanel::date(c.format, 0)), c.want);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("date(): bad format \"") + c.format + "\"\n");
    }
}

TEST_F(DateTest, CurrentTime) {
    // The clock is read before and after the call, because the hour may change in between; the
    // result has to match one of the two readings. Minutes are left out of the format to make such
    // a change rare.
    int64_t before = static_cast<int64_t>(time(nullptr));
    StringStack<256> now = Orvanel::date("%Y %M %D %h");
    int64_t after = static_cast<int64_t>(time(nullptr));
    std::string got = text(now);
    EXPECT_TRUE(got == text(Orvanel::date("%Y %M %D %h", before)) || got == text(Orvanel::date("%Y %M %D %h", after)))
        << got;
    // atoi stops at the first space, so only the year is compared.
    EXPECT_GE(String::atoi(got.c_str()), 2024);
}
