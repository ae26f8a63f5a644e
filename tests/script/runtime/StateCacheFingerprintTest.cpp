// A cache remembers the registrations it was compiled against: any change
// in the number of libraries, extern variables, functions and classes, in
// a library name or in the lengths and argument counts of the names, makes
// the restore fail with its own message and answer 0.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/Blob.h"
#include "script/binding/ExternConstant.h"
#include "script/binding/ExternFunction.h"
#include "script/binding/ExternClassRecord.h"
#include "script/runtime/Interpreter.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {
namespace {

// Two methods with 0 and 2 arguments are enough for the class rows. Name lengths are varied
// through the registered strings, so the C++ names here play no part.
struct Probe {
    int value = 0;
    int get() const { return value; }
    int add(int a, int b) { return value + a + b; }
};

// Its two constructors take 0 and 1 arguments and its two methods 1 and 2, so a pair of records
// can differ in an argument count alone. The int constructor ignores its value because only the
// count matters.
struct Probe2 {
    Probe2() = default;
    explicit Probe2(int) {}
    int one(int a) { return a; }
    int two(int a, int b) { return a + b; }
};

void nothing(Interpreter *, VariableStack &stack) { stack.push().setInt(0); }

// The argument count is passed as a number instead of being taken from a C++ signature, so one
// body serves for functions of any count.
void addFunction(Interpreter &interpreter, const char *name, int numArgs) {
    interpreter.addExternFunction(name, new ExternStackFunction<>(nothing, numArgs, nullptr));
}

// A class record named name with constructors of the given counts and the
// methods "get" (0 arguments) and method (2 arguments).
void addClass(Interpreter &interpreter, const char *name, bool twoConstructors, const char *method) {
    auto *record = new ExternClass<Probe>();
    record->addConstructor<>();
    // Makes two constructors against one, with the class name and methods unchanged.
    if (twoConstructors) record->addConstructor<int>();
    record->addFunction("get", &Probe::get);
    // The name changes while the bound method stays the same: "add" against "plus" differs only in
    // length, 3 against 4.
    record->addFunction(method, &Probe::add);
    interpreter.addExternClass(name, record);
}

using Registration = std::function<void(Interpreter &)>;

// The two registrations run on separate Interpreters, so one side can lack or alter an entry that
// the other has.
struct Row {
    const char *name;
    Registration saved;     // registrations of the writing Interpreter
    Registration restored;  // of the reading one
    // The whole expected error output, newline included. An empty string means that the restore
    // must succeed.
    const char *message;
};

TEST(StateCacheFingerprint, EveryDifferenceInTheRegistrationsHasItsMessage) {
    auto none = [](Interpreter &) {};
    // A row changes one property and keeps those checked near it equal. "abc" and "xyz" share a
    // length, so only the counts 1 and 2 can be reported, while "zzzzz" and "zzzzy" share a length
    // too and show that library names are compared by their text.
    const Row rows[] = {
        {"same", none, none, ""},
        {"one more function", none, [](Interpreter &i) { addFunction(i, "extra", 0); },
         "Interpreter::restore_state(): different number of functions\n"},
        {"function name length", [](Interpreter &i) { addFunction(i, "abc", 1); },
         [](Interpreter &i) { addFunction(i, "abcd", 1); }, "Interpreter::restore_state(): different function length\n"},
        {"function arguments", [](Interpreter &i) { addFunction(i, "abc", 1); },
         [](Interpreter &i) { addFunction(i, "xyz", 2); }, "Interpreter::restore_state(): different function arguments\n"},
        {"one more library", none, [](Interpreter &i) { i.addExternLibrary("extra"); },
         "Interpreter::restore_state(): different number of libraries\n"},
        {"library name", [](Interpreter &i) { i.addExternLibrary("zzzzz"); },
         [](Interpreter &i) { i.addExternLibrary("zzzzy"); }, "Interpreter::restore_state(): different library name\n"},
        {"one more variable", none, [](Interpreter &i) { i.addExternVariable("EXTRA", new ExternConstant<int>(1)); },
         "Interpreter::restore_state(): different number of variables\n"},
        {"variable name length", [](Interpreter &i) { i.addExternVariable("AB", new ExternConstant<int>(1)); },
         [](Interpreter &i) { i.addExternVariable("ABC", new ExternConstant<int>(1)); },
         "Interpreter::restore_state(): different variable length\n"},
        {"one more class", none, [](Interpreter &i) { addClass(i, "Probe", false, "add"); },
         "Interpreter::restore_state(): different number of classes\n"},
        {"class name length", [](Interpreter &i) { addClass(i, "Probe", false, "add"); },
         [](Interpreter &i) { addClass(i, "Probes", false, "add"); },
         "Interpreter::restore_state(): different class length\n"},
        {"class constructors", [](Interpreter &i) { addClass(i, "Probe", false, "add"); },
         [](Interpreter &i) { addClass(i, "Probe", true, "add"); },
         "Interpreter::restore_state(): different class constructors\n"},
        {"class function length", [](Interpreter &i) { addClass(i, "Probe", false, "add"); },
         [](Interpreter &i) { addClass(i, "Probe", false, "plus"); },
         "Interpreter::restore_state(): different class function length\n"},
    };
    for (const Row &row : rows) {
        Interpreter writer;
        row.saved(writer);
        Blob blob;
        // Stops the test here, since a restore from a failed save would say nothing about the
        // fingerprint.
        ASSERT_EQ(writer.save_state(&blob), 1) << row.name;

        Interpreter reader;
        row.restored(reader);
        // Saving leaves the position at the end of the blob, so it must go back to the start
        // before reading.
        blob.seekSet(0);
        // Neither valid answer is -1, so a result that was never assigned cannot pass for one.
        int result = -1;
        const std::string err = ScriptTest::stderrOf([&] { result = reader.restore_state(&blob); });
        // For the "same" row the first character is the terminator, which picks 1; a row with a
        // message picks 0.
        EXPECT_EQ(result, *row.message ? 0 : 1) << row.name;
        EXPECT_EQ(err, row.message) << row.name;
    }
}

// Argument counts are compared as bytes: the constructor and method forms.
TEST(StateCacheFingerprint, ArgumentCountsOfClassConstructorsAndFunctionsCount) {
    // Plain function pointers suffice because the lambdas capture nothing. They fill a record
    // before it is registered.
    struct Case {
        const char *name;
        void (*saved)(ExternClass<Probe2> *);
        void (*restored)(ExternClass<Probe2> *);
        const char *message;
    };
    // Both sides use the class name "Probe2", so the difference lies inside the record. The name
    // "fff" is bound to one and then to two, which keeps the function count and name length equal
    // and leaves 1 against 2 arguments.
    const Case cases[] = {
        {"constructor arguments", [](ExternClass<Probe2> *r) { r->addConstructor<>(); },
         [](ExternClass<Probe2> *r) { r->addConstructor<int>(); },
         "Interpreter::restore_state(): different number of class constructor arguments\n"},
        {"function count", [](ExternClass<Probe2> *r) { r->addFunction("one", &Probe2::one); },
         [](ExternClass<Probe2> *r) {
             // The first function matches the saved one, so the counts 1 and 2 are what differs.
             r->addFunction("one", &Probe2::one);
             r->addFunction("two", &Probe2::two);
         },
         "Interpreter::restore_state(): different number of class functions\n"},
        {"function arguments", [](ExternClass<Probe2> *r) { r->addFunction("fff", &Probe2::one); },
         [](ExternClass<Probe2> *r) { r->addFunction("fff", &Probe2::two); },
         "Interpreter::restore_state(): different number of class function arguments\n"},
    };
    for (const Case &row : cases) {
        Interpreter writer, reader;
        auto *saved = new ExternClass<Probe2>();
        row.saved(saved);
        writer.addExternClass("Probe2", saved);
        auto *restored = new ExternClass<Probe2>();
        row.restored(restored);
        reader.addExternClass("Probe2", restored);
        Blob blob;
        ASSERT_EQ(writer.save_state(&blob), 1);
        blob.seekSet(0);
        int result = -1;
        const std::string err = ScriptTest::stderrOf([&] { result = reader.restore_state(&blob); });
        EXPECT_EQ(result, 0) << row.name;
        EXPECT_EQ(err, row.message) << row.name;
    }
}

}  // namespace
}  // namespace Orvanel
