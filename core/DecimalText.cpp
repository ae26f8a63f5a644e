#include "core/DecimalText.h"

namespace Orvanel {

int decimalText(int64_t value, char *out) {
    // The magnitude as unsigned, so that the smallest value negates too.
    uint64_t bits = static_cast<uint64_t>(value);
    if (value < 0) bits = 0 - bits;
    char digits[DECIMAL_TEXT_BYTES];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + bits % 10);
        bits /= 10;
    } while (bits);
    int length = 0;
    if (value < 0) out[length++] = '-';
    while (count) out[length++] = digits[--count];
    return length;
}

}  // namespace Orvanel
