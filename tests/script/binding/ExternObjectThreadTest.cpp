// Two threads retaining and releasing handles of one record at once, as the
// main thread and a worker do: the counts stay exact and a managed object
// shared by both dies once, after the last release of either thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/script/binding/support/ToyObjects.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;

namespace {

constexpr int ROUNDS = 20000;

TEST(ExternObjectThreads, ConcurrentReferencesKeepExactCounts) {
    ObjectProbe<Box> record(nullptr, nullptr, nullptr, nullptr, 1);
    record.addConstructor<>();
    toysDestroyed() = 0;
    CallStack stack;
    const int shared = record.construct(0, nullptr, *stack);
    const int kept = record.construct(0, nullptr, *stack);
    record.retain_object(shared, 0, nullptr);
    record.retain_object(kept, 1, nullptr);

    std::atomic<int> ready{0};
    // Each thread takes references of both handles, makes and drops managed
    // objects of its own (which reuse ids under the other's feet) and gives
    // its references back.
    auto work = [&] {
        ready++;
        while (ready.load() < 2) {
        }
        CallStack own;
        for (int i = 0; i < ROUNDS; i++) {
            record.retain_object(shared, 0, nullptr);
            record.retain_object(kept, 1, nullptr);
            const int id = record.construct(0, nullptr, *own);
            const int instance = record.get_instance(id);
            record.retain_object(id, instance, nullptr);
            record.release_object(shared, 0, nullptr);
            record.release_object(id, instance, nullptr);
            record.release_object(kept, 1, nullptr);
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();

    EXPECT_EQ(toysDestroyed().load(), 2 * ROUNDS) << "each own object died once";
    EXPECT_EQ(record.references(shared), 1);
    EXPECT_EQ(record.references(kept), 1);
    EXPECT_EQ(record.managed_objects.size(), 2);
    EXPECT_EQ(record.constructed_map.size(), 2);
    EXPECT_EQ(record.objects_map.size(), 2);
    EXPECT_EQ(record.objects_free.size() + 2, record.get_num_objects());
    EXPECT_EQ(record.constructed_free.size() + 2, record.constructed_objects.size());
    EXPECT_EQ(record.instance_counter, 2 + 2 * ROUNDS);

    record.release_object(shared, 0, nullptr);
    EXPECT_EQ(toysDestroyed().load(), 2 * ROUNDS + 1);
    record.release_object(kept, 1, nullptr);
    EXPECT_EQ(toysDestroyed().load(), 2 * ROUNDS + 2);
    EXPECT_EQ(record.managed_objects.size(), 0);
}

}  // namespace
