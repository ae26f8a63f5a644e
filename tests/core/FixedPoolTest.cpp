#include "core/FixedPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>
#include <vector>

using namespace Orvanel;

namespace {

// Each test uses its own class, so each starts from an empty pool.
template <int Tag>
struct Pooled : FixedPool<Pooled<Tag>> {
    static inline int constructed = 0;
    static inline int destroyed = 0;
    double payload[10];  // 80 bytes: a block is 10240 bytes

    explicit Pooled(int value = 0) {
        constructed++;
        std::fill(std::begin(payload), std::end(payload), value);
    }
    ~Pooled() { destroyed++; }
    bool holds(int value) const {
        return std::all_of(std::begin(payload), std::end(payload), [&](double d) { return d == value; });
    }
};

template <class T>
void deleteAll(std::vector<T *> &objects) {
    for (T *object : objects) delete object;
    objects.clear();
}

TEST(FixedPoolTest, SecondBlockAndFullRelease) {
    using Object = Pooled<1>;
    using Pool = FixedPool<Object>;
    static_assert(sizeof(Object) == 80);
    std::vector<Object *> objects;
    for (int i = 0; i < 128; i++) objects.push_back(new Object(i));
    EXPECT_EQ(Pool::getNumBlocks(), 1);
    // The slots of one block are consecutive.
    for (int i = 1; i < 128; i++) EXPECT_EQ(objects[i], objects[0] + i);
    objects.push_back(new Object(128));
    EXPECT_EQ(Pool::getNumBlocks(), 2);
    EXPECT_EQ(Pool::getTableCapacity(), 2);
    EXPECT_EQ(Pool::getNumObjects(), 129);
    for (int i = 0; i < 129; i++) EXPECT_TRUE(objects[i]->holds(i));

    deleteAll(objects);
    EXPECT_EQ(Object::destroyed, 129);
    EXPECT_EQ(Pool::getNumObjects(), 0);
    EXPECT_EQ(Pool::getNumBlocks(), 0);
    EXPECT_EQ(Pool::getTableCapacity(), 0) << "the table is freed with the last object";

    Object *fresh = new Object(7);
    EXPECT_EQ(Pool::getNumBlocks(), 1);
    EXPECT_EQ(Pool::getTableCapacity(), 1);
    delete fresh;
}

TEST(FixedPoolTest, TableGrowsByHalfPlusOne) {
    using Object = Pooled<2>;
    using Pool = FixedPool<Object>;
    std::vector<Object *> objects;
    std::vector<int> capacities;
    for (int block = 0; block < 12; block++) {
        for (int i = 0; i < 128; i++) objects.push_back(new Object(block));
        if (capacities.empty() || capacities.back() != Pool::getTableCapacity())
            capacities.push_back(Pool::getTableCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 7, 11, 17}));
    EXPECT_EQ(Pool::getNumBlocks(), 12);
    for (size_t i = 0; i < objects.size(); i++) ASSERT_TRUE(objects[i]->holds(static_cast<int>(i / 128)));
    deleteAll(objects);
    EXPECT_EQ(Pool::getNumBlocks(), 0);
}

TEST(FixedPoolTest, FreedSlotIsReusedFirst) {
    using Object = Pooled<3>;
    std::vector<Object *> objects;
    for (int i = 0; i < 10; i++) objects.push_back(new Object(i));
    Object *freed = objects[4];
    delete freed;
    Object *next = new Object(40);
    EXPECT_EQ(next, freed);
    objects[4] = next;
    // Freed slots chain: the last one freed comes back first.
    delete objects[2];
    delete objects[7];
    Object *a = new Object(70);
    Object *b = new Object(20);
    EXPECT_EQ(a, objects[7]);
    EXPECT_EQ(b, objects[2]);
    objects[7] = a;
    objects[2] = b;
    deleteAll(objects);
    EXPECT_EQ(FixedPool<Object>::getNumBlocks(), 0);
}

