/*
 * Checks what regexpr_compile leaves behind: instruction bytes, error text, the register flag,
 * size limits and the state of the buffer. Constructing a Regexpr runs the compile, after which
 * ok(), error and program() expose the outcome; the tests that recompile or change the syntax word
 * call the engine directly. Expected programs spell opcodes as numbers, so renumbering an
 * instruction or changing its operand layout breaks them. Allocation failures come from a
 * FailingEngineHeap, which replaces the engine's allocation hook while it is in scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "documents/RegexprPattern.h"
#include "tests/documents/RegexprTestSupport.h"

using OrvanelTest::Bytes;
using OrvanelTest::FailingEngineHeap;
using OrvanelTest::Regexpr;
using OrvanelTest::repeated;

namespace {

// Builds the 34-byte program of a lone set: opcode 3, a 32-byte bitmap with one bit per byte
// value, then the end opcode 0. Member c lives in byte 1 + c / 8 at bit c % 8, so 'a' (97) sets
// bit 1 of program[13]. Members must lie in 0..255, or the index leaves the bitmap.
Bytes setProgram(std::initializer_list<int> members) {
    Bytes program(34, 0);
    program[0] = 3;
    for (int c : members) program[1 + (c >> 3)] |= static_cast<unsigned char>(1 << (c & 7));
    program[33] = 0;
    return program;
}

// Two-byte operands are little-endian displacements counted from the end of their own instruction.
// In a*, push_failure ends at 3 and adds 5 to reach the end opcode at 8; star_jump ends at 8 and
// adds 0xFFF8, which is -8, to return to 0.
TEST(RegexprCompiler, ProgramsMatchHandAssembledBytes) {
    const struct {
        const char *pattern;
        Bytes program;
    } cases[] = {
        // push_failure L1, a, b, jump L2, L1: c, d, L2: end
        {"ab|cd", {11, 7, 0, 4, 'a', 4, 'b', 9, 4, 0, 4, 'c', 4, 'd', 0}},
        // both separators jump to the end; each push_failure skips its alternative
        {"a|b|c", {11, 5, 0, 4, 'a', 9, 10, 0, 11, 5, 0, 4, 'b', 9, 2, 0, 4, 'c', 0}},
        {"a*", {11, 5, 0, 4, 'a', 10, 0xF8, 0xFF, 0}},
        {"a+", {13, 3, 0, 11, 5, 0, 4, 'a', 10, 0xF8, 0xFF, 0}},
        {"a?", {11, 2, 0, 4, 'a', 0}},
        {"(a)b", {6, 1, 4, 'a', 7, 1, 4, 'b', 0}},
        {"(ab)*", {11, 11, 0, 6, 1, 4, 'a', 4, 'b', 7, 1, 10, 0xF2, 0xFF, 0}},
        {"(a)\\1", {6, 1, 4, 'a', 7, 1, 8, 1, 0}},
        {"^a$", {1, 4, 'a', 2, 0}},
        {"^*a", {1, 4, 'a', 0}},
        {"^a|b", {11, 6, 0, 1, 4, 'a', 9, 2, 0, 4, 'b', 0}},
        {"\\`a\\'", {14, 4, 'a', 15, 0}},
        {"\\w\\W.", {20, 1, 21, 1, 5, 0}},
        {"\\<\\>\\b\\B", {16, 17, 18, 19, 0}},
        {"\\n\\(\\.\\\\\n", {4, 'n', 4, '(', 4, '.', 4, '\\', 4, '\n', 0}},
        {"", {0}},
    };
    for (const auto &c : cases) {
        Regexpr compiled(c.pattern);
        ASSERT_TRUE(compiled.ok()) << c.pattern << ": " << compiled.error;
        EXPECT_EQ(compiled.program(), c.program) << c.pattern;
    }
    EXPECT_EQ(Regexpr("[a-c]").program(), setProgram({'a', 'b', 'c'}));
    EXPECT_EQ(Regexpr("[]a]").program(), setProgram({']', 'a'}));
    EXPECT_EQ(Regexpr("[a-]").program(), setProgram({'a', '-'}));
    EXPECT_EQ(Regexpr("[-a]").program(), setProgram({'-', 'a'}));
    // A hyphen right after a finished range is a plain member, so c-e is no second range and 'd'
    // stays out.
    EXPECT_EQ(Regexpr("[a-c-e]").program(), setProgram({'a', 'b', 'c', '-', 'e'}));
    // A reversed range keeps its first byte alone.
    EXPECT_EQ(Regexpr("[z-a]").program(), setProgram({'z'}));
    EXPECT_EQ(Regexpr("[\\w]").program(), setProgram({'\\', 'w'}));
    EXPECT_EQ(Regexpr("[\xfe-\xff]").program(), setProgram({0xFE, 0xFF}));
    Bytes complement = setProgram({'a'});
    // Flips the bitmap but not the opcode before it or the end byte after it. The newline is
    // therefore a member of a negated set.
    for (int i = 1; i <= 32; i++) complement[i] = static_cast<unsigned char>(~complement[i]);
    EXPECT_EQ(Regexpr("[^a]").program(), complement);
}

TEST(RegexprCompiler, RegistersAreUsedOnlyByGroupsAndReferences) {
    EXPECT_EQ(Regexpr("a*b|c").pattern.usesRegisters, 0);
    EXPECT_EQ(Regexpr("(a)").pattern.usesRegisters, 1);
    // A reference sets the flag by itself, even with no group in the pattern.
    EXPECT_EQ(Regexpr("\\3").pattern.usesRegisters, 1);
}

TEST(RegexprCompiler, EachMessageComesFromItsPattern) {
    const struct {
        const char *pattern;
        const char *message;
    } cases[] = {
        {"*a", "Badly placed special character"},
        {"(*a)", "Badly placed special character"},
        {"a|*b", "Badly placed special character"},
        {"+a", "Badly placed special character"},
        {"?a", "Badly placed special character"},
        {"a^b", "Badly placed special character"},
        {"a$b", "Badly placed special character"},
        {"a$\\)", "Badly placed special character"},
        {"\\0", "Bad match register number"},
        {"a\\", "Regular expression ends prematurely"},
        {"[ab", "Regular expression ends prematurely"},
        {"[", "Regular expression ends prematurely"},
        {"[^", "Regular expression ends prematurely"},
        {"[]", "Regular expression ends prematurely"},
        {"(", "Badly placed parenthesis"},
        {"(a", "Badly placed parenthesis"},
        {")", "Badly placed parenthesis"},
        {"a)b", "Badly placed parenthesis"},
        {"(a))", "Badly placed parenthesis"},
    };
    for (const auto &c : cases) {
        Regexpr compiled(c.pattern);
        ASSERT_FALSE(compiled.ok()) << c.pattern;
        EXPECT_STREQ(compiled.error, c.message) << c.pattern;
    }
    // Hexadecimal escapes belong to another syntax: here they are plain letters.
    for (const char *pattern : {"\\xZZ", "\\x4", "\\x"}) EXPECT_TRUE(Regexpr(pattern).ok()) << pattern;
    // '$' is accepted at the pattern's end, before ')' and before '|'. Empty groups and
    // alternatives compile, and so does a reference to a group the pattern lacks.
    for (const char *pattern : {"a$", "(a$)", "a$|b", "$", "^", "^$", "()", "(|a)", "|", "\\9"})
        EXPECT_TRUE(Regexpr(pattern).ok()) << pattern;
}

// Pairs the largest accepted size with the smallest rejected one: 99 against 100 open groups, 100
// against 101 separators at one level. The three groups at the end hold 180 separators together
// and still compile.
TEST(RegexprCompiler, NestingAndAlternativeLimits) {
    const char *complex = "Regular expression too complex";
    EXPECT_TRUE(Regexpr(repeated("(", 99) + "a" + repeated(")", 99)).ok());
    EXPECT_STREQ(Regexpr(repeated("(", 100) + "a" + repeated(")", 100)).error, complex);
    EXPECT_TRUE(Regexpr("a" + repeated("|a", 100)).ok());
    EXPECT_STREQ(Regexpr("a" + repeated("|a", 101)).error, complex);
    // A group closes its own separators, so they do not count against the outer level.
    EXPECT_TRUE(Regexpr(repeated("(a" + repeated("|a", 60) + ")", 3)).ok());
}

TEST(RegexprCompiler, OnlyTheFirst63GroupsRecord) {
    Regexpr compiled(repeated("(a)", 64));
    ASSERT_TRUE(compiled.ok());
    const Bytes program = compiled.program();
    // A recorded group takes six bytes (6, n, 4, 'a', 7, n). The 64th adds just the two for its
    // 'a', and the end opcode makes 381.
    ASSERT_EQ(program.size(), 63u * 6 + 2 + 1);
    EXPECT_EQ(Bytes(program.begin() + 62 * 6, program.end()), (Bytes{6, 63, 4, 'a', 7, 63, 4, 'a', 0}));
    // An unrecorded group still groups and closes: the repeat wraps it whole.
    Regexpr nested(repeated("(a)", 63) + "(bc)*");
    ASSERT_TRUE(nested.ok());
    const Bytes whole = nested.program();
    // The last 11 bytes are push_failure (3), 'b' and 'c' (2 each), star_jump (3) and end (1). The
    // jump of -10 lands on the push_failure, so both letters repeat together.
    const Bytes tail(whole.end() - 11, whole.end());
    EXPECT_EQ(tail, (Bytes{11, 7, 0, 4, 'b', 4, 'c', 10, 0xF6, 0xFF, 0}));
}

TEST(RegexprCompiler, ProgramsStayWithinTheDisplacementRange) {
    Regexpr fits(repeated("a", 16383));
    ASSERT_TRUE(fits.ok());
    // Two bytes per letter plus the end opcode give 2 * 16383 + 1 = 32767, the largest signed
    // 16-bit displacement.
    EXPECT_EQ(fits.pattern.used, 32767);
    Regexpr over(repeated("a", 16384));
    EXPECT_STREQ(over.error, "Regular expression too complex");
    Regexpr huge(repeated("[a-z]*", 20000));
    EXPECT_STREQ(huge.error, "Regular expression too complex");
    // The full program would need 39 bytes per loop, 780000 in all, so this bound shows that the
    // buffer stops growing near the limit.
    EXPECT_LT(huge.pattern.allocated, 33 * 1024);
    // Sets and loops near the limit still jump to the right code.
    const std::string pattern = repeated("[ab]", 900) + "x*c";
    // The 900 sets occupy 29700 bytes, which places the x* loop and its jumps close to the top of
    // the range.
    Regexpr far(pattern);
    ASSERT_TRUE(far.ok());
    const std::string subject = repeated("ab", 450) + "xxxc";
    EXPECT_EQ(far.match(subject), static_cast<int>(subject.size()));
}

TEST(RegexprCompiler, RecompilingReusesTheBuffer) {
    Regexpr compiled(repeated("a", 300));
    ASSERT_TRUE(compiled.ok());
    unsigned char *buffer = compiled.pattern.program;
    const int allocated = compiled.pattern.allocated;
    // Set by hand so that the compile below has a stale flag to clear.
    compiled.pattern.fastmapValid = 1;
    EXPECT_EQ(Orvanel::regexpr_compile("b", 1, &compiled.pattern), nullptr);
    EXPECT_EQ(compiled.pattern.program, buffer);
    EXPECT_EQ(compiled.pattern.allocated, allocated);
    EXPECT_EQ(compiled.pattern.fastmapValid, 0);
    EXPECT_EQ(compiled.program(), (Bytes{4, 'b', 0}));
    // A failed compile keeps the buffer and reports how far it got.
    EXPECT_NE(Orvanel::regexpr_compile("ab(", 3, &compiled.pattern), nullptr);
    EXPECT_EQ(compiled.pattern.program, buffer);
    // 'a', 'b' and the group start take two bytes each; no end opcode follows, so this program
    // must not be run.
    EXPECT_EQ(compiled.pattern.used, 6);
}

TEST(RegexprCompiler, FailedAllocationIsOutOfMemory) {
    {
        // The inner scope restores the hook before the second heap is installed.
        FailingEngineHeap heap(0);
        Regexpr first("a");
        EXPECT_STREQ(first.error, "Out of memory");
    }
    FailingEngineHeap heap(1);
    // The first block is granted, but 401 bytes need a larger one, which is refused. The old block
    // stays in the pattern for its owner to free.
    Regexpr growing(repeated("a", 200));
    EXPECT_STREQ(growing.error, "Out of memory");
    EXPECT_NE(growing.pattern.program, nullptr);
}

TEST(RegexprCompiler, SyntaxWordAnswersThePreviousOne) {
    // The syntax word outlives the call, so the last line puts the earlier value back for other
    // tests while checking that 7 was stored.
    const int before = Orvanel::regexpr_set_syntax(35);
    EXPECT_EQ(Orvanel::regexpr_set_syntax(7), 35);
    EXPECT_EQ(Orvanel::regexpr_set_syntax(before), 7);
}

}  // namespace
