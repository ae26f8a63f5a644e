// Native objects from whole scripts: `new` with arguments, own and inherited
// methods (also through a variable of a base class), `delete`, managed
// objects that die with their last reference, and a stale handle that ends
// `main` with an error.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/binding/support/ToyObjects.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;
using ScriptTest::describeScalar;
using ScriptTest::stderrOf;

namespace {

struct MainRun {
    std::string result;  // main's result, "-1" when it failed
    std::string errors;  // what load and the run printed
};

// Loads the script into the world's Interpreter and runs main.
MainRun runMain(ToyWorld &world, ScriptFilesTest::ScriptFiles &files, const char *text) {
    MainRun run;
    Variable result;
    run.errors = stderrOf([&] {
        if (world.interpreter->load(files.write("main.ovs", text).c_str()))
            world.interpreter->runFunctionByName(result, "main");
    });
    run.result = describeScalar(result);
    return run;
}

TEST(ExternObjectScript, ScriptsMakeCallAndDeleteNativeObjects) {
    const struct {
        const char *what;
        const char *text;
        const char *result;
        int destroyed;
        const char *errors;
    } rows[] = {
        {"new with arguments, own methods, delete",
         "int main() { Counter c = new Counter(1, 2); int r = c.get(); c.add(5);"
         " r = r * 100 + c.get(); delete c; return r; }",
         "1217", 1, ""},
        {"inherited methods and a base-typed variable",
         "int main() { Puppy p = new Puppy(); Dog d = p; Animal a = p;"
         " int r = p.age() * 1000 + p.bark() * 100 + d.bark() * 10 + a.legs(); delete p; return r; }",
         "2114", 1, ""},
        {"a second delete does nothing",
         "int main() { Counter c = new Counter(3); Counter d = c; delete c; delete d; return 7; }", "7", 1, ""},
        {"an unmanaged object outlives its values",
         "int main() { Counter c = new Counter(3); c = 0; return 1; }", "1", 0, ""},
        {"a managed object dies with its last value",
         "int main() { Box b = new Box(); Box k = b; b = 0; k = 0; return 2; }", "2", 1, ""},
        {"a stale handle ends main",
         "int main() { Counter c = new Counter(4); Counter d = c; delete c; return d.get(); }", "-1", 1,
         "ExternClass::run_function(): object is NULL in \"Orvanel::BindingTest::Counter*\" class\n"},
    };
    for (const auto &row : rows) {
        ToyWorld world;
        ScriptFilesTest::ScriptFiles files;
        const MainRun run = runMain(world, files, row.text);
        EXPECT_EQ(run.result, row.result) << row.what;
        EXPECT_EQ(toysDestroyed().load(), row.destroyed) << row.what;
        EXPECT_NE(run.errors.find(row.errors), std::string::npos) << row.what << ": " << run.errors;
        if (!*row.errors) {
            EXPECT_EQ(run.errors, "") << row.what;
        }
    }
}

}  // namespace