// The release side caches the entry of the last block it served. Growing the
// block table moves every entry, so a later release must find its block in
// the new table: a slot pushed through the old copy would never be handed out
// again, and the pool would open a block it does not need.
TEST(FixedPoolTest, ReleaseAfterTableMoved) {
    using Object = Pooled<8>;
    using Pool = FixedPool<Object>;
    std::vector<Object *> objects;
    for (int i = 0; i < 128; i++) objects.push_back(new Object(i));
    delete objects[0];  // caches the entry of block 0
    objects[0] = new Object(0);
    ASSERT_EQ(Pool::getTableCapacity(), 1);
    objects.push_back(new Object(128));  // second block: the table moves
    ASSERT_EQ(Pool::getTableCapacity(), 2);
    Object *freed = objects[5];
    delete freed;
    objects[5] = nullptr;
    for (int i = 1; i < 128; i++) objects.push_back(new Object(128 + i));  // fills block 1
    ASSERT_EQ(Pool::getNumBlocks(), 2);
    Object *reused = new Object(5);
    EXPECT_EQ(reused, freed) << "the slot freed after the move comes back";
    EXPECT_EQ(Pool::getNumBlocks(), 2);
    objects[5] = reused;
    for (size_t i = 0; i < objects.size(); i++) EXPECT_TRUE(objects[i]->holds(static_cast<int>(i)));
    deleteAll(objects);
    EXPECT_EQ(Pool::getNumBlocks(), 0);
}

// Random creation and deletion across many blocks, so releases miss the
// cached entry and search the table; live objects must
// never share a slot or lose their contents.
TEST(FixedPoolTest, RandomChurnAcrossBlocks) {
    using Object = Pooled<4>;
    using Pool = FixedPool<Object>;
    std::mt19937 random(11);
    std::vector<Object *> live;
    int next = 0;
    int mostBlocks = 0;
    for (int step = 0; step < 20000; step++) {
        bool create = live.empty() || (step < 10000 ? random() % 3 != 0 : random() % 3 == 0);
        if (create) {
            live.push_back(new Object(next++ % 1000));
        } else {
            size_t index = random() % live.size();
            delete live[index];
            live[index] = live.back();
            live.pop_back();
        }
        mostBlocks = std::max(mostBlocks, Pool::getNumBlocks());
        ASSERT_EQ(Pool::getNumObjects(), static_cast<int>(live.size()));
    }
    EXPECT_GE(mostBlocks, 10);
    std::set<Object *> distinct(live.begin(), live.end());
    EXPECT_EQ(distinct.size(), live.size());
    for (Object *object : live) ASSERT_TRUE(object->holds(static_cast<int>(object->payload[0])));
    deleteAll(live);
    EXPECT_EQ(Pool::getNumBlocks(), 0);
    EXPECT_EQ(Object::constructed, Object::destroyed);
}

TEST(FixedPoolTest, ConcurrentThreads) {
    using Object = Pooled<5>;
    using Pool = FixedPool<Object>;
    const int threads = 4;
    std::vector<std::vector<Object *>> kept(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([t, &kept] {
            std::vector<Object *> mine;
            for (int round = 0; round < 2000; round++) {
                for (int i = 0; i < 5; i++) mine.push_back(new Object(t));
                for (int i = 0; i < 4; i++) {
                    delete mine.back();
                    mine.pop_back();
                }
            }
            kept[t] = mine;
        });
    }
    for (auto &worker : workers) worker.join();
    std::set<Object *> distinct;
    for (int t = 0; t < threads; t++) {
        ASSERT_EQ(kept[t].size(), 2000u);
        for (Object *object : kept[t]) {
            EXPECT_TRUE(object->holds(t));
            distinct.insert(object);
        }
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(threads * 2000));
    EXPECT_EQ(Pool::getNumObjects(), threads * 2000);
    for (auto &objects : kept) deleteAll(objects);
    EXPECT_EQ(Pool::getNumBlocks(), 0);
}

// A subclass of another size has no slot of its own size: it goes to the heap.
struct Larger : Pooled<6> {
    char extra[64];
};

TEST(FixedPoolTest, LargerSubclassBypassesPool) {
    using Pool = FixedPool<Pooled<6>>;
    Larger *larger = new Larger;
    EXPECT_EQ(Pool::getNumObjects(), 0);
    Pooled<6> *plain = new Pooled<6>;
    EXPECT_EQ(Pool::getNumObjects(), 1);
    delete larger;
    delete plain;
    EXPECT_EQ(Pool::getNumBlocks(), 0);
}

TEST(FixedPoolTest, ForeignPointerIsIgnored) {
    using Object = Pooled<7>;
    using Pool = FixedPool<Object>;
    Object *kept = new Object(1);
    alignas(Object) unsigned char elsewhere[sizeof(Object)];
    Pool::deallocate(elsewhere);
    Pool::deallocate(nullptr);
    EXPECT_EQ(Pool::getNumObjects(), 1);
    EXPECT_TRUE(kept->holds(1));
    delete kept;
    EXPECT_EQ(Pool::getNumBlocks(), 0);
}

}  // namespace
