/*
 * Turns the directive comments of a test script into the output, exit code, arguments and files
 * expected of its run. parseExpectations walks the script line by line, findDirective names the
 * directive on a line and hands over the text behind its marker, and small parsers turn that text
 * into values. A bad directive does not stop the pass: it becomes a problem with its line number,
 * so one call gathers the faults of the whole script. A single problem makes the result malformed.
 */
#include "tests/scripts/driver/ScriptExpectations.h"

#include "tests/scripts/driver/Text.h"

namespace Orvanel {

namespace {

enum class Directive { None, Expect, ExpectError, Exit, Args, File, Tempdir };

struct Spelling {
    Directive kind;
    std::string_view marker;
};

// The exact forms accepted. No marker is a prefix of another, since the colon directly follows
// "expect" in one and "error" in the other, so the order of the entries does not matter.
constexpr Spelling spellings[] = {
    {Directive::Expect, "// expect:"},
    {Directive::ExpectError, "// expect error:"},
    {Directive::Exit, "// exit:"},
    {Directive::Args, "// args:"},
    {Directive::File, "// file:"},
    {Directive::Tempdir, "// tempdir"},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isBlankText(std::string_view text) {
    for (char c : text)
        if (!isBlank(c))
            return false;
    return true;
}

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads a word at pos after blanks; returns it and moves pos past it.
std::string_view readWord(std::string_view text, size_t &pos) {
    while (pos < text.size() && isBlank(text[pos]))
        pos++;
    size_t start = pos;
    while (pos < text.size() && isWordChar(text[pos]))
        pos++;
    return text.substr(start, pos - start);
}

// True when the comment at `at` ("//" ...) is meant as a directive: one of
// the directive words (with "error" after "expect") followed by a colon,
// however it is spaced, or the word "tempdir" in any spacing. A misspaced
// one would be silently ignored otherwise.
bool looksLikeDirective(std::string_view text, size_t at) {
    size_t pos = at + 2;
    std::string_view word = readWord(text, pos);
    if (word == "tempdir")
        return true;
    // The whole word is compared, so prose such as "// expected: 3" is left alone, while "//expect
    // :3" goes on to the colon check and is caught.
    if (word != "expect" && word != "exit" && word != "args" && word != "file")
        return false;
    if (word == "expect") {
        // Looks ahead on a copy of pos. In "// expect errors: x" the next word is not "error", so
        // pos stays behind "expect", no colon follows there, and the comment counts as prose.
        size_t after = pos;
        if (readWord(text, after) == "error")
            pos = after;
    }
    while (pos < text.size() && isBlank(text[pos]))
        pos++;
    return pos < text.size() && text[pos] == ':';
}

// Finds the first directive of a line: its kind and the text after the colon.
// Returns None with `misspelt` set when a comment looks like a directive but
// is not written in one of the exact forms.
Directive findDirective(std::string_view line, std::string_view &rest, bool &misspelt) {
    misspelt = false;
    // Moves on by one character, not two, so that "/// expect: x" is found: the "//" at 0 has a
    // "/" behind it and fits nothing, the one at 1 fits the marker.
    for (size_t at = line.find("//"); at != std::string_view::npos; at = line.find("//", at + 1)) {
        for (const Spelling &s : spellings) {
            if (line.substr(at, s.marker.size()) == s.marker) {
                rest = line.substr(at + s.marker.size());
                // "// tempdir" stands alone: anything after it is a misspelling.
                if (s.kind == Directive::Tempdir && !isBlankText(rest))
                    break;
                // The first directive ends the search: in "// expect: a // exit: 3" everything
                // after the first colon is expected text.
                return s.kind;
            }
        }
        // The break above leads here too: "// tempdir now" fits its marker but has text behind it,
        // and this check then reports it as misspelt.
        if (looksLikeDirective(line, at)) {
            misspelt = true;
            return Directive::None;
        }
    }
    return Directive::None;
}

// Exit codes reach the shell as 8 bits, so only 0..255 can be expected.
bool parseExitCode(std::string_view text, int &code, std::string &message) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        begin++;
    while (end > begin && isBlank(text[end - 1]))
        end--;
    std::string_view digits = text.substr(begin, end - begin);
    if (digits.empty()) {
        message = "exit directive without a number";
        return false;
    }
    bool negative = digits[0] == '-';
    size_t first = (negative || digits[0] == '+') ? 1 : 0;
    if (first == digits.size()) {
        message = "exit code " + quoted(digits) + " is not a number";
        return false;
    }
    long value = 0;
    for (size_t i = first; i < digits.size(); i++) {
        if (digits[i] < '0' || digits[i] > '9') {
            message = "exit code " + quoted(digits) + " is not a number";
            return false;
        }
        // For "99999" the value goes 9, 99, 999 and then stays, while the loop still checks that
        // the remaining characters are digits.
        if (value <= 255)  // stop growing once out of range: no overflow
            value = value * 10 + (digits[i] - '0');
    }
    // "-0" passes as 0; a minus sign before any other number fails, whatever its size.
    if (negative ? value != 0 : value > 255) {
        message = "exit code " + std::string(digits) + " is outside 0..255";
        return false;
    }
    // Written only on success, so a rejected directive leaves the caller's exit code as it was.
    code = static_cast<int>(value);
    return true;
}

// NAME=TEXT with a relative NAME that stays inside the directory: no
// leading '/', no empty or ".." component.
bool parseFile(std::string_view text, ScriptFile &file, std::string &message) {
    // The first '=' separates, so TEXT may hold more of them: "a=b=c" gives the name "a" and the
    // text "b=c".
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        message = "file directive without NAME=TEXT";
        return false;
    }
    const std::string_view name = text.substr(0, equals);
    bool inside = !name.empty() && name.front() != '/' && name.back() != '/';
    // Checks one component per turn: "d/../x" gives "d", then "..", which clears inside and ends
    // the loop. After the last component begin is name.size() + 1, which ends it as well.
    for (size_t begin = 0; inside && begin <= name.size();) {
        size_t end = name.find('/', begin);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(begin, end - begin);
        inside = !part.empty() && part != "..";
        begin = end + 1;
    }
    if (!inside) {
        message = "file name " + quoted(name) + " must be relative and stay inside the directory";
        return false;
    }
    file.name = std::string(name);
    file.text = std::string(text.substr(equals + 1));
    return true;
}

// Removes one space and no more, so deeper indentation stays part of the expected text; a tab is
// kept.
std::string_view dropOneBlank(std::string_view text) {
    if (!text.empty() && text[0] == ' ')
        text.remove_prefix(1);
    return text;
}

} // namespace

