// The object table and the constructed table of a class record: ids and
// instance numbers, reuse of freed ids and indices, lookups of stale and
// foreign handles, reference counts, growth and the memory count.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/script/binding/support/ToyObjects.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;
using ScriptTest::messageOf;

namespace {

const std::string COUNTER = "\"Orvanel::BindingTest::Counter*\" class\n";

// The tests own their objects: they leave the constructed table before the
// record, which would delete them, goes.
template <class T>
void disownAll(ObjectProbe<T> &record) {
    for (int i = 0; i < record.constructed_objects.size(); i++)
        if (record.constructed_objects[i]) record.remove_constructed_object(i);
}

// Ids count up from 0 with instances 0, 1, ...; freed ids come back last
// freed first, each with a new instance, and old handles then read as null.
TEST(ExternObjectTable, FreedIdsComeBackLastFreedFirstWithNewInstances) {
    ObjectProbe<Counter> record;
    Counter objects[8];
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(record.add_object(&objects[i]), i);
        EXPECT_EQ(record.get_instance(i), i);
    }
    record.remove_object(3);
    record.remove_object(5);
    EXPECT_EQ(record.get_object(3, 3), nullptr);
    EXPECT_EQ(record.add_object(&objects[6]), 5);
    EXPECT_EQ(record.add_object(&objects[7]), 3);
    EXPECT_EQ(record.get_instance(5), 6);
    EXPECT_EQ(record.get_instance(3), 7);
    EXPECT_EQ(record.get_object(5, 5), nullptr) << "a stale handle names no object";
    EXPECT_EQ(record.get_object(5, 6), &objects[6]);
    EXPECT_EQ(record.get_object(3, 7), &objects[7]);
    EXPECT_EQ(record.find_object(&objects[5]), -1);
    EXPECT_EQ(record.get_object_id(&objects[7]), 3);
    EXPECT_EQ(record.get_num_objects(), 6);
}

// -1 is the null handle; any other id outside the table fails with the
// operation's own message, and the lock is free again afterwards.
TEST(ExternObjectTable, LookupsOutsideTheTableFailByOperation) {
    ObjectProbe<Counter> record;
    Counter object;
    record.add_object(&object);
    EXPECT_EQ(record.get_object(-1, 0), nullptr);
    EXPECT_EQ(record.get_instance(-1), 0);
    EXPECT_EQ(record.get_class_interface(-1), nullptr);
    EXPECT_EQ(record.get_class_interface(-1, 0), nullptr);
    const struct {
        const char *operation;
        int id;
        std::function<void(int)> call;
    } rows[] = {
        {"get_object", 1, [&](int id) { record.get_object(id, 0); }},
        {"get_object", -2, [&](int id) { record.get_object(id, 0); }},
        {"get_instance", 1, [&](int id) { record.get_instance(id); }},
        {"get_instance", 1000000, [&](int id) { record.get_instance(id); }},
        {"get_class_interface", 1, [&](int id) { record.get_class_interface(id); }},
        {"get_class_interface", -5, [&](int id) { record.get_class_interface(id, 0); }},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(messageOf([&] { row.call(row.id); }),
                  "ExternClass::" + std::string(row.operation) + "(): bad object " + std::to_string(row.id) + " in " +
                      COUNTER);
        EXPECT_EQ(record.get_object(0, 0), &object) << "the lock is given back after " << row.operation;
    }
}

