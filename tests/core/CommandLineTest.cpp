/*
 * Runs whole command lines through splitCommandLine and compares the outcome as one string. The
 * helper joins the words with '|' or turns a refusal into "fail", so both tests need only a table
 * of lines and a text comparison.
 */
#include "core/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Orvanel;

namespace {

// The words joined by '|', or "fail" when the line is refused.
std::string split(const char *line) {
    Vector<String> words;
    // The leftover word proves that the output is cleared: it would otherwise show up in the
    // joined text, or turn "fail" into "fail with words left".
    words.append(String("stale"));
    if (!splitCommandLine(line, words)) return words.size() == 0 ? "fail" : "fail with words left";
    std::string joined;
    for (int i = 0; i < words.size(); i++) {
        if (i) joined += '|';
        joined += words[i].get();
    }
    return joined;
}

TEST(CommandLineTest, WordsQuotesAndEscapes) {
    struct Row {
        const char *line;
        const char *words;
    };
    const std::vector<Row> rows = {
        {"", ""},
        {" \t\r\n ", ""},
        {"ls", "ls"},
        {"  sh  -c\t'exit 3' ", "sh|-c|exit 3"},
        {"echo \"a b\" c", "echo|a b|c"},
        {"say \"q\\\"x\" \"\\\\\" \"\\n\"", "say|q\"x|\\|\\n"},
        {"a'b c'd", "ab cd"},
        {"'$HOME' \"$HOME\"", "$HOME|$HOME"},
        {"'it\\'", "it\\"},
        {"x\\ y z\\\"", "x y|z\""},
        {"\"\" ''", "|"},
        {"a;b|c>d", "a;b|c>d"},
    };
    for (const Row &row : rows) EXPECT_EQ(split(row.line), row.words) << row.line;
    EXPECT_EQ(split(nullptr), "");
}

TEST(CommandLineTest, LinesWithoutASureMeaningAreRefused) {
    const char *lines[] = {"sh -c 'exit 3", "echo \"open", "echo \"a\\\"", "trailing\\", "'"};
    for (const char *line : lines) EXPECT_EQ(split(line), "fail") << line;
}

}  // namespace
