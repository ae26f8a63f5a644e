// The Reflection class: descriptions of native classes and of a loaded
// program, the getters' index checks, the stream form byte for byte in both
// byte orders, the state hooks and the reader's refusal of damaged counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Blob.h"
#include "script/binding/ExternClassRecord.h"
#include "script/compiler/NameSpace.h"
#include "script/library/Reflection.h"
#include "tests/script/library/support/LibraryFixture.h"
#include "tests/script/runtime/support/ScriptFiles.h"

namespace Orvanel::LibraryTest {
namespace {

// Checks the descriptions that Reflection builds of native classes and of a loaded script, and how
// they survive being saved and restored. Two small native classes, one derived from the other, are
// registered in the Interpreter; tests that need a script write one to a file and load it first. A
// record is then filled by name and flattened into one line of text, which makes a record, its
// restored copy and a literal easy to compare. Stream tests work on a Blob whose byte order is set
// before writing and whose position is put back to the start before reading.
struct ToyBase {
    int base(int value) { return value; }
};
struct Toy : ToyBase {
    int size() { return 1; }
};

std::vector<uint8_t> bytesOf(const Blob &blob) { return {blob.getData(), blob.getData() + blob.getSize()}; }

// The texts of a record as one line per table, for comparing two records.
std::string describeRecord(const Reflection &r) {
    // Function types and constants are left out on purpose of this text: they are not part of the
    // stream form, so a restored record can be compared with its source, and tests look at them
    // separately. Empty texts stay visible as empty brackets. A native argument has neither type
    // nor name and appears as " ,", so a method with one argument ends in "( ,)".
    std::string text = std::string(r.getName().get()) + "|" + r.getBaseName().get() + "|" + r.getAttribute().get();
    for (int i = 0; i < r.getNumNameSpaces(); i++)
        text += std::string(" ns:") + r.getNameSpaceName(i).get() + "[" + r.getNameSpaceAttribute(i).get() + "]";
    for (int i = 0; i < r.getNumVariables(); i++)
        text += std::string(" var:") + r.getVariableName(i).get() + "[" + r.getVariableAttribute(i).get() + "]";
    for (int i = 0; i < r.getNumArrays(); i++)
        text += std::string(" arr:") + r.getArrayName(i).get() + "[" + r.getArrayAttribute(i).get() + "]";
    for (int i = 0; i < r.getNumFunctions(); i++) {
        text += " fn:" + std::to_string(r.getFunctionID(i)) + ":" + r.getFunctionName(i).get() + "[" +
                r.getFunctionAttribute(i).get() + "](";
        for (int j = 0; j < r.getNumFunctionArgs(i); j++)
            text += std::string(r.getFunctionArgType(i, j).get()) + " " + r.getFunctionArgName(i, j).get() + ",";
        text += ")";
    }
    for (int i = 0; i < r.getNumClasses(); i++)
        text += std::string(" class:") + r.getClassName(i).get() + "[" + r.getClassAttribute(i).get() + "]";
    return text;
}

// Attributes stand on some declarations and are missing on Derived, rename and main, so both
// filled and empty ones are read back. Derived has a member of its own besides the inherited id,
// which makes the order of the two visible.
const char *const REFLECTED_PROGRAM = R"(
[ns] namespace tools {
    [fn] int scale(int value, float by) { return value; }
}
[var] int counter;
[arr] int items[0];
[cls] class Base {
    int id;
};
class Derived : Base {
    string label;
    void rename(string to) { label = to; }
};
enum { LIMIT = 4 };
int main() { return LIMIT + counter + items.size(); }
)";

// The same registrations in every Interpreter that shares a saved state.
void addToys(Interpreter &interpreter) {
    auto *bases = new ExternClass<ToyBase>();
    bases->addFunction("base", &ToyBase::base);
    auto *toys = new ExternClass<Toy>();
    toys->addFunction("size", &Toy::size);
    // This link makes the base's name and methods appear in the description of Toy.
    toys->addBaseClass(bases);
    interpreter.addExternClass("ToyBase", bases);
    interpreter.addExternClass("Toy", toys);
}

class ReflectionTest : public LibraryTest {
protected:
    // The base fixture has already built the Interpreter and entered its context, so the classes
    // are known before a test loads a script or reflects a name.
    ReflectionTest() { addToys(world); }
    void load() {
        const std::string path = files.write("program.ovs", REFLECTED_PROGRAM);
        std::string err;
        int loaded = 0;
        err = ScriptTest::stderrOf([&] { loaded = world.load(path.c_str()); });
        // A fatal assertion leaves just this helper and not the calling test. The captured error
        // output is added so that a script that fails to compile explains itself.
        ASSERT_EQ(loaded, 1) << err;
    }
    ScriptFilesTest::ScriptFiles files;
};

TEST_F(ReflectionTest, ANativeClassListsItsOwnAndInheritedMethodsAndNamesItsBase) {
    Reflection toy(S("Toy"));
    // Ids of native methods are positions in the list: base is 1 here, after the class's own size,
    // but 0 in the description of ToyBase.
    EXPECT_EQ(describeRecord(toy), "Toy|ToyBase| fn:0:size[]() fn:1:base[]( ,)");
    Reflection base(S("ToyBase"));
    EXPECT_EQ(describeRecord(base), "ToyBase|| fn:0:base[]( ,)");
}

// The stream form of the toy record, written out by hand: texts as a
// variable-length count with the NUL, counts as variable-length ints, the
// id as an int32 in the stream's byte order, the argument count as a byte.
TEST_F(ReflectionTest, TheStreamFormIsByteExactInBothOrdersAndReadsBack) {
    Reflection toy(S("Toy"));
    for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        SCOPED_TRACE(order);
        const std::vector<uint8_t> id0 = {0, 0, 0, 0};
        // The two ids are the sole parts that depend on the byte order; the other numbers are
        // single bytes here.
        const std::vector<uint8_t> id1 = order == Stream::STREAM_LSB ? std::vector<uint8_t>{1, 0, 0, 0}
                                                                     : std::vector<uint8_t>{0, 0, 0, 1};
        // Name, base name and an empty attribute come first; an empty text is the count 1 and a
        // NUL. Then follow zero namespaces, zero variables, zero arrays and two functions.
        std::vector<uint8_t> expected = {4, 'T', 'o', 'y', 0, 8, 'T', 'o', 'y', 'B', 'a', 's', 'e', 0, 1, 0,
                                         0, 0, 0, 2};
        expected.insert(expected.end(), id0.begin(), id0.end());
        // After the id come the method's name, its empty attribute and the number of arguments,
        // here 0.
        expected.insert(expected.end(), {5, 's', 'i', 'z', 'e', 0, 1, 0, 0});
        expected.insert(expected.end(), id1.begin(), id1.end());
        // The one argument adds two empty texts for its type and name. The last 0 is the number of
        // classes.
        expected.insert(expected.end(), {5, 'b', 'a', 's', 'e', 0, 1, 0, 1, 1, 0, 1, 0, 0});
        Blob blob;
        blob.setByteOrder(order);
        ASSERT_EQ(toy.saveState(&blob), 1);
        EXPECT_EQ(bytesOf(blob), expected);

        // Writing left the position at the end, and reading has to start at the first byte.
        blob.seekSet(0);
        Reflection copy;
        ASSERT_EQ(copy.restoreState(&blob), 1);
        EXPECT_EQ(describeRecord(copy), describeRecord(toy));
        // Saving the copy again proves that it holds all that the stream carries, including what
        // describeRecord might not show.
        Blob again;
        again.setByteOrder(order);
        ASSERT_EQ(copy.saveState(&again), 1);
        EXPECT_EQ(bytesOf(again), expected);
    }
}

