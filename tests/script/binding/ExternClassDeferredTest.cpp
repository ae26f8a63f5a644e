// Deferred registration of a class record: the constructors and methods
// come on the first read of a table, and the filled tables are the ones an
// eager registration builds, inherited entries included.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/script/binding/support/ToyRecords.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;

namespace {

std::atomic<int> &deferredRegistrations() {
    static std::atomic<int> count{0};
    return count;
}

int deferredBaseRead(ToyBase *, int a, int b) { return a * 10 + b; }
int deferredToyValue(Toy *object) { return object->value; }
int deferredLeafSum(ToyLeaf *, int a, int b, int c) { return a + b + c; }

// Constructors and methods of each level, as a library's registration
// function writes them; each run is counted.
void registerBase(ExternClass<ToyBase> *record) {
    deferredRegistrations()++;
    record->addFunction("kind", &ToyBase::kind);
    record->addFunction("read", &deferredBaseRead, ",1");
}
void registerToyConstructors(ExternClass<Toy> *record) {
    deferredRegistrations()++;
    record->addConstructor();
}
void registerToyRows(ExternClass<Toy> *record) {
    record->addFunction("value", &deferredToyValue);
    record->addFunction("kind", &Toy::kind);
}
void registerLeaf(ExternClass<ToyLeaf> *record) {
    deferredRegistrations()++;
    record->addFunction("sum", &deferredLeafSum);
}

// ToyBase <- Toy <- ToyLeaf, once registered eagerly and once deferred,
// with the bases linked at start in both.
struct Levels {
    explicit Levels(bool deferred) {
        if (deferred) {
            base.deferRegistration(&registerBase);
            toy.deferRegistration(&registerToyConstructors, &registerToyRows);
            leaf.deferRegistration(&registerLeaf);
        } else {
            registerBase(&base);
            registerToyConstructors(&toy);
            registerToyRows(&toy);
            registerLeaf(&leaf);
        }
        toy.addBaseClass(&base);
        leaf.addBaseClass(&toy);
    }
    RecordProbe<ToyBase> base;
    RecordProbe<Toy> toy;
    RecordProbe<ToyLeaf> leaf;
};

// Nothing runs at start; the first read of the leaf fills it and, through
// its base links, both bases, in an order that gives every table the rows of
// the eager registration.
TEST(ExternClassDeferred, FilledTablesMatchTheEagerOnes) {
    Levels eager(false);
    deferredRegistrations() = 0;
    Levels deferred(true);
    EXPECT_EQ(deferredRegistrations(), 0);
    EXPECT_EQ(deferred.leaf.functions.size(), 0);
    EXPECT_EQ(deferred.leaf.get_num_base_classes(), 1) << "bases are listed at once";
    EXPECT_TRUE(deferred.leaf.is_class(ExternTypeId::get<ToyBase *>()));

    ASSERT_EQ(deferred.leaf.get_num_functions(), eager.leaf.get_num_functions());
    EXPECT_EQ(deferredRegistrations(), 3);
    const std::pair<ExternClassBase *, ExternClassBase *> pairs[] = {
        {&eager.base, &deferred.base}, {&eager.toy, &deferred.toy}, {&eager.leaf, &deferred.leaf}};
    for (const auto &[expected, filled] : pairs) {
        ASSERT_EQ(filled->get_num_functions(), expected->get_num_functions());
        for (int i = 0; i < expected->get_num_functions(); i++) {
            const ExternClassFunctionInfo &want = expected->get_function_info(i);
            const ExternClassFunctionInfo &got = filled->get_function_info(i);
            EXPECT_STREQ(got.name.get(), want.name.get()) << i;
            EXPECT_EQ(got.num_args, want.num_args) << i;
            EXPECT_EQ(got.base_index, want.base_index) << i;
            EXPECT_EQ(got.function_index, want.function_index) << i;
            EXPECT_STREQ(filled->get_function_defaults(i).get(), expected->get_function_defaults(i).get()) << i;
        }
        EXPECT_EQ(filled->get_num_constructors(), expected->get_num_constructors());
    }
    EXPECT_EQ(deferredRegistrations(), 3) << "each record registers once";
}

// A call by index, as restored code makes without any lookup, and a `new`
// each fill a record nothing has read yet.
TEST(ExternClassDeferred, CallsAndConstructionFillFirst) {
    Levels levels(true);
    ToyLeaf object;
    object.value = 9;
    // Own "sum", then Toy's value, kind, ToyBase's kind, read.
    EXPECT_EQ(callMethod(levels.leaf, &object, 1, {}), "int: 9");
    EXPECT_EQ(callMethod(levels.leaf, &object, 4, {intArgument(4), intArgument(2)}), "int: 42");

    Levels fresh(true);
    CallStack stack;
    const int id = fresh.toy.construct(0, nullptr, *stack);
    EXPECT_NE(fresh.toy.get_object(id, fresh.toy.get_instance(id)), nullptr);
}

// Threads that read a record first at the same moment wait for one fill.
TEST(ExternClassDeferred, ConcurrentFirstReadsFillOnce) {
    for (int round = 0; round < 20; round++) {
        Levels levels(true);
        deferredRegistrations() = 0;
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        std::vector<int> found(4, -2);
        for (int t = 0; t < 4; t++) {
            threads.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                found[t] = levels.leaf.get_function("read", 2);
            });
        }
        go = true;
        for (std::thread &thread : threads) thread.join();
        EXPECT_EQ(deferredRegistrations(), 3);
        for (int index : found) EXPECT_EQ(index, 4);
    }
}

}  // namespace
