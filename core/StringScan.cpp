// The scanf engine: the system's own, reading numbers with atoi, atol and atod.
#include <cstring>

#include "core/String.h"

namespace Orvanel {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char *skipSpace(const char *text) {
    while (isSpace(*text)) text++;
    return text;
}

bool isWidthByte(char c) { return c && strchr("0123456789.lL ", c); }

}  // namespace

// Every conversion performed counts, an empty field too; the scan ends at the
// end of either text, at a literal that does not match, at an unknown
// conversion and at a format that ends inside a field.
int String::vscanf(const char *format, va_list args) const {
    if (!format) return 0;
    const char *r = data;
    const char *p = format;
    int count = 0;
    StringStack<256> field;
    while (*r && *p) {
        p = skipSpace(p);
        if (!*p) break;
        if (*p != '%') {
            r = skipSpace(r);
            while (*p && *p == *r && !isSpace(*p)) {
                p++;
                r++;
            }
            if (*p != '%' && *p != *r) break;
            continue;
        }
        r = skipSpace(r);
        if (!*r) break;
        const char *widthStart = ++p;
        bool wide = false;
        for (; isWidthByte(*p); p++)
            if (*p == 'l' || *p == 'L') wide = true;
        field = StringStack<256>(widthStart, static_cast<int>(p - widthStart));
        int width = atoi(field.get());
        char conversion = *p;
        if (!conversion) break;
        char terminator = *++p;
        if (conversion == 'c' || conversion == 'C') {
            *va_arg(args, char *) = *r++;
            count++;
            continue;
        }
        if (!strchr("dDiIxXfFgGeEsS", conversion)) break;
        const char *start = r;
        while (*r && !isSpace(*r) && *r != terminator && (width <= 0 || r - start < width)) r++;
        int fieldLength = static_cast<int>(r - start);
        switch (conversion) {
            case 'd':
            case 'D':
            case 'i':
            case 'I': {
                field = StringStack<256>(start, fieldLength);
                int value = atoi(field.get());
                if (wide) *va_arg(args, int64_t *) = value;
                else *va_arg(args, int *) = value;
                break;
            }
            case 'x':
            case 'X':
                // The field is read as hexadecimal by putting "0x" in front of it.
                field = "0x";
                field.append(start, fieldLength);
                if (wide) *va_arg(args, int64_t *) = atol(field.get());
                else *va_arg(args, int *) = atoi(field.get());
                break;
            case 's':
            case 'S': {
                char *target = va_arg(args, char *);
                memcpy(target, start, static_cast<size_t>(fieldLength));
                target[fieldLength] = 0;
                break;
            }
            default: {
                field = StringStack<256>(start, fieldLength);
                double value = atod(field.get());
                if (wide) *va_arg(args, double *) = value;
                else *va_arg(args, float *) = static_cast<float>(value);
                break;
            }
        }
        count++;
    }
    return count;
}

int String::scanf(const char *format, ...) const {
    va_list args;
    va_start(args, format);
    int count = vscanf(format, args);
    va_end(args);
    return count;
}

int String::sscanf(const char *text, const char *format, ...) {
    StringStack<256> copy(text);
    va_list args;
    va_start(args, format);
    int count = copy.vscanf(format, args);
    va_end(args);
    return count;
}

}  // namespace Orvanel