ScriptExpectations parseExpectations(std::string_view script) {
    ScriptExpectations result;
    int number = 0;
    for (TextLine l : splitLines(script)) {
        number++;
        std::string_view line = l.text;
        // Must happen before the search: "\r" is not a blank here, so "// tempdir\r" would count
        // as misspelt, and expected lines would end in "\r".
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view rest;
        bool misspelt;
        switch (findDirective(line, rest, misspelt)) {
        case Directive::None:
            if (misspelt)
                result.problems.push_back(
                    {number, "misspelt directive: write //, one blank, then \"expect:\", "
                             "\"expect error:\", \"exit:\", \"args:\", \"file:\" or \"tempdir\""});
            break;
        case Directive::Expect:
            result.stdoutLines.push_back({number, std::string(dropOneBlank(rest))});
            break;
        case Directive::ExpectError:
            result.stderrLines.push_back({number, std::string(dropOneBlank(rest))});
            break;
        case Directive::Exit: {
            std::string message;
            // Lines count from 1, so 0 means no exit directive yet. exitLine is set only once a
            // code has parsed, so a good directive after a bad one is not reported as the second.
            if (result.exitLine != 0)
                result.problems.push_back(
                    {number, "second exit directive (first on line " + std::to_string(result.exitLine) + ")"});
            else if (!parseExitCode(rest, result.exitCode, message))
                result.problems.push_back({number, message});
            else
                result.exitLine = number;
            break;
        }
        case Directive::Args:
            // The line number, not the list, records that the directive was seen, so an "// args:"
            // without words counts too.
            if (result.argsLine != 0) {
                result.problems.push_back(
                    {number, "second args directive (first on line " + std::to_string(result.argsLine) + ")"});
            } else {
                result.args = splitBlanks(rest);
                result.argsLine = number;
            }
            break;
        case Directive::File: {
            ScriptFile file{number, "", ""};
            std::string message;
            // Files keep their script order, which decides the content when a NAME is repeated and
            // its texts are appended.
            if (parseFile(dropOneBlank(rest), file, message))
                result.files.push_back(file);
            else
                result.problems.push_back({number, message});
            break;
        }
        case Directive::Tempdir:
            if (result.tempdir) {
                result.problems.push_back(
                    {number, "second tempdir directive (first on line " + std::to_string(result.tempdirLine) + ")"});
            } else {
                result.tempdir = true;
                result.tempdirLine = number;
            }
            break;
        }
    }
    return result;
}

} // namespace Orvanel