// add_object does not look for the pointer: a second add makes a second
// id that the map then names. A null pointer makes an entry that retain and
// release leave alone.
TEST(ExternObjectTable, NullAndRepeatedPointersGetEntriesOfTheirOwn) {
    ObjectProbe<Counter> record;
    Counter object;
    EXPECT_EQ(record.add_object(nullptr), 0);
    EXPECT_EQ(record.find_object(nullptr), 0);
    record.retain_object(0, 0, nullptr);
    record.release_object(0, 0, nullptr);
    EXPECT_EQ(record.references(0), 0);
    EXPECT_EQ(record.get_object(0, 0), nullptr);

    EXPECT_EQ(record.add_object(&object), 1);
    EXPECT_EQ(record.add_object(&object), 2);
    EXPECT_EQ(record.find_object(&object), 2);
    // Freeing the older id keeps the map naming the newer one.
    record.remove_object(1);
    EXPECT_EQ(record.find_object(&object), 2);
    EXPECT_EQ(record.get_object(2, 2), &object);
    // The null entry is live and can be freed once.
    record.remove_object(0);
    record.remove_object(0);
    EXPECT_EQ(record.find_object(nullptr), -1);
    EXPECT_EQ(record.objects_free.size(), 2);
}

// A freed entry keeps its count and instance; freeing it again, or an id
// outside the table, pushes nothing, so no id is handed out twice.
TEST(ExternObjectTable, RemovingKeepsCountAndInstanceAndIgnoresFreeIds) {
    ObjectProbe<Counter> record;
    Counter a, b;
    record.add_object(&a);
    record.add_object(&b);
    record.retain_object(1, 1, nullptr);
    record.retain_object(1, 1, nullptr);
    record.remove_object(1);
    for (int id : {1, -1, 2, 99}) record.remove_object(id);
    EXPECT_EQ(record.references(1), 2);
    EXPECT_EQ(record.objects[1].instance, 1);
    EXPECT_EQ(record.objects[1].object, nullptr);
    ASSERT_EQ(record.objects_free.size(), 1);
    EXPECT_EQ(record.add_object(&b), 1);
    EXPECT_EQ(record.add_object(&a), 2) << "the free list held the id once";
    EXPECT_EQ(record.references(1), 0) << "a reused entry starts without references";
}

// The object table grows by the vector rule, and live entries keep their ids.
TEST(ExternObjectTable, GrowsThroughTheVectorCapacities) {
    ObjectProbe<Counter> record;
    std::vector<Counter> objects(30);
    std::vector<int> capacities;
    for (int i = 0; i < 30; i++) {
        record.add_object(&objects[i]);
        const int capacity = record.objects.getCapacity();
        if (capacities.empty() || capacities.back() != capacity) capacities.push_back(capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int>{2, 5, 10, 17, 28, 44}));
    for (int i = 0; i < 30; i++) EXPECT_EQ(record.get_object(i, i), &objects[i]);
}

// Retain and release count only live, matching handles; a release at 0 goes
// to -1 and destroys nothing; a stale handle never touches the new entry.
TEST(ExternObjectTable, ReferencesCountOnlyMatchingHandles) {
    ObjectProbe<Counter> record;
    Counter a, b;
    record.add_object(&a);
    record.retain_object(0, 0, nullptr);
    record.retain_object(0, 0, nullptr);
    record.release_object(0, 0, nullptr);
    EXPECT_EQ(record.references(0), 1);
    for (int id : {-1, 1, 1000}) {
        record.retain_object(id, 0, nullptr);
        record.release_object(id, 0, nullptr);
    }
    record.release_object(0, 0, nullptr);
    record.release_object(0, 0, nullptr);
    EXPECT_EQ(record.references(0), -1);
    EXPECT_EQ(record.get_object(0, 0), &a) << "an unmanaged object outlives its count";

    record.remove_object(0);
    record.retain_object(0, 0, nullptr);
    EXPECT_EQ(record.references(0), -1) << "a freed id counts nothing";
    record.add_object(&b);
    record.retain_object(0, 1, nullptr);
    for (int i = 0; i < 3; i++) {
        record.retain_object(0, 0, nullptr);
        record.release_object(0, 0, nullptr);
    }
    EXPECT_EQ(record.references(0), 1);
}

