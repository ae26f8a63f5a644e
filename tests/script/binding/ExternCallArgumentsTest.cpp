// A call's arguments checked and completed against the callee's parameter
// count and default-argument text, with the texts the libraries register.
#include <gtest/gtest.h>

#include <string>

#include "script/binding/ExternCallArguments.h"

using namespace Orvanel;

namespace {

// The completed list as "a|b|c", array arguments marked "[]", or the message.
std::string complete(int numArgs, const char *arguments, const char *defaults) {
    // A refused call throws its message from the constructor. Returning that text from the same
    // function lets one expected string cover both outcomes.
    try {
        ExternCallArguments list(numArgs, arguments, defaults);
        std::string out;
        for (int i = 0; i < list.size(); i++) {
            if (i) out += "|";
            // An argument that lands in an array parameter is marked, so "list" against ",[]"
            // comes out as "[]list".
            if (list[i].array) out += "[]";
            out += list[i].text.get();
        }
        return out;
    } catch (const char *message) {
        return message;
    }
}

// The messages are compared in full, newline included, so the tables also fix which check reports
// first.
const char *const TOO_FEW = "Interpreter::parse_args(): too few arguments\n";
const char *const BAD_VARIADIC = "Interpreter::parse_args(): bad variable-length argument\n";
const char *const NO_ARRAY_DEFAULT = "Interpreter::parse_args(): arrays can't be used in default arguments\n";
const char *const TOO_MANY_DEFAULTS = "Interpreter::parse_args(): too many default arguments\n";

// n is the callee's parameter count, not the number given: two arguments for one parameter give
// tooManyFor(1).
std::string tooManyFor(int n) {
    return "Interpreter::parse_args(): too many arguments for function with " + std::to_string(n) + " arguments\n";
}
// item is the format argument as written in the call, quotes included; adjacent literals keep the
// blank between them.
std::string formatTooFew(const std::string &item) {
    return "Interpreter::parse_args(): too few arguments for format " + item + "\n";
}
std::string formatTooMany(const std::string &item) {
    return "Interpreter::parse_args(): too many arguments for format " + item + "\n";
}

struct Row {
    const char *name;
    int numArgs;
    const char *arguments;
    // One item per parameter, split at commas. An empty item makes its parameter required, and a
    // null or empty text does so for the whole list. With 3 parameters, ",,-1" and the call "s,
    // 1", the missing third one takes -1.
    const char *defaults;
    std::string expected;
};

TEST(ExternCallArguments, CompletesAndChecksCalls) {
    // Items are used by position and just for parameters left out. "a, b" for two parameters
    // leaves the third item of ",,1" unread, while "1, 2" for one missing parameter fails because
    // an item is left over. A missing required parameter is reported before such a surplus.
    const Row rows[] = {
        {"all given", 2, "a, b", nullptr, "a|b"},
        {"substr takes -1", 3, "s, 1", ",,-1", "s|1|-1"},
        {"setTo takes a name compiled at the call", 4, "a, b, c", ",,,AXIS_NZ", "a|b|c|AXIS_NZ"},
        {"Xml.save takes 0 and a quoted tab", 3, "f", ",0,\"\t\"", "f|0|\"\t\""},
        {"compare", 3, "a, b", ",,1e-6", "a|b|1e-6"},
        {"array parameter given", 2, "s, list", ",[]", "s|[]list"},
        {"array parameter cannot be left out", 3, "a, b", ",,[]", NO_ARRAY_DEFAULT},
        {"blank before a default is skipped", 2, "data", "[], 1", "[]data|1"},
        {"trailing blanks of an item stay", 2, "a", ",  x  ", "a|x  "},
        {"no text: every parameter required", 2, "a", nullptr, TOO_FEW},
        {"empty text is no text", 1, "", "", TOO_FEW},
        {"an empty item is required", 2, "a", ",", TOO_FEW},
        {"surplus items are never read", 2, "a, b", ",,1", "a|b"},
        {"surplus items with a missing required one", 2, "a", ",,1", TOO_FEW},
        {"one item too many for a missing parameter", 1, "", "1, 2", TOO_MANY_DEFAULTS},
        {"items left after the last default", 2, "", "1,2,3", TOO_MANY_DEFAULTS},
        {"trailing blanks after the last default", 1, "", "1,   ", "1"},
        {"too many for a fixed function", 1, "a, b", "0", tooManyFor(1)},
        {"too many without text", 0, "a", nullptr, tooManyFor(0)},
        {"parentheses protect commas", 2, "", "f(1, 2),3", "f(1, 2)|3"},
        {"braces protect commas", 2, "", "{1, 2},3", "{1, 2}|3"},
        {"quotes protect commas", 2, "", "\"a,b\",'c,d'", "\"a,b\"|'c,d'"},
        {"backslash in quotes", 2, "", "\"a\\\",b\",c", "\"a\\\",b\"|c"},
        {"brackets do not protect commas", 2, "", "[1,2]", "[1|2]"},
        {"unmatched parenthesis", 1, "", "1)", "Parser::readBlock(): some errors with count of '(' and ')' symbols\n"},
        {"unmatched brace", 1, "", "}", "Parser::readBlock(): some errors with count of '{' and '}' symbols\n"},
        {"arguments split like items", 2, "f(a, b), \"x,y\"", nullptr, "f(a, b)|\"x,y\""},
    };
    for (const Row &row : rows) EXPECT_EQ(complete(row.numArgs, row.arguments, row.defaults), row.expected) << row.name;
}

TEST(ExternCallArguments, VariadicCalls) {
    // A mark directly after a comma ends the items. When the format consists of string literals,
    // the arguments after it must match its conversions in number: "%d %s" needs two, so a alone
    // is too few. The item before the mark also serves the extra arguments, so "[],..." turns a, b
    // and c into three arrays.
    const Row rows[] = {
        {"format with its arguments", 1, "\"%d %s\", a, b", ",...", "\"%d %s\"|a|b"},
        {"format with one argument too few", 1, "\"%d %s\", a", ",...", formatTooFew("\"%d %s\"")},
        {"format with one argument too many", 1, "\"%d\", a, b", ",...", formatTooMany("\"%d\"")},
        {"format literal alone", 1, "\"%d\"", ",...", formatTooFew("\"%d\"")},
        {"a doubled percent needs nothing", 1, "\"100%%\"", ",...", "\"100%%\""},
        {"a doubled percent takes nothing", 1, "\"100%%\", a", ",...", formatTooMany("\"100%%\"")},
        {"%%d counts none", 1, "\"%%d\", a", ",...", formatTooMany("\"%%d\"")},
        {"a final percent counts none", 1, "\"50%\", a", ",...", formatTooMany("\"50%\"")},
        {"%5% counts one", 1, "\"%5%\", a", ",...", "\"%5%\"|a"},
        {"adjacent literals form one format", 1, "\"%d \" \"%s\", a", ",...", formatTooFew("\"%d \" \"%s\"")},
        {"adjacent literals with all arguments", 1, "\"%d \" \"%s\", a, b", ",...", "\"%d \" \"%s\"|a|b"},
        {"format in a variable is not checked", 1, "text, a, b", ",...", "text|a|b"},
        {"format followed by an expression is not checked", 1, "\"%d\" + s, a, b", ",...", "\"%d\" + s|a|b"},
        {"log without conversions and two arguments", 1, "\"text\", a, b", ",...", formatTooMany("\"text\"")},
        {"format without arguments", 1, "", ",...", TOO_FEW},
        {"throw without arguments takes 0", 1, "", "0,...", "0"},
        {"throw with a format", 1, "\"%s\", a", "0,...", "\"%s\"|a"},
        {"variadic mark first", 1, "a", "...", BAD_VARIADIC},
        {"variadic mark first, no arguments", 1, "", "...", BAD_VARIADIC},
        {"variadic arguments take the item before the mark", 1, "a, b, c", "[],...", "[]a|[]b|[]c"},
        {"a mark after blanks is an item", 2, "a, b, c", ", ...", tooManyFor(2)},
    };
    for (const Row &row : rows) EXPECT_EQ(complete(row.numArgs, row.arguments, row.defaults), row.expected) << row.name;
}

TEST(ExternCallArguments, ReportsGivenCountAndFormatPosition) {
    // The call gives level, the literal and x, three arguments for two named parameters. The
    // format is the last named one, at zero-based index 1, and x matches its one conversion.
    ExternCallArguments variadic(2, "level, \"%d\", x", ",,...");
    EXPECT_EQ(variadic.getNumGiven(), 3);
    EXPECT_EQ(variadic.getFormatIndex(), 1);
    // One argument is given and two come from the defaults, so the size is 3 while the given count
    // stays 1. Without a variadic mark there is no format, hence -1.
    ExternCallArguments completed(3, "s", ",1,2");
    EXPECT_EQ(completed.getNumGiven(), 1);
    EXPECT_EQ(completed.size(), 3);
    EXPECT_EQ(completed.getFormatIndex(), -1);
}

// Only a variadic call whose format is no literal is left for the run time
// to match against its values.
TEST(ExternCallArguments, TellsWhenTheFormatIsUnchecked) {
    // A format in a variable is reported even when nothing follows it, as for text alone. The call
    // without arguments takes its 0 from the defaults and is not reported, and neither are the
    // fixed functions in the last two rows.
    const struct {
        int numArgs;
        const char *arguments;
        const char *defaults;
        bool unchecked;
    } rows[] = {
        {1, "\"%d\", a", ",...", false},     {1, "\"a\" \"%d\", a", ",...", false}, {1, "text, a, b", ",...", true},
        {1, "text", ",...", true},           {1, "\"%d\" + s, a", ",...", true},    {1, "", "0,...", false},
        {2, "level, f, x", ",,...", true},   {3, "s, 1", ",,1", false},             {3, "s", ",2,1", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ExternCallArguments(row.numArgs, row.arguments, row.defaults).isFormatUnchecked(), row.unchecked)
            << row.arguments;
}

TEST(ExternCallArguments, CountsFormatConversions) {
    // Two adjacent percent signs, read from the left, form a pair that counts as nothing, so
    // "%%%d" is a pair followed by one conversion. "%5%" counts as one because its signs are
    // apart, and a lone sign at the end counts none.
    const struct {
        const char *format;
        int count;
    } rows[] = {
        {"", 0},     {"plain", 0}, {"%d", 1},  {"%d %s %f", 3}, {"%%", 0},         {"%%d", 0},
        {"%d%%", 1}, {"%", 0},     {"50%", 0}, {"%5%", 1},      {"%-5d|%5.2f", 2}, {"%%%d", 1},
    };
    for (const auto &row : rows) EXPECT_EQ(ExternCallArguments::countConversions(row.format), row.count) << row.format;
}

}  // namespace
