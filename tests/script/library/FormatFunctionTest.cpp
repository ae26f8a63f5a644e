// The formatter over script values and the built-ins format, printf and sscanf.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "script/library/FormatFunction.h"
#include "tests/script/library/support/LibraryFixture.h"

namespace Orvanel::LibraryTest {
namespace {

// Checks printf-style rendering of script values and its inverse, scanning text into a script
// array. A formatting test fills the fixture's stack through pushCall, which lays a guard string
// at index 0 and puts the first value on top, then runs the formatter and compares the text and
// what is left on the stack. Scanning tests hand an array id to sscanf and compare the returned
// count with the array's new content. Thrown messages become text starting with "error: ", so
// failures and results can share one table. The tests on argument counts and threads also work on
// the context bound to the running thread, from which the formatter finds its stack.
class FormatTest : public LibraryTest {
protected:
    // Formats with the values on the stack above the guard, the first value
    // on top, and checks that exactly the values the format asks for were
    // taken. Answers the text or "error: " and the message.
    std::string formatted(const char *format, const std::vector<Variable> &args) {
        return outcome([&] {
            pushCall(args);
            std::string text = InterpreterFormatFunction(&world, format).get();
            // Top is an index, so 0 means that the guard alone is left. A call that throws skips
            // this check, and tests of errors that care about the stack look at it themselves.
            EXPECT_EQ(stack.getTop(), 0) << format;
            return text;
        });
    }
};

TEST_F(FormatTest, EachConversionClassRendersItsValueLikeTheCLibrary) {
    struct Case {
        const char *format;
        std::vector<Variable> args;
        const char *expected;
    };
    // A size letter decides how much of a long survives: 5000000000 minus 4294967296 is 705032704
    // for a bare d, while l or L keeps all 64 bits. An int of -1 widens with its sign, so %lu
    // shows 18446744073709551615. Character 0 adds nothing and must not end the text early, or the
    // closing bracket of "[%c]" would be lost. Int 0 counts as the empty string for %s, and a
    // width still pads it.
    const std::vector<Case> cases = {
        {"", {}, ""},
        {"plain text", {}, "plain text"},
        {"100%%", {}, "100%"},
        {"%5%", {}, "%"},
        {"%-3%|%+%", {}, "%|%"},
        // integer class: int as is, long's low 32 bits, floats truncated, a text's length
        {"%d", {D(3.9)}, "3"},
        {"%d", {F(-3.9f)}, "-3"},
        {"%d", {S("abc")}, "3"},
        {"%i|%u", {I(-7), I(-1)}, "-7|4294967295"},
        {"%x %X %o", {I(255), I(255), I(8)}, "ff FF 10"},
        {"%05d|%-4d|%+d|% d", {I(42), I(42), I(42), I(42)}, "00042|42  |+42| 42"},
        {"%#x %#o", {I(255), I(8)}, "0xff 010"},
        {"%d", {L(5000000000LL)}, "705032704"},
        {"%ld", {L(5000000000LL)}, "5000000000"},
        {"%Ld", {L(-5000000000LL)}, "-5000000000"},
        {"%ld|%lu", {I(-5), I(-1)}, "-5|18446744073709551615"},
        {"%lx", {L(-1)}, "ffffffffffffffff"},
        {"%ld", {D(-2.5)}, "-2"},
        {"%c", {I(65)}, "A"},
        {"[%c]", {I(0)}, "[]"},
        {"%lc", {I(66)}, "B"},
        {"%3c|", {I(67)}, "  C|"},
        // floating class
        {"%.2f", {D(3.14159)}, "3.14"},
        {"%f", {I(2)}, "2.000000"},
        {"%g", {F(0.5f)}, "0.5"},
        {"%e", {D(1.0)}, "1.000000e+00"},
        {"%E|%G", {D(1.0), D(1e-10)}, "1.000000E+00|1E-10"},
        {"%lf", {L(3)}, "3.000000"},
        {"%8.3f|", {D(-1.5)}, "  -1.500|"},
        // string class
        {"%s", {I(0)}, ""},
        {"%s|%5s", {S("a"), S("b")}, "a|    b"},
        {"%-5s|", {S("ab")}, "ab   |"},
        {"%.2s", {S("abcdef")}, "ab"},
        {"%ls", {S("wide")}, "wide"},
        {"[%5s]", {I(0)}, "[     ]"},
        // the first conversion takes the top value
        {"%d-%s-%g", {I(1), S("two"), D(3)}, "1-two-3"},
    };
    // The format is printed on a mismatch because the loop gives no other hint of which row
    // failed.
    for (const Case &c : cases) EXPECT_EQ(formatted(c.format, c.args), c.expected) << c.format;
}

TEST_F(FormatTest, BadSpecificationsAndWrongValuesGiveTheirMessages) {
    struct Case {
        const char *format;
        std::vector<Variable> args;
        const char *message;
    };
    // Two kinds of refusal differ by where reading stops. A text that ends before its conversion
    // letter is a bad format, quoted from the percent sign to the end; a character that cannot be
    // a conversion is an unknown format, quoted up to and including that character, so "%*d"
    // reports "%*". With several unknown conversions the first one is reported. Type errors carry
    // the message of the Variable getter that the conversion class uses: int, long, double or
    // string.
    const std::vector<Case> cases = {
        {"abc%", {}, "InterpreterFormatFunction(): bad format \"%\" in \"abc%\" string\n"},
        {"x%-5", {}, "InterpreterFormatFunction(): bad format \"%-5\" in \"x%-5\" string\n"},
        {"%q", {I(1)}, "InterpreterFormatFunction(): unknown format \"%q\" in \"%q\" string\n"},
        {"%*d", {I(1)}, "InterpreterFormatFunction(): unknown format \"%*\" in \"%*d\" string\n"},
        {"%p", {I(1)}, "InterpreterFormatFunction(): unknown format \"%p\" in \"%p\" string\n"},
        {"%n %a %F %S %hd %zd", {I(1)}, "InterpreterFormatFunction(): unknown format \"%n\" in \"%n %a %F %S %hd %zd\" string\n"},
        {"%a", {D(1)}, "InterpreterFormatFunction(): unknown format \"%a\" in \"%a\" string\n"},
        {"%f", {S("abc")}, "Variable::getDoubleSafe(): can't convert string to double\n"},
        {"%s", {I(1)}, "Variable::getStringSafe(): can't convert int to string\n"},
        {"%s", {D(1)}, "Variable::getStringSafe(): can't convert double to string\n"},
        {"%d", {V3(1, 2, 3)}, "Variable::getIntSafe(): can't convert vec3 to int\n"},
        {"%ld", {Q(0, 0, 0, 1)}, "Variable::getLongSafe(): can't convert quat to long\n"},
        {"%c", {IV2(1, 2)}, "Variable::getIntSafe(): can't convert ivec2 to int\n"},
        {"%g", {G()}, "Variable::getDoubleSafe(): can't convert guid to double\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(formatted(c.format, c.args), std::string("error: ") + c.message) << c.format;
}

// The one renderer writes every field whole; a width or precision that
// would ask for an unbounded buffer is refused before anything is taken.
TEST_F(FormatTest, LongFieldsRenderWholeAndHugeWidthsAreRefused) {
    // Five thousand characters are far more than a small fixed buffer would hold, so a cut or an
    // overrun would show in the comparison.
    const std::string big(5000, 'x');
    EXPECT_EQ(formatted("%s", {S(big.c_str())}), big);
    EXPECT_EQ(formatted("<%s>", {S(big.c_str())}), "<" + big + ">");
    EXPECT_EQ(formatted("%-3000s|", {S("a")}), "a" + std::string(2999, ' ') + "|");
    EXPECT_EQ(formatted("%2000d", {I(7)}), std::string(1999, ' ') + "7");
    // One digit, the point and 1500 decimals make 1502 characters.
    EXPECT_EQ(formatted("%.1500f", {D(1)}).size(), 1502u);
    // 65535 is the largest width accepted and 65536 the first refused, so this pair fixes the
    // limit exactly.
    EXPECT_EQ(formatted("%65535d", {I(1)}).size(), 65535u);
    EXPECT_EQ(formatted("%65536d", {I(1)}),
              "error: InterpreterFormatFunction(): bad format \"%65536d\" in \"%65536d\" string\n");
    // This precision does not fit a 32-bit int, so the limit has to hold for digits that would
    // overflow while being read, too.
    EXPECT_EQ(formatted("%.99999999999f", {D(1)}),
              "error: InterpreterFormatFunction(): bad format \"%.99999999999f\" in \"%.99999999999f\" string\n");
    // A small width does not excuse a large precision: the two numbers are checked separately.
    EXPECT_EQ(formatted("%1.70000s", {S("a")}),
              "error: InterpreterFormatFunction(): bad format \"%1.70000s\" in \"%1.70000s\" string\n");
    // The long text of a bare %s under the same limit check passes untouched.
    EXPECT_EQ(formatted("%s%%", {S("70000")}), "70000%");
}

TEST_F(FormatTest, NullFormatGivesTheEmptyTextAndTakesNothing) {
    pushCall({I(5)});
    // The std::string constructor needs a real pointer, so the result must hold an empty text even
    // though the format was null.
    EXPECT_EQ(std::string(InterpreterFormatFunction(&world, nullptr).get()), "");
    // Index 1 is the 5 above the guard, still in place.
    EXPECT_EQ(stack.getTop(), 1);
}

TEST_F(FormatTest, MissingValuesOnAnEmptyStackAreBadArguments) {
    // Without the guard the stack is really empty. With it, the first %d could take the guard
    // string and print its length.
    stack.clear();
    EXPECT_EQ(outcome([&] { return std::string(InterpreterFormatFunction(&world, "%d and %d").get()); }),
              "error: InterpreterFormatFunction(): bad arguments for \"%d and %d\" string\n");
    // Values popped before an error stay popped.
    pushCall({I(1), S("x")});
    EXPECT_EQ(outcome([&] { return std::string(InterpreterFormatFunction(&world, "%d %f").get()); }),
              "error: Variable::getDoubleSafe(): can't convert string to double\n");
    // Both values are gone, including the "x" whose conversion failed: a value leaves the stack
    // before it is converted.
    EXPECT_EQ(stack.getTop(), 0);
}

// A call made at run time reports how many values it pushed; the formatter
// never takes more and drops what the format leaves, so the values below
// the call stay where they are.
TEST_F(FormatTest, ARunTimeCallTakesOnlyItsOwnValuesAndDropsTheSurplus) {
    // The context bound to this thread by the fixture's constructor. The formatter reads the
    // argument count from it, so the test sets the count here directly.
    ExecutionContext *context = Interpreter::get_context();
    ASSERT_NE(context, nullptr);
    struct Case {
        const char *format;
        std::vector<Variable> args;  // below the format, first on top
        const char *expected;
    };
    // The fourth and fifth rows ask for more values than the call owns. The guard lies right below
    // and would be taken next, so the count has to stop the formatter there. In the last row the
    // first conversion fails, and the 2 and 3 that were never reached must still be dropped.
    const std::vector<Case> cases = {
        {"%d", {I(1), I(2), I(3)}, "1"},
        {"none", {I(1), I(2)}, "none"},
        {"%d %d", {I(1), I(2)}, "1 2"},
        {"%d %d", {I(1)}, "error: InterpreterFormatFunction(): bad arguments for \"%d %d\" string\n"},
        {"%s", {}, "error: InterpreterFormatFunction(): bad arguments for \"%s\" string\n"},
        {"%f %d", {S("x"), I(2), I(3)}, "error: Variable::getDoubleSafe(): can't convert string to double\n"},
    };
    for (const Case &c : cases) {
        pushCall(c.args);
        // The count includes the format itself, which a real call would also have pushed. Three
        // values therefore give 4, although pushCall puts only the three on the stack.
        context->numArgs = static_cast<int>(c.args.size()) + 1;
        EXPECT_EQ(outcome([&] { return std::string(InterpreterFormatFunction(&world, c.format).get()); }),
                  c.expected)
            << c.format;
        // These checks run after errors as well as after successes: the cleanup may not depend on
        // the format having been rendered to its end.
        EXPECT_EQ(stack.getTop(), 0) << c.format;
        EXPECT_TRUE(guardIntact()) << c.format;
        // The count is used up by one call and goes back to -1. A leftover count would limit the
        // next formatting call, which may have pushed a different number of values.
        EXPECT_EQ(context->numArgs, -1) << c.format;
    }
}

TEST_F(FormatTest, FormatAndPrintfPopTheFormatAndPushOneResult) {
    // The format comes first and so lies on top, with 3 and "tea" below it in the order the
    // conversions take them.
    pushCall({S("%d items of %s"), I(3), S("tea")});
    Builtin::format(&world, stack);
    // Index 1 is the single result above the guard; three values went and one came.
    EXPECT_EQ(stack.getTop(), 1);
    EXPECT_EQ(info(stack.top()), "string: \"3 items of tea\"");
    EXPECT_TRUE(guardIntact());

    pushCall({S("x")});
    EXPECT_EQ(printedOut([&] { Builtin::printf(&world, stack); }), "x");
    // The pushed result is 0 and not the number of characters written, unlike the C function.
    EXPECT_EQ(info(stack.top()), "int: 0");
    EXPECT_EQ(stack.getTop(), 1);

    pushCall({S("%s=%.1f\n"), S("pi"), D(3.14159)});
    EXPECT_EQ(printedOut([&] { Builtin::printf(&world, stack); }), "pi=3.1\n");
    EXPECT_EQ(stack.getTop(), 1);

    // A format of int 0 is the empty text; another type fails in the getter.
    pushCall({I(0)});
    Builtin::format(&world, stack);
    EXPECT_EQ(info(stack.top()), "string: \"\"");
    pushCall({D(1)});
    // The empty string merely satisfies the type that outcome expects. If format did not throw,
    // outcome would answer "" and the comparison would fail.
    EXPECT_EQ(outcome([&] {
                  Builtin::format(&world, stack);
                  return std::string();
              }),
              "error: Variable::getStringSafe(): can't convert double to string\n");
}

// Each thread formats from the stack of its own binding; a thread without
// one can format plain text but has no values.
TEST_F(FormatTest, EachThreadTakesItsValuesFromItsOwnStack) {
    pushCall({I(1)});
    std::string worker, plain, unbound;
    std::thread thread([&] {
        auto own = std::make_unique<VariableStack>();
        // Copies the world's context and replaces its stack, so this thread shares the Interpreter
        // but not the values of the main thread.
        ExecutionContext context = world.getOwnContext();
        context.stack = own.get();
        own->push().setString("worker");
        Interpreter::bindThread(context);
        worker = outcome([&] { return std::string(InterpreterFormatFunction(&world, "%s").get()); });
        // No guard was pushed here, so a stack whose one value was taken is at -1.
        EXPECT_EQ(own->getTop(), -1);
        // Clears the binding while the stack still exists; otherwise the thread would stay bound
        // to a destroyed one.
        Interpreter::bindThread(ExecutionContext());
    });
    // The strings are written by the other thread without a lock, so they may be read only after
    // the join.
    thread.join();
    EXPECT_EQ(worker, "worker");
    EXPECT_EQ(stack.getTop(), 1);

    // This thread never binds a context. Text without values needs no stack, and the lookup fails
    // at the first conversion that wants one. The error is caught by outcome inside the thread,
    // since an exception leaving a thread function ends the program.
    std::thread stranger([&] {
        plain = outcome([&] { return std::string(InterpreterFormatFunction(&world, "50%% plain").get()); });
        unbound = outcome([&] { return std::string(InterpreterFormatFunction(&world, "%d").get()); });
    });
    stranger.join();
    EXPECT_EQ(plain, "50% plain");
    EXPECT_EQ(unbound, "error: Interpreter::getStack(): unknown thread\n");
}

class ScanTest : public LibraryTest {
protected:
    // Scans into a vector array that already holds a value; answers the
    // result and the array's content, or the error and the content.
    std::string scanned(const char *text, const char *format) {
        // The old value would show up in the content if a scan appended without clearing first.
        const int id = vectorOf({S("old")});
        Variable result;
        std::string outcomeText = outcome([&] {
            Builtin::sscanf(result, text, format, id);
            return std::to_string(result.getIntSafe());
        });
        // The content is read after the call in both outcomes, so values stored before an error
        // are visible.
        return outcomeText + " [" + content(id) + "]";
    }
};

TEST_F(ScanTest, ConversionsAppendTheirValuesAndTheResultCountsThem) {
    struct Case {
        const char *text;
        const char *format;
        const char *expected;
    };
    // Letters are accepted in either case, and l or L selects the wider type, shown by the
    // suffixes L and d. A width splits digits, so "%05d%d" reads 12345 and 67, but a precision
    // does not limit them, and neither does a width written after the size letter. %c skips
    // leading blanks and stores a signed character code, hence -1 for byte 0xff. A format that
    // breaks off after the percent sign ends the scan quietly with the count so far, whereas an
    // unknown letter throws and leaves the values already stored.
    const std::vector<Case> cases = {
        {"12 abc 3.5", "%d %s %f", "3 [12 'abc' 3.5f]"},
        {"12 abc 3.5", "%d %s %lf", "3 [12 'abc' 3.5d]"},
        {"10,20", "%d,%d", "2 [10 20]"},
        {"abcdef", "%3s%s", "2 ['abc' 'def']"},
        {" x", "%c", "1 [120]"},
        {"a b", "%c%c", "2 [97 98]"},
        {"\xff", "%c", "1 [-1]"},
        {"ff", "%x", "1 [255]"},
        {"0x1F", "%x", "1 [0]"},
        {"ffffffffff", "%lX", "1 [1099511627775L]"},
        {"0x10 0b11 -0o17", "%d %i %D", "3 [16 3 -15]"},
        {"5000000000", "%ld", "1 [5000000000L]"},
        {"5000000000", "%d", "1 [705032704]"},
        {"1234567", "%5d", "1 [12345]"},
        {"1234567", "%05d%d", "2 [12345 67]"},
        {"1234567", "%.5d", "1 [1234567]"},
        {"1234567", "%l3d", "1 [1234567L]"},
        {"2.5e2 -1", "%e %G", "2 [250f -1f]"},
        {"1.25", "%LF", "1 [1.25d]"},
        {"word   next", "%S %s", "2 ['word' 'next']"},
        {"x y", "%C %I", "2 [120 0]"},
        {"a=5", "a=%d", "1 [5]"},
        {"b=5", "a=%d", "0 []"},
        {"a = 5", "a = %d", "1 [5]"},
        {"ab", "a b", "0 []"},
        {"1 2 3", "%d", "1 [1]"},
        {"1", "%d %d", "1 [1]"},
        {"1 2", "%d %", "1 [1]"},
        {"1 2", "%d %5", "1 [1]"},
        {"", "%d", "0 []"},
        {"   ", "%d", "0 []"},
        {"7", "", "0 []"},
        {nullptr, "%d", "0 []"},
        {"7", nullptr, "0 []"},
        {"1 2", "%d %q", "error: sscanf(): unknown format \"q\" in \"%d %q\" string\n [1]"},
    };
    // Null inputs are replaced by a label, because a null character pointer must not be streamed
    // into the failure message.
    for (const Case &c : cases)
        EXPECT_EQ(scanned(c.text, c.format), c.expected)
            << (c.text ? c.text : "(null)") << " / " << (c.format ? c.format : "(null)");
}

TEST_F(ScanTest, AMapArrayIsRefusedBeforeItIsTouched) {
    const int id = mapOf({{I(1), S("one")}});
    Variable result;
    EXPECT_EQ(outcome([&] {
                  Builtin::sscanf(result, "1", "%d", id);
                  return std::string();
              }),
              "error: UserArray::getVector(): is not a vector array\n");
    // The entry must survive: the check for a vector has to come before the array is cleared.
    EXPECT_EQ(content(id), "1:'one'");
}

// Clearing keeps the array's storage: the values are destroyed in place.
TEST_F(ScanTest, TheArrayKeepsItsCapacity) {
    const int id = intVector({1, 2, 3, 4, 5, 6, 7, 8});
    // Taken after eight appends, so a clear that released the storage would leave a different
    // capacity once a single value is stored.
    const int capacity = array(id).getVector().getCapacity();
    Variable result;
    Builtin::sscanf(result, "9", "%d", id);
    EXPECT_EQ(content(id), "9");
    EXPECT_EQ(array(id).getVector().getCapacity(), capacity);
}

}  // namespace
}  // namespace Orvanel::LibraryTest
