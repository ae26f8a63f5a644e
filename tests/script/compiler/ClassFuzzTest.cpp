// Mutated class, member and template texts: each compiles to sound code or
// fails with a thrown message; nothing crashes, hangs or leaves a nesting
// or template-depth count raised.
#include <random>
#include <string>

#include "tests/script/compiler/ClassTestSupport.h"
#include "tests/script/compiler/FuzzSupport.h"

namespace ClassTest {
namespace {

// Feeds the script compiler three valid programs, 4000 mutated copies of them and their prefixes.
// One test shows that the seeds compile unchanged. The other two pass each text to tryText(),
// which compiles it in a scope of its own, checks the depth counters and the emitted code, and
// cuts the shared code buffer back. The interpreter is shared by all texts of a test, so anything
// one text left behind would reach the next.
const char *const SEEDS[] = {
    "class A { int v = 1; vec3 p; int a[0]; A() { } A(int x) { v = x; } A self() { return this; } "
    "virtual int f(int y) { return v + y; } int operator+(A l, A r) { return l.v + r.v; } ~A() { } };\n"
    "class B : A { private: int s; public: B() : A(2) { s = 3; } int f(int y) { return super.f(y) + s; } };\n"
    "A o = new B(); int r = o.f(1) + o.self().v + o.a.size(); o.p.x += 2; o.a[0] = r; o.self().p[1]++;\n",
    "template Pair<X, Y> { class Pair_##X##_##Y { X first; Y second; }; }\nPair<int, float>;\n"
    "Pair_int_float q = new Pair_int_float() { int extra = 3; }; q.first = q.second; r = q.call(\"f\", 1);\n"
    "template Max<T> T max_##T(T a, T b) { return a > b ? a : b; } Max<int>; r = max_int(1, 2);\n",
    "class E : Picture { int getWidth() { return 1; } }; E e = new E(); r = e.resize(2) + e.getMesh().count();\n"
    "img.getMesh().getImage().resize(3); r = img.getWidth(); Picture(img).resize(1, 2); new Picture(4);\n",
};

const char *const PIECES[] = {
    "{", "}", "(", ")", "[", "]", ";", ",", ":", "::", "=", "+=", "++", ".", "class", "template", "<", ">", "##",
    "new", "this", "super", "virtual", "private:", "public:", "call", "o.", "A", "B", "Picture", "Model", "o.self().",
    ".getMesh()", "~A()", "operator", "int", "extern", "cast", "set_extern", "\"", "0", " ", "\n",
};

class Fuzz : public ClassFixture {
protected:
    // The second and third seeds assign r and the third calls methods of img without declaring
    // them, so both must exist first.
    Fuzz() { compileText("int r; Picture img;"); }
    void tryText(const std::string &text) {
        const int begin = interpreter.code.size();
        NameSpace *scope = childScope();
        bool compiled = false;
        ASSERT_NO_FATAL_FAILURE(FuzzSupport::tryCompile(interpreter, text, scope, compiled));
        // Checked after a failure too: a throw leaves nested parsing early, and a raised count
        // would carry into the next text.
        EXPECT_EQ(interpreter.compileDepth, 0) << text;
        EXPECT_EQ(interpreter.templateDepth, 0) << text;
        if (compiled) {
            EXPECT_EQ(ExpressionTest::checkCode(interpreter.code, begin, interpreter.code.size(), 0), "") << text;
        }
        // Drops the text's code, labels and pending gotos, so the next text starts at the same
        // index without leftovers of a failed one.
        interpreter.code.resize(begin);
        interpreter.labels.clear();
        interpreter.gotoFixups.clear();
        compiledCount += compiled ? 1 : 0;
    }
    int compiledCount = 0;
};

TEST_F(Fuzz, SeedsCompile) {
    for (const char *seed : SEEDS) EXPECT_EQ(failure(seed, childScope()), "") << seed;
}

TEST_F(Fuzz, MutatedTexts) {
    std::mt19937 random(12122026);
    const int pieces = sizeof(PIECES) / sizeof(PIECES[0]);
    const int seeds = sizeof(SEEDS) / sizeof(SEEDS[0]);
    for (int round = 0; round < 4000; round++) {
        // Rounds cycle through the seeds as 0, 1, 2, 0, so each is mutated about 1333 times.
        std::string text = SEEDS[round % seeds];
        FuzzSupport::mutate(random, text, PIECES, pieces);
        tryText(text);
    }
    // Enough texts stay valid for the compile paths to run mutated.
    EXPECT_GT(compiledCount, 150);
}

TEST_F(Fuzz, TruncatedTexts) {
    for (const char *seed : SEEDS) {
        const std::string whole = seed;
        // Cuts fall on even offsets from the empty text upward, so the whole text is included only
        // when its length is even.
        for (size_t cut = 0; cut <= whole.size(); cut += 2) tryText(whole.substr(0, cut));
    }
}

}  // namespace
}  // namespace ClassTest
