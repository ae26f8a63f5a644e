// Free functions that write into their arguments, end to end: the values go
// back into variables, elements and members after the call, in parameter
// order; the int 0 passes null to a pointer; a call that throws after its
// native code wrote its temporaries leaves the script's values alone.
#include <gtest/gtest.h>

#include <string>

#include "core/Vector.h"
#include "script/binding/ExternFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace {

using namespace Orvanel;

// The low byte always; the high part only when asked for.
int split(int value, int &low, int *high) {
    low = value & 0xff;
    if (high) *high = value >> 8;
    return high != nullptr;
}
void failing(int &out) {
    out = 5;
    throwError("failing(): refused\n");
}
// Doubles each element, appends the count.
void doubled(Vector<int> &list) {
    const int count = list.size();
    for (int &value : list) value *= 2;
    list.append(count);
}

class NativeOutArguments : public ::testing::Test {
protected:
    NativeOutArguments() {
        interpreter.addExternFunction("split", createExternFunction(&split));
        interpreter.addExternFunction("failing", createExternFunction(&failing));
        interpreter.addExternFunction("doubled", createExternFunction(&doubled));
    }
    // What main printed, or what the load or the run printed on stderr.
    std::string run(const char *text) {
        const std::string path = files.write("out.ovs", text);
        std::string errors;
        const std::string out = ScriptTest::stdoutOf([&] {
            errors = ScriptTest::stderrOf([&] {
                if (!interpreter.load(path.c_str())) return;
                Variable value;
                interpreter.runFunctionByName(value, "main");
            });
        });
        return errors.empty() ? out : errors;
    }

    ScriptFilesTest::ScriptFiles files;
    Interpreter interpreter;
};

TEST_F(NativeOutArguments, ValuesGoBackAfterTheCallInParameterOrder) {
    EXPECT_EQ(run(R"(
class Pair { int b; };
int main() {
    int low = -1, high = -1;
    int wanted = split(0x1234, low, high);
    printf("%d %x %x\n", wanted, low, high);
    int parts[3] = (0, 0, 0);
    Pair pair = new Pair();
    split(0x4321, parts[2], pair.b);
    printf("%x %x %x\n", parts[0], parts[2], pair.b);
    int only = 7;
    printf("%d\n", split(0x99, only, 0));
    printf("%x\n", only);
    int same = 0;
    split(0x7788, same, same);
    printf("%x\n", same);
    int list[] = (1, 2, 3);
    int other[] = list;
    doubled(list);
    printf("%d %d %d\n", other.size(), other[2], other[3]);
    return 0;
}
)"),
              "1 34 12\n0 21 43\n0\n99\n77\n4 6 3\n");
}

TEST_F(NativeOutArguments, AThrowingCallWritesNothing) {
    EXPECT_EQ(run(R"(
int kept = 1;
int main() {
    failing(kept);
    return 0;
}
int after() { return kept; }
)"),
              "failing(): refused\n");
    Variable value;
    interpreter.runFunctionByName(value, "after");
    EXPECT_EQ(value.getIntSafe(), 1);
}

TEST_F(NativeOutArguments, ConstantsAndExpressionsAreRefusedAtLoad) {
    const std::string got = run("int main() { int low; split(5, low + 1, 0); return 0; }\n");
    EXPECT_NE(got.find("Interpreter::parse_args(): bad reference \"low + 1\"\n"), std::string::npos) << got;
    const std::string zero = run("int main() { split(5, 0, 0); return 0; }\n");
    EXPECT_NE(zero.find("Interpreter::parse_args(): argument 2 of \"split\" is written back: \"0\" is no variable, "
                        "array element or member\n"),
              std::string::npos)
        << zero;
}

}  // namespace
