// The date engine behind the built-in date.
#include <cstring>
#include <ctime>

#include "core/FormatField.h"
#include "core/Log.h"
#include "core/StringFormat.h"

namespace Orvanel {

namespace {

const char *const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isSpecByte(char c) { return c && strchr("0123456789.-#", c); }

}  // namespace

// '%', a numeric specification from "0123456789.-#" (rendered as "%<spec>d")
// and one conversion letter; an unknown letter is reported and skipped, a
// format cut off after '%' is reported and ends the rendering.
void date(const char *format, int64_t time, String &out) {
    out.clear();
    if (!format) return;
    time_t seconds = static_cast<time_t>(time);
    struct tm local;
    if (!localtime_r(&seconds, &local)) return;
    StringStack<256> spec;
    const char *p = format;
    while (*(p = appendPlainText(out, p))) {
        spec = "%";
        for (p++; isSpecByte(*p); p++) spec.append(*p);
        spec.append('d');
        // A date gives a text whatever its format asks: a huge width is lowered.
        spec = boundedField(spec);
        char conversion = *p;
        if (!conversion) {
            Log::error("date(): bad format \"%s\"\n", format);
            return;
        }
        p++;
        int number;
        switch (conversion) {
            case 'D': number = local.tm_mday; break;
            case 'M': number = local.tm_mon + 1; break;
            case 'W': number = local.tm_wday + 1; break;
            case 'Y': number = local.tm_year + 1900; break;
            case 'h': number = local.tm_hour; break;
            case 'm': number = local.tm_min; break;
            case 's': number = local.tm_sec; break;
            case 'a': out.append(dayNames[local.tm_wday]); continue;
            case 'b': out.append(monthNames[local.tm_mon]); continue;
            case 'd':
                out.append(String::format("%s %s %d, %02d:%02d", dayNames[local.tm_wday],
                                          monthNames[local.tm_mon], local.tm_mday, local.tm_hour,
                                          local.tm_min));
                continue;
            case '%': out.append('%'); continue;
            default:
                Log::error("date(): unknown format \"%c\" in \"%s\" string\n", conversion, format);
                continue;
        }
        out.append(String::format(spec.get(), number));
    }
}

StringStack<256> date(const char *format, int64_t time) {
    StringStack<256> result;
    date(format, time, result);
    return result;
}

StringStack<256> date(const char *format) { return date(format, static_cast<int64_t>(::time(nullptr))); }

}  // namespace Orvanel