TEST_F(ReflectionTest, AProgramIsDescribedWithAttributesIdsAndBaseMembersAfterOwnOnes) {
    load();
    Reflection global(S("::"));
    // The global scope has an empty name and base. The id of main is asked from the Interpreter,
    // because script function ids depend on what else was compiled.
    EXPECT_EQ(describeRecord(global),
              "|| ns:tools[ns] var:counter[var] arr:items[arr] fn:" + std::to_string(world.getFunctionID("main", 0)) +
                  ":main[]() class:Base[cls] class:Derived[]");
    // The built-in constants, then the script's own.
    const int last = global.getNumConstants() - 1;
    // With a last index above 0 the first and the last constant are two different entries, and
    // both lookups below are valid.
    ASSERT_GT(last, 0);
    EXPECT_STREQ(global.getConstantName(0).get(), "NULL");
    EXPECT_STREQ(global.getConstantName(last).get(), "LIMIT");
    EXPECT_EQ(describe(global.getConstantValue(last)), "4");

    Reflection tools(S("tools"));
    EXPECT_EQ(describeRecord(tools),
              "tools|| fn:" + std::to_string(world.getFunctionID("tools::scale", 2)) + ":scale[fn](int value,float by,)");
    EXPECT_STREQ(tools.getFunctionType(0).get(), "int");
    EXPECT_EQ(tools.getNumConstants(), 0);

    Reflection derived(S("Derived"));
    // Fatal, because getFunctionID(0) would throw on an empty list.
    ASSERT_EQ(derived.getNumFunctions(), 1);
    const int rename = derived.getFunctionID(0);
    EXPECT_EQ(describeRecord(derived),
              "Derived|Base| var:label[] var:id[] fn:" + std::to_string(rename) + ":rename[](string to,)");
    // A method's id names its entry in the class scope.
    EXPECT_EQ(world.nameSpaces[NameSpace::scopeOf(rename - 1)]->classID, world.getClassID("Derived"));
    EXPECT_EQ(derived.reflect(S("nothing::here")), 0);
    // A name that is not found also empties the record, so nothing of Derived remains to be
    // mistaken for the new answer.
    EXPECT_EQ(describeRecord(derived), "||");
}