// Constructed indices are reused last freed first; lookups of a freed slot
// answer null, an index outside the table fails with the operation's
// message, and the next locked operation still runs.
TEST(ExternConstructedTable, IndicesComeBackLastFreedFirst) {
    ObjectProbe<Counter> record;
    Counter objects[5];
    for (int i = 0; i < 3; i++) EXPECT_EQ(record.add_constructed_object(&objects[i]), i);
    record.remove_constructed_object(0);
    record.remove_constructed_object(2);
    record.remove_constructed_object(2);
    EXPECT_EQ(record.get_constructed_object(0), nullptr);
    EXPECT_EQ(record.find_constructed_object(&objects[2]), -1);
    EXPECT_EQ(record.add_constructed_object(&objects[3]), 2);
    EXPECT_EQ(record.add_constructed_object(&objects[4]), 0);
    EXPECT_EQ(record.add_constructed_object(&objects[0]), 3) << "index 2 went on the free list once";
    EXPECT_EQ(record.find_constructed_object(&objects[4]), 0);
    EXPECT_EQ(record.get_constructed_object(2), &objects[3]);

    const struct {
        const char *operation;
        int index;
        std::function<void(int)> call;
    } rows[] = {
        {"remove_constructed_object", -1, [&](int i) { record.remove_constructed_object(i); }},
        {"manage_constructed_object", 4, [&](int i) { record.manage_constructed_object(i); }},
        {"get_constructed_object", 4, [&](int i) { record.get_constructed_object(i); }},
        {"get_constructed_object", -7, [&](int i) { record.get_constructed_object(i); }},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(messageOf([&] { row.call(row.index); }),
                  "ExternClass::" + std::string(row.operation) + "(): bad object " + std::to_string(row.index) +
                      " in " + COUNTER);
        EXPECT_EQ(record.find_constructed_object(&objects[3]), 2) << "no deadlock after " << row.operation;
    }
    EXPECT_EQ(record.constructed_objects.size(), 4);
    EXPECT_EQ(record.constructed_free.size(), 0);
    disownAll(record);
}

// Only owned objects are managed: a freed slot adds nothing, a second
// manage keeps one entry, and leaving the table ends management.
TEST(ExternConstructedTable, ManagedSetHoldsOwnedObjectsOnly) {
    ObjectProbe<Counter> record;
    Counter a, b;
    record.add_constructed_object(&a);
    record.add_constructed_object(&b);
    EXPECT_EQ(record.managed_objects.size(), 0);
    record.manage_constructed_object(1);
    record.manage_constructed_object(1);
    EXPECT_EQ(record.managed_objects.size(), 1);
    EXPECT_TRUE(record.managed(&b));
    record.remove_constructed_object(0);
    record.manage_constructed_object(0);
    EXPECT_EQ(record.managed_objects.size(), 1) << "a freed slot adds nothing, not even null";
    record.remove_constructed_object(1);
    EXPECT_EQ(record.managed_objects.size(), 0);

    ObjectProbe<Box> managing(nullptr, nullptr, nullptr, nullptr, 1);
    Box box;
    managing.add_constructed_object(&box);
    EXPECT_TRUE(managing.managed(&box)) << "the manage-all flag manages every added object";
    disownAll(managing);
}

// The memory count: 4 bytes per free-id slot, 24 per object entry, 8 per
// constructed slot, 4 per free index, and T's size per owned object.
TEST(ExternObjectTable, MemoryUsageCountsTableCapacities) {
    ObjectProbe<Counter> record;
    EXPECT_EQ(record.get_memory_usage(), 0);
    Counter objects[3];
    for (Counter &object : objects) {
        record.add_object(&object);
        record.add_constructed_object(&object);
    }
    record.remove_object(0);
    record.remove_constructed_object(1);
    ASSERT_EQ(sizeof(ExternObjectEntry), 24u);
    const int64_t expected = 4 * record.objects_free.getCapacity() + 24 * record.objects.getCapacity() +
                             8 * record.constructed_objects.getCapacity() +
                             4 * record.constructed_free.getCapacity() + int64_t(sizeof(Counter)) * 2;
    EXPECT_EQ(record.get_memory_usage(), expected);
    EXPECT_EQ(expected, 4 * 2 + 24 * 5 + 8 * 5 + 4 * 2 + 4 * 2);
    disownAll(record);
}

}  // namespace
