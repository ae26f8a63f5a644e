// The printf engine: walks the format itself and hands each single field to the
// C runtime, so the field syntax is the runtime's while the accepted
// conversions, the argument widths and the stop rule are the system's.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/FormatField.h"
#include "core/String.h"

namespace Orvanel {

namespace {

// Most fields fit the stack buffer; a longer one is measured by the first
// snprintf and rendered whole into a heap buffer, never cut.
template <class T>
void appendField(String &out, const char *spec, T value) {
    char buffer[1024];
    int size = snprintf(buffer, sizeof(buffer), spec, value);
    // The runtime refuses a field beyond INT_MAX bytes; neither that nor a
    // field that would pass the String limit is rendered, and none is cut.
    if (size < 0 || out.size() + static_cast<int64_t>(size) > String::MAX_LENGTH)
        throw "String::vprintf(): string is too long\n";
    if (size < static_cast<int>(sizeof(buffer))) {
        out.append(buffer);
        return;
    }
    std::unique_ptr<char[]> heap(new char[static_cast<size_t>(size) + 1]);
    if (!heap) throw "String::vprintf(): can't allocate memory\n";
    snprintf(heap.get(), static_cast<size_t>(size) + 1, spec, value);
    out.append(heap.get());
}

}  // namespace

// One argument per field except "%%"; 'l' or 'L' makes an integer argument
// 64-bit. The runtime never sees 'l' or 'L': with 'L' it would read a long
// double, and with 's' or 'c' wide characters.
String &String::vprintf(const char *format, va_list args) {
    clear();
    if (!format) return *this;
    StringStack<256> spec;
    const char *p = format;
    while (*(p = appendPlainText(*this, p))) {
        const char *fieldStart = p++;
        spec = "%";
        bool wide = false;
        for (; isFieldByte(*p); p++) {
            if (*p == 'l' || *p == 'L') wide = true;
            else spec.append(*p);
        }
        char conversion = *p;
        if (!conversion) break;  // an unfinished field renders nothing
        bool plain = p - fieldStart == 1;
        p++;
        switch (fieldKind(conversion)) {
            case FieldKind::INTEGER: {
                if (wide && conversion != 'c') {
                    spec.append("ll");
                    spec.append(conversion);
                    appendField(*this, spec.get(), va_arg(args, long long));
                } else {
                    int value = wide ? static_cast<int>(va_arg(args, long long)) : va_arg(args, int);
                    spec.append(conversion);
                    appendField(*this, spec.get(), value);
                }
                break;
            }
            case FieldKind::REAL:
                spec.append(conversion);
                appendField(*this, spec.get(), va_arg(args, double));
                break;
            case FieldKind::TEXT: {
                const char *text = va_arg(args, const char *);
                if (plain) {
                    append(text);
                } else {
                    spec.append('s');
                    appendField(*this, spec.get(), text ? text : "");
                }
                break;
            }
            case FieldKind::POINTER:
                spec.append('p');
                appendField(*this, spec.get(), va_arg(args, void *));
                break;
            case FieldKind::PERCENT:
                append('%');
                break;
            case FieldKind::UNKNOWN:
                return *this;  // unknown conversion: the rest of the format is dropped
        }
    }
    return *this;
}

String &String::printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    return *this;
}

StringStack<256> String::vformat(const char *format, va_list args) {
    StringStack<256> result;
    result.vprintf(format, args);
    return result;
}

StringStack<256> String::format(const char *format, ...) {
    StringStack<256> result;
    va_list args;
    va_start(args, format);
    result.vprintf(format, args);
    va_end(args);
    return result;
}

}  // namespace Orvanel
