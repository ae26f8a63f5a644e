// Mutated scripts: every one either compiles to sound code or fails with a
// thrown message; nothing crashes, hangs or leaves a nesting count raised.
#include <random>
#include <string>
#include <vector>

#include "tests/script/compiler/FuzzSupport.h"
#include "tests/script/compiler/StatementTestSupport.h"

namespace StatementTest {
namespace {

const char *const SEEDS[] = {
    "int a = 1, b[3], c[];\nvoid f(int x, int &y, int z = 2) { y = x + z; if (x) return; yield x; }\n"
    "f(a, b[1]); f(1, a, ); forloop (int i = 0; 10; 2) { a += i; if (a > 5) break; }\n",
    "namespace n::m { int g(int v[]) { foreach (int e; v; a++) { if (e) continue; } return v.size(); } }\n"
    "using n; switch (a) { case 1: a = 2; break; case 1<<2: default: a--; }\n",
    "do { a++; } while (a < 10);\nfor (int i = 0, j = 2; i < j; i++, a++) { while (1) { break; } }\n"
    "again: if (a) goto again; else if (a == 2) goto \"again\"; else { a = [](int q) { return q; }; }\n",
    "vec4 v; v.xy += 1; v[2]++; b[a] *= 2; b.append(3); b = (1, 2, 3); c = (\"k\": 1);\n"
    "[attr] int h() { return h(); } enum { E1, E2 = 4 }; a = E2;\n",
};

// Pieces inserted by the mutations: keywords, brackets and operators.
const char *const PIECES[] = {
    "{", "}", "(", ")", "[", "]", ";", ",", ":", "::", "=", "+=", "++", "if", "else", "while", "for", "forloop",
    "foreach", "foreachkey", "switch", "case", "default:", "break", "continue", "goto", "return", "yield", "wait",
    "int", "void", "vec3", "namespace", "using", "virtual", "[x]", "a", "b", "f", "\"", "'", "'{'", "0", "-1",
    "label:", "public:", " ", "\n", "&", "[]", "this", "new", "delete", "call", "enum", "do", "else if",
};

class Fuzz : public StatementFixture {
protected:
    // The names the seeds share; each seed may declare its own in its scope.
    Fuzz() {
        variable("a");
        array("b");
        array("c");
    }
    // Compiles the text in a scope of its own; a failure must be a message.
    void tryText(const std::string &text) {
        const int begin = interpreter.code.size();
        NameSpace *scope = childScope();
        bool compiled = false;
        ASSERT_NO_FATAL_FAILURE(FuzzSupport::tryCompile(interpreter, text, scope, compiled));
        EXPECT_EQ(interpreter.compileDepth, 0) << text;
        // Jumps to labels wait for the load, so only texts without goto are walked.
        if (compiled && text.find("goto") == std::string::npos) {
            EXPECT_EQ(checkCode(interpreter.code, begin, interpreter.code.size(), 0), "") << text;
        }
        interpreter.code.resize(begin);
        interpreter.gotoFixups.clear();
        interpreter.labels.clear();
        delete scope;
        compiledCount += compiled ? 1 : 0;
    }
    int compiledCount = 0;
};

TEST_F(Fuzz, SeedsCompile) {
    for (const char *seed : SEEDS) {
        interpreter.labels.clear();
        EXPECT_EQ(failure(seed, childScope()), "") << seed;
        interpreter.gotoFixups.clear();
    }
}

TEST_F(Fuzz, MutatedScripts) {
    std::mt19937 random(20261212);
    const int pieces = sizeof(PIECES) / sizeof(PIECES[0]);
    for (int round = 0; round < 3000; round++) {
        std::string text = SEEDS[round % 4];
        FuzzSupport::mutate(random, text, PIECES, pieces);
        tryText(text);
    }
    // The mutations must leave many texts valid, or the compile paths go untested.
    EXPECT_GT(compiledCount, 150);
    // Nothing stays counted: deep but allowed nesting still compiles.
    std::string nested = "int n0;";
    for (int i = 0; i < 200; i++) nested = "{ " + nested + " }";
    EXPECT_EQ(failure(nested.c_str(), childScope()), "");
}

TEST_F(Fuzz, TruncatedScripts) {
    for (const char *seed : SEEDS) {
        const std::string whole = seed;
        for (size_t cut = 0; cut <= whole.size(); cut += 3) tryText(whole.substr(0, cut));
    }
}

TEST_F(Fuzz, RandomBytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; round++) {
        std::string text;
        const int length = random() % 40;
        for (int i = 0; i < length; i++) text += static_cast<char>(1 + random() % 255);
        tryText(text);
    }
}

}  // namespace
}  // namespace StatementTest
