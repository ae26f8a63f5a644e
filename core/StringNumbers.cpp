// Text to numbers and numbers to text.
#include <charconv>
#include <cmath>

#include "core/String.h"

namespace Orvanel {

namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char *skipBlanks(const char *text) {
    while (*text == ' ' || *text == '\t') text++;
    return text;
}

// Integer text in unsigned arithmetic, so overflow wraps instead of being undefined;
// "0b", "0o" and "0x" choose the base, a plain leading zero stays decimal.
template <class Unsigned>
Unsigned parseInteger(const char *text) {
    if (!text) return 0;
    text = skipBlanks(text);
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int base = 10;
    if (text[0] == '0') {
        char letter = text[1];
        if (letter == 'b' || letter == 'B') base = 2;
        else if (letter == 'o' || letter == 'O') base = 8;
        else if (letter == 'x' || letter == 'X') base = 16;
        if (base != 10) text += 2;
    }
    Unsigned value = 0;
    for (int digit = digitValue(*text); digit >= 0 && digit < base; digit = digitValue(*++text))
        value = value * static_cast<Unsigned>(base) + static_cast<Unsigned>(digit);
    return negative ? static_cast<Unsigned>(0) - value : value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond this exponent every double is inf or 0, so more digits change nothing.
constexpr int64_t EXPONENT_LIMIT = 100000;

// What atod reads of a number after its sign: where it ends, whether the
// mantissa has a digit at all, and the power of ten just above its first
// significant digit (for the direction of a range error).
struct NumberSpan {
    const char *end;
    bool digits;
    int64_t magnitude;
};

NumberSpan scanNumber(const char *text) {
    NumberSpan span{text, false, 0};
    bool significant = false;
    const char *p = text;
    for (; isDigit(*p); p++) {
        span.digits = true;
        significant = significant || *p != '0';
        if (significant && span.magnitude < EXPONENT_LIMIT) span.magnitude++;
    }
    if (*p == '.') {
        for (p++; isDigit(*p); p++) {
            span.digits = true;
            if (!significant && *p == '0' && span.magnitude > -EXPONENT_LIMIT) span.magnitude--;
            significant = significant || *p != '0';
        }
    }
    span.end = p;
    // An exponent without digits is not part of the number.
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        bool negative = false;
        if (*q == '+' || *q == '-') negative = *q++ == '-';
        int64_t exponent = 0;
        for (; isDigit(*q); q++) {
            if (exponent < EXPONENT_LIMIT) exponent = exponent * 10 + (*q - '0');
            span.end = q + 1;
        }
        span.magnitude += negative ? -exponent : exponent;
    }
    return span;
}

template <class Unsigned>
StringStack<256> integerText(Unsigned bits, bool negative, int radix) {
    StringStack<256> result;
    if (radix < 2 || radix > 16) return result;
    if (negative) result.append('-');
    if (radix == 2) result.append("0b");
    else if (radix == 8) result.append("0o");
    else if (radix == 16) result.append("0x");
    char digits[sizeof(Unsigned) * 8];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[bits % static_cast<Unsigned>(radix)];
        bits /= static_cast<Unsigned>(radix);
    } while (bits);
    while (count) result.append(digits[--count]);
    return result;
}

// Radix 10 writes a sign and the magnitude; every other radix the bit pattern.
template <class Signed, class Unsigned>
StringStack<256> signedText(Signed value, int radix) {
    bool negative = radix == 10 && value < 0;
    Unsigned bits = static_cast<Unsigned>(value);
    if (negative) bits = static_cast<Unsigned>(0) - bits;
    return integerText<Unsigned>(bits, negative, radix);
}

}  // namespace

int String::atoi(const char *text) { return static_cast<int>(parseInteger<uint32_t>(text)); }

int64_t String::atol(const char *text) { return static_cast<int64_t>(parseInteger<uint64_t>(text)); }

// The number syntax is ours (blanks, sign, digits, '.', digits, an exponent
// whose digits may be missing; no hex, infinity or not-a-number forms); the
// value is the correctly rounded one of the span it accepts, by the library's
// locale-independent reader, so a double written with 17 digits reads back
// as itself.
double String::atod(const char *text) {
    if (!text) return 0.0;
    text = skipBlanks(text);
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    const NumberSpan span = scanNumber(text);
    double value = 0.0;
    if (span.digits) {
        const std::from_chars_result read = std::from_chars(text, span.end, value, std::chars_format::general);
        // Out of range: inf above the largest double, 0 below the smallest.
        if (read.ec == std::errc::result_out_of_range) value = span.magnitude > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

StringStack<256> String::itoa(int value, int radix) { return signedText<int, uint32_t>(value, radix); }

StringStack<256> String::itoa(int64_t value, int radix) { return signedText<int64_t, uint64_t>(value, radix); }

// Fixed precision that gives up decimals as the integer part grows beyond three
// digits, so wide values keep a bounded number of significant digits.
StringStack<256> String::ftoa(double value, int precision, bool clamp) {
    static const char *const fixedFormats[] = {"%.0lf", "%.1lf", "%.2lf", "%.3lf", "%.4lf",
                                               "%.5lf", "%.6lf", "%.7lf", "%.8lf"};
    static const char *const generalFormats[] = {"%.9g",  "%.10g", "%.11g", "%.12g",
                                                 "%.13g", "%.14g", "%.15g", "%.16g"};
    static const char *const zeros[] = {"0.",      "0.0",      "0.00",      "0.000",     "0.0000",
                                        "0.00000", "0.000000", "0.0000000", "0.00000000"};
    StringStack<256> result;
    double magnitude = fabs(value);
    if (precision == 0) {
        result.printf("%.0lf", value);
    } else if (precision >= 1 && precision <= 8) {
        if (magnitude < pow(10.0, -precision)) {
            result = zeros[precision];
        } else {
            int decimals = precision;
            for (double threshold = 1e3; decimals > 1 && magnitude >= threshold; threshold *= 10.0)
                decimals--;
            result.printf(fixedFormats[decimals], value);
        }
    } else if (precision >= 9 && precision <= 16) {
        result.printf(generalFormats[precision - 9], value);
    } else if (precision == -1) {
        result.printf("%g", value);
    } else {
        result.printf("%.17g", value);
    }
    // The clamp sends NaN to "-inf" too: it is not greater than -1e9.
    if (clamp) {
        if (value >= 1e9) result = "inf";
        else if (!(value > -1e9)) result = "-inf";
    }
    return result;
}

StringStack<256> String::ftoa(float value, int precision) { return ftoa(static_cast<double>(value), precision, false); }

StringStack<256> String::memory(uint64_t bytes) {
    double count = static_cast<double>(bytes);
    if (bytes <= 1023) return format("%dB", static_cast<int>(bytes));
    if (bytes <= 0xFFFFF) return format("%.1lfKB", count / 1024.0);
    if (bytes <= 0x3FFFFFFF) return format("%.1lfMB", count / 1048576.0);
    if (bytes <= 0xFFFFFFFFFFull) return format("%.1lfGB", count / 1073741824.0);
    return format("%.1lfTB", count / 1099511627776.0);
}

}  // namespace Orvanel