// Save and restore through the compiled-state cache: names, attributes,
// ids and arguments come back; function types and constants do not.
TEST_F(ReflectionTest, TheStateHooksKeepTheDescriptionWithoutTypesAndConstants) {
    // The added line makes the script create a record of its own global scope, which is then saved
    // along with the other variables.
    const std::string path = files.write("saved.ovs", std::string(REFLECTED_PROGRAM) + "Reflection kept = new Reflection(\"::\");\n");
    ASSERT_EQ(world.load(path.c_str()), 1);
    const Reflection *kept = static_cast<const Reflection *>(world.getVariable("kept").getExternClassObject(&world));
    ASSERT_NE(kept, nullptr);
    // Shows that there were constants to lose; otherwise the zero expected after restoring would
    // prove nothing.
    ASSERT_GT(kept->getNumConstants(), 0);
    for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        Blob saved;
        saved.setByteOrder(order);
        ASSERT_EQ(world.save_state(&saved), 1);
        Interpreter copy;
        // The new Interpreter needs the same native classes as the saved one before the state is
        // read.
        addToys(copy);
        copy.enterContext();
        saved.seekSet(0);
        ASSERT_EQ(copy.restore_state(&saved), 1);
        // The variable is kept in a local so that the object it refers to stays valid while the
        // pointer below is used.
        const Variable restoredValue = copy.getVariable("kept");
        const Reflection *restored = static_cast<const Reflection *>(restoredValue.getExternClassObject(&copy));
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(describeRecord(*restored), describeRecord(*kept));
        EXPECT_EQ(restored->getNumConstants(), 0);
        for (int i = 0; i < restored->getNumFunctions(); i++) EXPECT_STREQ(restored->getFunctionType(i).get(), "");
        copy.leaveContext();
    }
}

TEST_F(ReflectionTest, BadIndicesAndArgumentsThrowTheGettersMessages) {
    Reflection toy(S("Toy"));
    // Toy has two methods, so 2 is the first bad function index. Method 1 has one argument, so
    // argument index 1 is refused as well. With function index 5 the message names the function
    // and not the argument, since the function is checked first.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { toy.getNameSpaceName(0); }, "Reflection::getNameSpaceName(): bad index 0\n"},
        {[&] { toy.getVariableAttribute(-1); }, "Reflection::getVariableAttribute(): bad index -1\n"},
        {[&] { toy.getFunctionID(2); }, "Reflection::getFunctionID(): bad index 2\n"},
        {[&] { toy.getFunctionArgName(1, 1); }, "Reflection::getFunctionArgName(): bad index 1\n"},
        {[&] { toy.getFunctionArgType(5, 0); }, "Reflection::getFunctionArgType(): bad index 5\n"},
        {[&] { toy.getConstantValue(0); }, "Reflection::getConstantValue(): bad index 0\n"},
        {[&] { toy.reflect(V3(1, 2, 3)); }, "Reflection::reflect(): unknown type of argument (vec3)\n"},
    };
    for (const auto &[call, message] : cases) EXPECT_EQ(ScriptTest::messageOf(call), message);
    // An unknown name is no exception: it is reported on the error output and answered with 0, in
    // contrast to an argument of the wrong type above.
    EXPECT_EQ(ScriptTest::stderrOf([&] { EXPECT_EQ(toy.reflect(S("Nothing")), 0); }),
              "Reflection::reflect(): can't reflect \"Nothing\" name\n");
}

// Counts that are negative or larger than the bytes left are refused before
// anything is allocated; a text that cannot be read throws the stream's text.
TEST_F(ReflectionTest, DamagedStreamsAreRefused) {
    // The leading pairs of 1 and 0 are the three empty texts that open a record, so the damage
    // sits in the first count after them. The third row passes three zero counts to reach the
    // function count. The last row announces nine bytes and supplies one.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {{1, 0, 1, 0, 1, 0, 0x41}, "restore 0"},                // namespace count -1
        {{1, 0, 1, 0, 1, 0, 0x3f}, "restore 0"},                // 63 namespaces in no bytes
        {{1, 0, 1, 0, 1, 0, 0, 0, 0, 0xbf, 0xff, 0xff, 0x7f}, "restore 0"},  // a huge function count
        {{9, 'a'}, "Stream::readString2(): can't read string\n"},
    };
    for (const auto &[bytes, outcome] : cases) {
        Blob blob;
        blob.write(bytes.data(), 1, bytes.size());
        blob.seekSet(0);
        Reflection record;
        // The text "restore 0" stands for a call that returns 0 without throwing, so quiet
        // refusals and stream errors fit in one table.
        EXPECT_EQ(ScriptTest::thrown([&] { EXPECT_EQ(record.restoreState(&blob), 0); }, "restore 0"), outcome);
        // The first attempt consumed bytes, so the second reader starts over.
        blob.seekSet(0);
        // ExternClassRestoreState turns a returned 0 into its own message, whereas a message
        // thrown by the stream passes through unchanged.
        const std::string message = outcome == "restore 0" ? "ExternClassRestoreState(): can't restore object state\n"
                                                            : outcome;
        EXPECT_EQ(ScriptTest::messageOf([&] { delete ExternClassRestoreState(&blob); }), message);
    }
}

}  // namespace
}  // namespace Orvanel::LibraryTest
