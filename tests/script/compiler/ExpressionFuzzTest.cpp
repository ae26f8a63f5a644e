// Random and truncated expression texts: every one either compiles to sound
// code (checked like the goldens) or fails with a thrown message; nothing
// crashes, hangs or leaves the nesting count raised.
#include <random>

#include "tests/script/compiler/ExpressionTestSupport.h"

namespace ExpressionTest {
namespace {

// Registers one name of several kinds (plain variables, a vec3, an array, a constant, an extern
// variable, extern functions) so that random text can get past name lookup. The texts of a test
// share one interpreter, and tryText() cuts its code back after each.
class Fuzz : public ExpressionFixture {
protected:
    Fuzz() {
        for (const char *name : {"a", "b", "x"}) variable(name);
        variable("v", nullptr, Variable::VEC3);
        array("arr");
        constant("K", 3);
        externVariable("EV", false, 1);
        externFunction("f2", 2);
        externFunction("fmt", 1, ",...");
    }

    // Compiles with one of the entries; a failure must be a message.
    void tryText(int entry, const std::string &text) {
        // Start of the words this text adds: the check reads from here and the last line cuts back
        // to here.
        const int begin = interpreter.code.size();
        bool compiled = false;
        try {
            Variable value;
            // One entry runs per call. Entry 1 takes a Variable as well, and its code is left out
            // of the check below.
            if (entry == 0) interpreter.parse_expression(text.c_str(), global);
            if (entry == 1) interpreter.parse_expression_constant(value, text.c_str(), global);
            if (entry == 2) interpreter.parse_expression_array(text.c_str(), global);
            compiled = true;
        } catch (const char *message) {
            ASSERT_NE(message, nullptr);
        } catch (...) {
            ADD_FAILURE() << "not a message: " << text;
        }
        // Runs after a success and after a caught message alike, so a throw from deep inside a
        // text must have undone its count too.
        EXPECT_EQ(interpreter.compileDepth, 0) << text;
        if (compiled && entry != 1) {
            EXPECT_EQ(checkCode(interpreter.code, begin, interpreter.code.size()), "") << text;
        }
        // Failed compiles leave partial words; a compiling caller drops them with the program.
        interpreter.code.resize(begin);
    }
};

TEST_F(Fuzz, RandomTokenTexts) {
    // Pieces are joined with no separator unless " " is drawn, so neighbours can merge: "x" and
    // "a" give the name xa, "1" and "1.5" give 11.5.
    static const char *const pieces[] = {
        "x", "a", "b", "v", "arr", "K", "EV", "f2", "fmt", "call", "new", "this", "is int", "typeid", "[", "]", "(",
        ")", ",", "+", "-", "*", "/", "%", "++", "--", "&&", "||", "!", "~", "<<", ">>", "==", "<", ">=", "&", "|",
        "^", "?", ":", "1", "0x1F", "1.5", "2e3", "1f", "'a'", "\"s\"", ".x", ".call", "::", " ", "=", "[]", "{", "}",
        "'", "\""};
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(20261212);
    for (int round = 0; round < 4000; round++) {
        std::string text;
        const int length = 1 + random() % 12;
        for (int i = 0; i < length; i++) text += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        tryText(round % 3, text);
    }
}

TEST_F(Fuzz, TruncatedTexts) {
    const char *const texts[] = {
        "a && (v.x ? f2(a, arr[x]) : -b) * 2 || x++",
        "(\"k\": fmt(\"%d\", a), \"m\": arr[1][2])",
        "call(f2, (1, 2)) + new(a, 1) - v.call(a, arr)",
        "typeid(int) + functionid(f2, 2) << 1 >> 0x10L",
        "1e-3 + 'a' + \"a\" \"b\" + ++arr[x].y",
    };
    for (const char *text : texts) {
        const std::string whole = text;
        // The bound is inclusive: cut 0 tests the empty text and the last cut the whole one.
        for (size_t cut = 0; cut <= whole.size(); cut++)
            for (int entry = 0; entry < 3; entry++) tryText(entry, whole.substr(0, cut));
    }
}

TEST_F(Fuzz, RandomBytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; round++) {
        std::string text;
        const int length = random() % 24;
        // Bytes run from 1 to 255; a 0 would end the text early at c_str().
        for (int i = 0; i < length; i++) text += static_cast<char>(1 + random() % 255);
        tryText(round % 3, text);
    }
}

}  // namespace
}  // namespace ExpressionTest
