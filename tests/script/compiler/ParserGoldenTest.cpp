// Golden files: each script under golden/ is loaded, and its result, the
// file:line of every output line and everything printed are compared with
// the .golden file beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "script/compiler/Parser.h"
#include "tests/script/compiler/ParserTestSupport.h"

using namespace Orvanel;

namespace {

std::string relative(std::string text) {
    const std::string root = ParserTest::dataPath("");
    for (size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "");
    return text;
}

// The result line by line, each prefixed with where its first byte comes from.
std::string dump(const char *name) {
    Parser parser;
    parser.addIncludePath(ParserTest::dataPath("").c_str());
    ParserTest::Result result = ParserTest::load(parser, ParserTest::dataPath(name));
    std::string text = "== lines\n";
    if (result.ok) {
        size_t start = 0;
        while (start < result.text.size()) {
            size_t end = result.text.find('\n', start);
            if (end == std::string::npos) end = result.text.size();
            text += relative(ParserTest::where(parser, static_cast<int>(start))) + " | " + result.text.substr(start, end - start) + "\n";
            start = end + 1;
        }
    } else {
        text += "(failed)\n";
    }
    text += "== pragmas\n";
    for (const auto &pragma : parser.getPragmas()) text += std::string(pragma.key.get()) + "\n";
    text += "== log\n" + relative(result.log);
    return text;
}

std::string readFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace

TEST(ParserGolden, Scripts) {
    for (const char *name : {"conditionals", "macros", "includes", "failure", "directives", "braces", "clear"}) {
        SCOPED_TRACE(name);
        const std::string actual = dump((std::string("golden/") + name + ".ovs").c_str());
        const std::string golden = ParserTest::dataPath("golden/") + name + ".golden";
        if (std::getenv("ORVANEL_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << actual;
        EXPECT_EQ(actual, readFile(golden));
    }
}
