// Base classes and lookups of the class record: inherited entries and their
// dispatch over several levels, the type tests over the bases, and the
// function and constructor lookups with their fallbacks and messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/script/binding/support/ToyRecords.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;
using ScriptTest::messageOf;
using ScriptTest::stderrOf;

namespace {

// The object pointers that the toy adapters were run on, in call order.
std::vector<const void *> &objectsSeen() {
    static std::vector<const void *> seen;
    return seen;
}

int baseKind(ToyBase *object) {
    objectsSeen().push_back(object);
    return object->kind();
}
int baseTag(const ToyBase *object, int add) {
    objectsSeen().push_back(object);
    return object->tag + add;
}
int baseRead(ToyBase *object, int a, int b) {
    objectsSeen().push_back(object);
    return a * 10 + b;
}
int toyValue(Toy *object) {
    objectsSeen().push_back(object);
    return object->value;
}
int leafRead(ToyLeaf *object, int a, int b, int c) {
    objectsSeen().push_back(object);
    return a * 100 + b * 10 + c;
}

// ToyBase (3 methods) <- Toy (2 own) <- ToyLeaf (2 own), each bound after
// its own methods, as the libraries do.
class ThreeLevels : public testing::Test {
protected:
    void SetUp() override {
        objectsSeen().clear();
        base.addFunction("kind", &baseKind);
        base.addFunction("tag", &baseTag, ",1");
        base.addFunction("read", &baseRead);
        toy.addFunction("value", &toyValue);
        toy.addFunction("kind", &Toy::kind);
        toy.addBaseClass(&base);
        leaf.addFunction("read", &leafRead);
        leaf.addFunction("kind", +[](ToyLeaf *) { return 30; });
        leaf.addBaseClass(&toy);
    }
    RecordProbe<ToyBase> base;
    RecordProbe<Toy> toy;
    RecordProbe<ToyLeaf> leaf;
    ToyLeaf object;
};

// Inherited entries follow the own ones in the base's order, with no
// adapter, the base's position and the base's function index.
TEST_F(ThreeLevels, InheritedEntriesPointAtTheirBase) {
    ASSERT_EQ(toy.get_num_functions(), 5);
    ASSERT_EQ(leaf.get_num_functions(), 7);
    const struct {
        const char *name;
        int numArgs, baseIndex, functionIndex;
        const char *defaults;
    } rows[] = {
        {"read", 3, -1, -1, ""}, {"kind", 0, -1, -1, ""}, {"value", 0, 0, 0, ""}, {"kind", 0, 0, 1, ""},
        {"kind", 0, 0, 2, ""},   {"tag", 1, 0, 3, ",1"},  {"read", 2, 0, 4, ""},
    };
    for (int i = 0; i < 7; i++) {
        const ExternClassFunctionInfo &entry = leaf.get_function_info(i);
        EXPECT_STREQ(entry.name.get(), rows[i].name) << i;
        EXPECT_EQ(entry.num_args, rows[i].numArgs) << i;
        EXPECT_EQ(entry.base_index, rows[i].baseIndex) << i;
        EXPECT_EQ(entry.function_index, rows[i].functionIndex) << i;
        EXPECT_EQ(entry.function == nullptr, rows[i].baseIndex != -1) << i;
        EXPECT_STREQ(leaf.get_function_defaults(i).get(), rows[i].defaults) << i;
        EXPECT_EQ(leaf.get_function_type(i), ExternTypeId::get<int>()) << i;
    }
    EXPECT_NE(leaf.get_function_info(5).defaults, toy.get_function_info(3).defaults) << "an own copy of the text";
    EXPECT_EQ(leaf.get_num_base_classes(), 1);
    EXPECT_EQ(leaf.get_base_class(0), &toy);
    EXPECT_EQ(toy.get_base_class(0), &base);
}

// A call on an inherited entry goes down level by level with the object
// pointer unchanged; the adapter at the end sees the leaf object.
TEST_F(ThreeLevels, InheritedCallsForwardTheSameObject) {
    const struct {
        const char *name;
        int numArgs;
        std::vector<Setter> arguments;
        std::string result;
    } rows[] = {
        {"value", 0, {}, "int: 0"},
        {"tag", 1, {intArgument(5)}, "int: 12"},
        {"read", 2, {intArgument(4), intArgument(2)}, "int: 42"},
        {"read", 3, {intArgument(1), intArgument(2), intArgument(3)}, "int: 123"},
    };
    for (const auto &row : rows) {
        objectsSeen().clear();
        const int index = leaf.get_function(row.name, row.numArgs);
        EXPECT_EQ(callMethod(leaf, &object, index, row.arguments), row.result) << row.name;
        ASSERT_EQ(objectsSeen().size(), 1u) << row.name;
        EXPECT_EQ(objectsSeen()[0], static_cast<const void *>(&object)) << row.name;
    }
    // The own "kind" hides both inherited ones; the virtual member of Toy
    // reached through Toy's own entry runs the override of the leaf.
    EXPECT_EQ(callMethod(leaf, &object, leaf.get_function("kind", 0), {}), "int: 30");
    EXPECT_EQ(callMethod(leaf, &object, 3, {}), "int: 3");
}

// The copy is a snapshot: later registrations on a base do not reach the
// derived record, and an own method with an inherited name and count is a
// duplicate.
TEST_F(ThreeLevels, InheritedEntriesAreASnapshot) {
    base.addFunction("later", &baseKind);
    EXPECT_EQ(toy.get_num_functions(), 5);
    EXPECT_EQ(toy.has_function("later"), 0);
    EXPECT_EQ(stderrOf([&] { leaf.addFunction("value", +[](ToyLeaf *) { return 1; }); }),
              "ExternClass::add_function(): \"value\" function with 0 arguments is already defined\n");
    EXPECT_EQ(leaf.get_num_functions(), 7);
}

// Binding to itself or twice prints and changes nothing; a base without
// methods is still listed.
TEST_F(ThreeLevels, RefusedBindingsChangeNothing) {
    EXPECT_EQ(stderrOf([&] { leaf.addBaseClass(static_cast<ExternClassBase *>(&leaf)); }),
              "ExternClass::addBaseClass(): is the same class\n");
    char address[64];
    snprintf(address, sizeof(address), "%p", static_cast<void *>(static_cast<ExternClassBase *>(&toy)));
    EXPECT_EQ(stderrOf([&] { leaf.addBaseClass(&toy); }),
              std::string("ExternClass::addBaseClass(): ") + address + " base class is already defined\n");
    EXPECT_EQ(stderrOf([&] { leaf.addBaseClass(static_cast<ExternClassBase *>(nullptr)); }),
              "ExternClass::addBaseClass(): base class is NULL\n");
    EXPECT_EQ(leaf.get_num_functions(), 7);
    EXPECT_EQ(leaf.get_num_base_classes(), 1);

    RecordProbe<ToyBase> empty;
    leaf.addBaseClass(static_cast<ExternClassBase *>(&empty));
    EXPECT_EQ(leaf.get_num_base_classes(), 2);
    EXPECT_EQ(leaf.get_base_class(1), &empty);
    EXPECT_EQ(leaf.get_num_functions(), 7);
}

// A base that is not at the start of the class would get a wrong pointer.
TEST(ExternClassBases, TypedBindingRefusesABaseAwayFromTheStart) {
    RecordProbe<SecondPart> second;
    second.addFunction("second", &SecondPart::second);
    RecordProbe<TwoBases> twoBases;
    EXPECT_EQ(stderrOf([&] { twoBases.addBaseClass(&second); }),
              std::string("ExternClass::addBaseClass(): \"") + ExternTypeId::get_name<SecondPart *>() +
                  "\" base class is not at the start of \"" + ExternTypeId::get_name<TwoBases *>() + "\" class\n");
    EXPECT_EQ(twoBases.get_num_base_classes(), 0);
    RecordProbe<FirstPart> first;
    twoBases.addBaseClass(&first);
    EXPECT_EQ(twoBases.get_num_base_classes(), 1);
}

// 11 own entries and 73 inherited: size 84, capacity 104.
TEST(ExternClassBases, ElevenOwnAndSeventyThreeInherited) {
    RecordProbe<ToyBase> stream;
    for (int i = 0; i < 73; i++) stream.addFunction(numbered("s", i).c_str(), &baseKind);
    RecordProbe<Toy> file;
    for (int i = 0; i < 11; i++) file.addFunction(numbered("f", i).c_str(), &toyValue);
    EXPECT_EQ(file.functions.getCapacity(), 17);
    file.addBaseClass(&stream);
    EXPECT_EQ(file.get_num_functions(), 84);
    EXPECT_EQ(file.functions.getCapacity(), 104);
    const ExternClassFunctionInfo &entry = file.get_function_info(11);
    EXPECT_STREQ(entry.name.get(), "s0");
    EXPECT_EQ(entry.function, nullptr);
    EXPECT_EQ(entry.base_index, 0);
    EXPECT_EQ(entry.function_index, 0);
    EXPECT_EQ(file.get_function_info(83).function_index, 72);
}

// Own identities first, then the bases depth first in binding order.
TEST(ExternClassBases, TypeTestsSearchTheBasesDepthFirst) {
    RecordProbe<ToyBase> deep;
    RecordProbe<Toy> first;
    first.addBaseClass(&deep);
    RecordProbe<ToyBase> second;  // another record of the same class
    RecordProbe<ToyLeaf> leaf;
    leaf.addBaseClass(&first);
    leaf.addBaseClass(static_cast<ExternClassBase *>(&second));

    const ExternTypeId leafForms[] = {ExternTypeId::get<ToyLeaf *>(), ExternTypeId::get<const ToyLeaf *>(),
                                      ExternTypeId::get<ToyLeaf &>(), ExternTypeId::get<const ToyLeaf &>()};
    for (const ExternTypeId &form : leafForms) {
        EXPECT_EQ(leaf.find_class(form), &leaf) << form.name();
        EXPECT_TRUE(leaf.is_class(form)) << form.name();
    }
    EXPECT_EQ(leaf.find_class(ExternTypeId::get<const Toy &>()), &first);
    EXPECT_EQ(leaf.find_class(ExternTypeId::get<ToyBase *>()), &deep) << "depth first, before the second base";
    EXPECT_TRUE(leaf.is_class(ExternTypeId::get<const ToyBase *>()));
    EXPECT_EQ(leaf.find_class(ExternTypeId::get<ToyLeaf>()), nullptr) << "the value type is another identity";
    EXPECT_FALSE(leaf.is_class(ExternTypeId::get<TwoBases *>()));
    EXPECT_EQ(first.find_class(ExternTypeId::get<ToyLeaf *>()), nullptr) << "bases know nothing of derived classes";
}

// The fallback takes the first entry of the name with a text, whatever its
// count; names compare as bytes, case included.
TEST(ExternClassLookups, GetFunctionFallsBackToTheFirstWithDefaults) {
    RecordProbe<Toy> record;
    record.addFunction("open", &same);
    record.addFunction("open", +[](Toy *, int, int, int) { return 3; }, ",,0");
    record.addFunction("seek", +[](Toy *, int a) { return a; }, "0");
    record.addFunction("seek", +[](Toy *, int, int, int) { return 3; }, ",,0");
    record.addFunction("plain", &one);
    const struct {
        const char *name;
        int numArgs, index;
    } rows[] = {{"open", 1, 0}, {"open", 3, 1}, {"open", 2, 1}, {"open", 0, 1},
                {"seek", 3, 3}, {"seek", 2, 2}, {"plain", 0, 4}};
    for (const auto &row : rows) EXPECT_EQ(record.get_function(row.name, row.numArgs), row.index) << row.name;

    const std::string className = ExternTypeId::get_name<Toy *>();
    EXPECT_EQ(messageOf([&] { record.get_function("plain", 1); }),
              "ExternClass::get_function(): can't find \"plain\" function with 1 arguments in \"" + className +
                  "\" class\n");
    EXPECT_EQ(messageOf([&] { record.get_function("Open", 1); }),
              "ExternClass::get_function(): can't find \"Open\" function with 1 arguments in \"" + className +
                  "\" class\n");
    EXPECT_EQ(record.has_function("open"), 1);
    EXPECT_EQ(record.has_function("plain"), 1);
    EXPECT_EQ(record.has_function("Plain"), 0);
    EXPECT_EQ(RecordProbe<Toy>().has_function("open"), 0);
}

struct Built {
    Built() = default;
    Built(int a, int b) : sum(a + b) {}
    Built(int a, int b, int c) : sum(a + b + c) {}
    int sum = 0;
};

TEST(ExternClassLookups, GetConstructorFallsBackToTheFirstWithDefaults) {
    RecordProbe<Built> record;
    record.addConstructor();
    record.addConstructor<int, int>();
    EXPECT_EQ(record.get_constructor(0), 0);
    EXPECT_EQ(record.get_constructor(2), 1);
    EXPECT_EQ(messageOf([&] { record.get_constructor(1); }),
              "ExternClass::get_constructor(): can't find constructor with 1 arguments\n");
    record.addConstructor<int, int, int>(",,0");
    EXPECT_EQ(record.get_constructor(1), 2);
    EXPECT_EQ(record.get_constructor(2), 1);
    record.addConstructor(+[](int a) { return new Built(a, 1000); });
    EXPECT_EQ(record.get_constructor(1), 3) << "an exact count before the fallback";

    // The adapters make the object from the arguments, the first on top.
    CallStack stack;
    stack.pushArguments({intArgument(1), intArgument(20), intArgument(300)});
    std::unique_ptr<Built> built(record.constructors[2]->run(nullptr, *stack));
    EXPECT_EQ(built->sum, 321);
    EXPECT_EQ(stack->getTop(), 0) << "only the guard is left";
    stack->push().setInt(5);
    std::unique_ptr<Built> made(record.constructors[3]->run(nullptr, *stack));
    EXPECT_EQ(made->sum, 1005);
}

// A null object, or an index outside the table (a script may supply one),
// throws its message; nothing is read.
TEST_F(ThreeLevels, RunFunctionRefusesNullObjectsAndBadIndices) {
    const std::string className = ExternTypeId::get_name<ToyLeaf *>();
    CallStack stack;
    EXPECT_EQ(messageOf([&] { leaf.run_function(nullptr, 0, nullptr, *stack); }),
              "ExternClass::run_function(): object is NULL in \"" + className + "\" class\n");
    for (int index : {-1, 7, 12345, -32768}) {
        EXPECT_EQ(messageOf([&] { leaf.run_function(&object, index, nullptr, *stack); }),
                  numbered("ExternClass::run_function(): bad function ", index) + " in \"" + className +
                      "\" class\n");
    }
    EXPECT_EQ(stack->getTop(), -1);
}

}  // namespace
