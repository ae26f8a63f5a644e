/*
 * Splits and quotes text for the script driver. splitLines returns views into the caller's text,
 * which must outlive them, while splitBlanks and quoted return strings of their own.
 */
#include "tests/scripts/driver/Text.h"

#include <cstdio>

namespace Orvanel {

std::vector<TextLine> splitLines(std::string_view text) {
    std::vector<TextLine> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back({text, false});
            break;
        }
        // An empty line in the middle is kept: "a\n\nb" gives "a", "" and an unterminated "b".
        lines.push_back({text.substr(0, end), true});
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> splitBlanks(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            i++;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            i++;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::string quoted(std::string_view text) {
    std::string result = "\"";
    // Unsigned, so bytes from 0x80 up are not taken for negative values below 0x20; UTF-8 text
    // passes through unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        case '\t': result += "\\t"; break;
        case '\r': result += "\\r"; break;
        case '\n': result += "\\n"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                // Byte 0x01 becomes \x01: four characters and the closing zero, which fit in hex.
                std::snprintf(hex, sizeof(hex), "\\x%02X", c);
                result += hex;
            } else {
                result += static_cast<char>(c);
            }
        }
    }
    result += '"';
    return result;
}

} // namespace Orvanel
