// Small text helpers shared by the script driver and its self-tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Orvanel {

// One line of a text; `terminated` is false only for a last line without "\n".
struct TextLine {
    std::string_view text;
    bool terminated;
};

// Splits at "\n"; an empty text has no lines, and a final "\n" opens no new line.
std::vector<TextLine> splitLines(std::string_view text);

// Splits at runs of spaces and tabs; empty words are dropped.
std::vector<std::string> splitBlanks(std::string_view text);

// The text in double quotes with C escapes, so blanks, "\r" and bytes that
// do not print stay visible in a report.
std::string quoted(std::string_view text);

} // namespace Orvanel
