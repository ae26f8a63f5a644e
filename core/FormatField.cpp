/*
 * Helpers for printf-style format text: they classify conversion letters, recognise the bytes of a
 * field, cap its numbers and copy the text between fields.
 */
#include "core/FormatField.h"

#include <cstdint>
#include <cstring>

namespace Orvanel {

FieldKind fieldKind(char conversion) {
    switch (conversion) {
        case 'c':
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X': return FieldKind::INTEGER;
        case 'f':
        case 'g':
        case 'G':
        case 'e':
        case 'E': return FieldKind::REAL;
        case 's': return FieldKind::TEXT;
        case 'p': return FieldKind::POINTER;
        case '%': return FieldKind::PERCENT;
        default: return FieldKind::UNKNOWN;
    }
}

// The first test matters because strchr also finds the terminating NUL.
bool isFieldByte(char c) { return c && strchr("0123456789.-+#lL ", c); }

StringStack<256> boundedField(const String &spec) {
    StringStack<256> bounded;
    const char *p = spec.get();
    while (*p) {
        if (*p < '0' || *p > '9') {
            bounded.append(*p++);
            continue;
        }
        while (*p == '0') bounded.append(*p++);
        // Leading zeros are already copied, so "007" keeps "00" and only "7" is measured against
        // the limit.
        const char *run = p;
        int64_t number = 0;
        // Adding stops once the limit is passed, so a long digit run cannot overflow, yet p still
        // moves past all its digits.
        for (; *p >= '0' && *p <= '9'; p++)
            if (number <= MAX_FIELD_NUMBER) number = number * 10 + (*p - '0');
        if (number > MAX_FIELD_NUMBER)
            bounded.append(String::itoa(MAX_FIELD_NUMBER, 10));
        else
            bounded.append(run, static_cast<int>(p - run));
    }
    return bounded;
}

// Capping rewrites nothing but numbers above the limit, so a changed text means one was too large.
bool isTooWide(const String &spec) { return strcmp(boundedField(spec).get(), spec.get()) != 0; }

// Answers the position of the next '%' or of the ending NUL, where the caller goes on.
const char *appendPlainText(String &out, const char *p) {
    const char *run = p;
    while (*p && *p != '%') p++;
    if (p > run) out.append(run, static_cast<int>(p - run));
    return p;
}

}  // namespace Orvanel
