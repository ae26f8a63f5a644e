// The class record as registration fills it: identities and hooks, the
// duplicate rules of constructors and methods, the function table's growth
// and relocation, the entry's assignment, and what the record deletes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/runtime/Interpreter.h"
#include "tests/script/binding/support/ToyRecords.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;
using ScriptTest::messageOf;
using ScriptTest::stderrOf;

namespace {

int pair(Toy *, int a, int b) { return a + b; }

void saveToy(Stream *, Toy *) {}
Toy *restoreToy(Stream *) { return nullptr; }

TEST(ExternClassRecord, IdentitiesAreTheFourFormsOfT) {
    RecordProbe<Toy> record;
    EXPECT_EQ(record.get_pointer_type(), ExternTypeId::get<Toy *>());
    EXPECT_EQ(record.get_reference_type(), ExternTypeId::get<Toy &>());
    EXPECT_EQ(record.get_const_pointer_type(), ExternTypeId::get<const Toy *>());
    EXPECT_EQ(record.get_const_reference_type(), ExternTypeId::get<const Toy &>());
    EXPECT_STREQ(record.get_pointer_type().name(), ExternTypeId::get_name<Toy *>());
    EXPECT_EQ(record.manage_all, 0);
    EXPECT_EQ(record.instance_counter, 0);
}

// A hook pair is kept only when both halves are given.
TEST(ExternClassRecord, HookPairsNeedBothHalves) {
    const struct {
        const char *name;
        RecordProbe<Toy>::SaveHook save;
        RecordProbe<Toy>::RestoreHook restore;
        bool kept;
    } rows[] = {
        {"both", &saveToy, &restoreToy, true},
        {"save only", &saveToy, nullptr, false},
        {"restore only", nullptr, &restoreToy, false},
        {"none", nullptr, nullptr, false},
    };
    for (const auto &row : rows) {
        RecordProbe<Toy> constructed(row.save, row.restore, nullptr, nullptr, 1);
        EXPECT_EQ(constructed.save_constructed_hook != nullptr, row.kept) << row.name;
        EXPECT_EQ(constructed.restore_constructed_hook != nullptr, row.kept) << row.name;
        EXPECT_EQ(constructed.save_object_hook, nullptr);
        EXPECT_EQ(constructed.manage_all, 1);
        RecordProbe<Toy> objects(nullptr, nullptr, row.save, row.restore);
        EXPECT_EQ(objects.save_object_hook != nullptr, row.kept) << row.name;
        EXPECT_EQ(objects.restore_object_hook != nullptr, row.kept) << row.name;
        EXPECT_EQ(objects.save_constructed_hook, nullptr);
    }
}

// A duplicate (same name, same count) prints its line, is deleted and
// leaves the first entry; another count is an overload; case counts; an
// empty text gives no text object, a non-empty one an own exact copy.
TEST(ExternClassRecord, AddFunctionKeepsTheFirstOfEachNameAndCount) {
    deletedAdapters() = 0;
    RecordProbe<Toy> record;
    record.add_function("open", countedMethod<Toy>(&same));
    record.add_function("open", countedMethod<Toy>(&pair, ",0"));
    EXPECT_EQ(stderrOf([&] { record.add_function("open", countedMethod<Toy>(&same, "2")); }),
              "ExternClass::add_function(): \"open\" function with 1 arguments is already defined\n");
    EXPECT_EQ(deletedAdapters(), 1);
    record.add_function("Open", countedMethod<Toy>(&same, ""));
    record.add_function(nullptr, countedMethod<Toy>(&one));
    record.add_function("ignored", nullptr);

    ASSERT_EQ(record.get_num_functions(), 4);
    const struct {
        const char *name;
        int numArgs;
        const char *defaults;  // null: no text object
    } rows[] = {{"open", 1, nullptr}, {"open", 2, ",0"}, {"Open", 1, nullptr}, {"", 0, nullptr}};
    for (int i = 0; i < 4; i++) {
        const ExternClassFunctionInfo &entry = record.get_function_info(i);
        EXPECT_STREQ(entry.name.get(), rows[i].name) << i;
        EXPECT_EQ(entry.num_args, rows[i].numArgs) << i;
        EXPECT_EQ(entry.base_index, -1) << i;
        EXPECT_EQ(entry.function_index, -1) << i;
        EXPECT_NE(entry.function, nullptr) << i;
        EXPECT_EQ(entry.type, ExternTypeId::get<int>()) << i;
        if (!rows[i].defaults) {
            EXPECT_EQ(entry.defaults, nullptr) << i;
            EXPECT_EQ(&record.get_function_defaults(i), &ExternDefaults::empty()) << i;
            continue;
        }
        ASSERT_NE(entry.defaults, nullptr) << i;
        EXPECT_STREQ(entry.defaults->get(), rows[i].defaults);
        EXPECT_EQ(entry.defaults->getCapacity(), 8);
        const String &adapterText = static_cast<ExternClassFunctionBase<Toy> *>(entry.function)->get_defaults();
        EXPECT_NE(adapterText.get(), entry.defaults->get()) << "the entry has its own copy";
    }
    // The first "open" still runs the first function.
    Toy toy;
    EXPECT_EQ(callMethod(record, &toy, 0, {intArgument(9)}), "int: 9");
}

struct Sized {
    explicit Sized(int size = 0) : size(size) {}
    int size;
};

TEST(ExternClassRecord, AddConstructorKeepsTheFirstOfEachCount) {
    deletedAdapters() = 0;
    RecordProbe<Sized> record;
    record.addConstructor();
    record.add_constructor(new Counted<ExternClassConstructor<Sized, MakeTypeList<int>>>("5"));
    EXPECT_EQ(stderrOf([&] { record.add_constructor(new Counted<ExternClassConstructor<Sized, TypeListEnd>>(",x")); }),
              "ExternClass::add_constructor(): constructor with 0 arguments is already defined\n");
    EXPECT_EQ(deletedAdapters(), 1);
    record.add_constructor(nullptr);
    ASSERT_EQ(record.get_num_constructors(), 2);
    EXPECT_EQ(record.get_constructor_num_args(0), 0);
    EXPECT_EQ(record.get_constructor_defaults(0).size(), 0);
    EXPECT_EQ(record.get_constructor_num_args(1), 1);
    EXPECT_STREQ(record.get_constructor_defaults(1).get(), "5");
}

std::string methodName(int i) { return numbered("m", i); }

// The table grows to (n + 1) + (n + 1) / 2 + 1 entries when it is full.
TEST(ExternClassRecord, FunctionTableGrowsThroughItsCapacities) {
    RecordProbe<Toy> record;
    EXPECT_EQ(record.functions.getCapacity(), 0);
    std::vector<int> capacities;
    for (int i = 0; i < 150; i++) {
        const std::string name = methodName(i);
        record.addFunction(name.c_str(), &one);
        if (capacities.empty() || capacities.back() != record.functions.getCapacity())
            capacities.push_back(record.functions.getCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{2, 5, 10, 17, 28, 44, 68, 104, 158}));
}

// Every field survives relocation: positions, names (heap buffers handed
// over), result types, texts (fresh copies), adapters, counts and indices.
TEST(ExternClassRecord, EntriesSurviveRelocation) {
    RecordProbe<Toy> record;
    record.addFunction("a", &one);
    record.addFunction("a rather long name", &pair, ",,with a long default text");
    const char *nameBuffer = record.functions[1].name.get();
    const String *text = record.functions[1].defaults;
    void *firstAdapter = record.functions[0].function;
    void *secondAdapter = record.functions[1].function;
    for (int i = 2; i < 30; i++) record.addFunction(methodName(i).c_str(), &same, i % 2 ? "1" : nullptr);
    ASSERT_GE(record.functions.getCapacity(), 30);

    const ExternClassFunctionInfo &first = record.functions[0];
    const ExternClassFunctionInfo &second = record.functions[1];
    EXPECT_STREQ(first.name.get(), "a");
    EXPECT_EQ(first.function, firstAdapter);
    EXPECT_EQ(first.defaults, nullptr);
    EXPECT_STREQ(second.name.get(), "a rather long name");
    EXPECT_EQ(second.name.get(), nameBuffer) << "the heap name buffer changes owner";
    EXPECT_EQ(second.function, secondAdapter);
    EXPECT_EQ(second.type, ExternTypeId::get<int>());
    EXPECT_EQ(second.num_args, 2);
    EXPECT_EQ(second.base_index, -1);
    EXPECT_EQ(second.function_index, -1);
    ASSERT_NE(second.defaults, nullptr);
    EXPECT_NE(second.defaults, text) << "a fresh text object";
    EXPECT_STREQ(second.defaults->get(), ",,with a long default text");
    EXPECT_EQ(second.defaults->getCapacity(), 27) << "sized exactly";
    for (int i = 2; i < 30; i++) {
        EXPECT_STREQ(record.functions[i].name.get(), methodName(i).c_str());
        EXPECT_EQ(record.functions[i].defaults != nullptr, i % 2 == 1) << i;
    }
}

// Assignment reuses or grows buffers by the String rule and makes the text
// equal to the source's; self-assignment changes nothing.
TEST(ExternClassRecord, EntryAssignment) {
    ExternClassFunctionInfo source;
    source.name = "eightchr";
    source.setDefaults("1,2");
    source.type = ExternTypeId::get<float>();
    int adapter = 0;
    source.function = &adapter;
    source.num_args = 3;
    source.base_index = 1;
    source.function_index = 12;

    ExternClassFunctionInfo target;
    target = source;
    EXPECT_STREQ(target.name.get(), "eightchr");
    EXPECT_EQ(target.name.getCapacity(), 14) << "8 + 8/2 + 2";
    ASSERT_NE(target.defaults, nullptr);
    EXPECT_NE(target.defaults, source.defaults);
    EXPECT_STREQ(target.defaults->get(), "1,2");
    EXPECT_EQ(target.function, &adapter);
    EXPECT_EQ(target.type, ExternTypeId::get<float>());
    EXPECT_EQ(target.num_args, 3);
    EXPECT_EQ(target.base_index, 1);
    EXPECT_EQ(target.function_index, 12);

    // Into an existing text object: reused.
    const String *kept = target.defaults;
    source.setDefaults("9");
    target = source;
    EXPECT_EQ(target.defaults, kept);
    EXPECT_STREQ(target.defaults->get(), "9");

    // A source without text deletes the target's.
    source.setDefaults(nullptr);
    target = source;
    EXPECT_EQ(target.defaults, nullptr);

    target = target;
    EXPECT_STREQ(target.name.get(), "eightchr");

    ExternClassFunctionInfo copy(target);
    EXPECT_STREQ(copy.name.get(), "eightchr");
    EXPECT_EQ(copy.defaults, nullptr);
}

// The record deletes each own adapter and each constructor adapter exactly
// once, never an inherited entry's and never its base.
TEST(ExternClassRecord, DestructionDeletesOwnAdaptersOnce) {
    deletedAdapters() = 0;
    auto *base = new RecordProbe<Toy>();
    base->add_function("one", countedMethod<Toy>(&one));
    base->add_function("same", countedMethod<Toy>(&same));
    {
        RecordProbe<ToyLeaf> derived;
        derived.add_function("own", countedMethod<ToyLeaf>(+[](ToyLeaf *) { return 0; }));
        derived.add_constructor(new Counted<ExternClassConstructor<ToyLeaf, TypeListEnd>>(nullptr));
        derived.addBaseClass(base);
        ASSERT_EQ(derived.get_num_functions(), 3);
    }
    EXPECT_EQ(deletedAdapters(), 2);
    EXPECT_EQ(base->get_num_functions(), 2);
    Toy toy;
    EXPECT_EQ(callMethod(*base, &toy, 1, {intArgument(4)}), "int: 4");
    delete base;
    EXPECT_EQ(deletedAdapters(), 4);
}

// The Interpreter takes a record over: it finds it by each of the four
// identities, clears it and deletes it, adapters and all, when it goes.
TEST(ExternClassRecord, InterpreterOwnsARegisteredRecord) {
    deletedAdapters() = 0;
    {
        Interpreter interpreter;
        auto *record = new RecordProbe<Toy>();
        record->add_function("one", countedMethod<Toy>(&one));
        record->add_constructor(new Counted<ExternClassConstructor<Toy, TypeListEnd>>(nullptr));
        interpreter.addExternClass("Toy", record);
        const int index = interpreter.findExternClass("Toy");
        ASSERT_GE(index, 0);
        for (const ExternTypeId &form : {ExternTypeId::get<Toy *>(), ExternTypeId::get<Toy &>(),
                                         ExternTypeId::get<const Toy *>(), ExternTypeId::get<const Toy &>()})
            EXPECT_EQ(interpreter.findExternClass(form), index) << form.name();
        EXPECT_EQ(interpreter.getExternClass(index), record);
        EXPECT_EQ(stderrOf([&] { interpreter.clear(); }), "");
        EXPECT_EQ(deletedAdapters(), 0);
    }
    EXPECT_EQ(deletedAdapters(), 2);
}

// Clearing a record that never held an object is fine at any time and
// changes nothing.
TEST(ExternClassRecord, ClearingAnEmptyRecordChangesNothing) {
    RecordProbe<Toy> record;
    record.clear();
    EXPECT_EQ(record.get_num_objects(), 0);
    EXPECT_EQ(record.instance_counter, 0);
    EXPECT_EQ(record.get_memory_usage(), 0);
}

}  // namespace
