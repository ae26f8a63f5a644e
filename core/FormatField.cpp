#include "core/FormatField.h"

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

bool isFieldByte(char c) { return c && strchr("0123456789.-+#lL ", c); }

const char *appendPlainText(String &out, const char *p) {
    const char *run = p;
    while (*p && *p != '%') p++;
    if (p > run) out.append(run, static_cast<int>(p - run));
    return p;
}

}  // namespace Orvanel
