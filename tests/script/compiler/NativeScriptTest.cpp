// Native objects from script code, end to end: a registered native class
// constructed with "new", its methods called alone and chained, and a
// script class derived from it with the generated members (the native
// object, the constructor wrapper, forwarders and cast).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/binding/ExternClassRecord.h"
#include "script/runtime/Interpreter.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace {

using namespace Orvanel;

struct Counter {
    Counter() = default;
    explicit Counter(int start) : value(start) {}
    int value = 0;
};

int add(Counter *counter, int amount) { return counter->value += amount; }
int get(const Counter *counter) { return counter->value; }
Counter *self(Counter *counter) { return counter; }

class NativeScripts : public ::testing::Test {
protected:
    NativeScripts() {
        auto *record = new ExternClass<Counter>();
        record->addConstructor<>();
        record->addConstructor<int>();
        record->addFunction("add", &add, "1");
        record->addFunction("get", &get);
        record->addFunction("self", &self);
        interpreter.addExternClass("Counter", record);
    }
    // main's result for the script text, or the load failure's stderr.
    std::string run(const char *text) {
        const std::string path = files.write("native.ovs", text);
        std::string result;
        std::string errors = ScriptTest::stderrOf([&] {
            if (!interpreter.load(path.c_str())) return;
            Variable value;
            interpreter.runFunctionByName(value, "main");
            result = std::to_string(value.getIntSafe());
        });
        return result.empty() ? errors : result;
    }

    // A directory of its own: tests of this file run in parallel processes.
    ScriptFilesTest::ScriptFiles files;
    Interpreter interpreter;
};

TEST_F(NativeScripts, MethodsChainsAndConstructors) {
    struct Case {
        const char *text;
        const char *result;
    };
    for (const Case &c : {
             Case{"int main() { Counter c = new Counter(3); c.add(4); return c.get(); }", "7"},
             // The default text of add's parameter; the zero-argument constructor.
             Case{"int main() { Counter c = new Counter(); c.add(); c.add(); return c.get(); }", "2"},
             // Chains keep each link's object; only the last link's result is used.
             Case{"int main() { Counter c = new Counter(5); c.self().self().add(10); return c.self().get(); }", "15"},
             Case{"Counter make() { return new Counter(40); } int main() { return make().add(2); }", "42"},
             Case{"int main() { Counter list[0]; list.append(new Counter(8)); list[0].add(1); return list[0].get(); }",
                  "9"},
             Case{"int main() { Counter c = new Counter(6); return c.call(\"get\"); }", "6"},
         })
        EXPECT_EQ(run(c.text), c.result) << c.text;
}

TEST_F(NativeScripts, ScriptClassOverNativeClass) {
    struct Case {
        const char *text;
        const char *result;
    };
    for (const Case &c : {
             // The base initialiser constructs the native object; forwarders reach it.
             Case{"class Tally : Counter { int extra = 1; Tally(int v) : Counter(v) { extra += 10; } };"
                  "int main() { Tally t = new Tally(5); t.add(2); return t.get() * 100 + t.extra; }",
                  "711"},
             // An own method hides the native one; the native object stays reachable.
             Case{"class Tally : Counter { Tally() : Counter(3) { } int get() { return 1000; } };"
                  "int main() { Tally t = new Tally(); return t.get() + t.extern.get(); }",
                  "1003"},
             // cast finds the script object that wraps a native object.
             Case{"class Tally : Counter { int tag = 9; Tally() : Counter(1) { } };"
                  "int main() { Tally t = new Tally(); Tally back = t.cast(t.extern); return back.tag; }",
                  "9"},
         })
        EXPECT_EQ(run(c.text), c.result) << c.text;
}

}  // namespace
