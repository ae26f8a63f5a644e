/*
 * Checks how native objects get ids in a shared table and how a weak holder learns of its object's
 * death. An id is the object's index in a table that only grows: getID() appends the object on the
 * first request, and destruction empties the entry without freeing the number. Node supplies a
 * counting holder or none, and runTogether lines threads up for the race tests. The table is
 * shared by the whole process, so tests take getNumObjects() first and compare against it instead
 * of expecting fixed ids.
 */
#include "core/BaseObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace Orvanel;

namespace {

// Atomic because losing holders may be deleted on the racing threads; the tests that read it reset
// it first.
std::atomic<int> holdersDeleted{0};

class CountedHolder : public OrvanelWeakHolder {
public:
    ~CountedHolder() override { holdersDeleted++; }
};

// A native object whose factory gives a holder, or none.
class Node : public OrvanelBaseObject {
public:
    explicit Node(bool withHolder = false) : withHolder(withHolder) {}
    OrvanelWeakHolder *createWeakHolder() override { return withHolder ? new CountedHolder() : nullptr; }
    bool withHolder;
};

// Dies during static destruction, after the test runner is gone: the table
// must still be there for it.
Node lateNode;

// Starts the threads and holds them in a spin loop until the last has arrived, so that the bodies
// overlap as much as possible. body runs on all of them at once; after the joins its results can
// be read without locking.
void runTogether(int threads, const std::function<void()> &body) {
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; i++) {
        pool.emplace_back([&] {
            ready++;
            while (ready.load() < threads) {
            }
            body();
        });
    }
    for (std::thread &t : pool) t.join();
}

}  // namespace

TEST(BaseObjectTest, IdsAreGivenOnRequestAndNeverReused) {
    int before = OrvanelBaseObject::getNumObjects();
    Node *first = new Node();
    Node second;
    EXPECT_FALSE(first->hasID());
    EXPECT_EQ(OrvanelBaseObject::getNumObjects(), before);

    // Ids follow the order of the requests, not of construction.
    EXPECT_EQ(first->getID(), before);
    EXPECT_EQ(second.getID(), before + 1);
    EXPECT_EQ(first->getID(), before);  // asked twice, appended once
    EXPECT_EQ(OrvanelBaseObject::getNumObjects(), before + 2);
    EXPECT_EQ(OrvanelBaseObject::getObject(before), first);
    EXPECT_EQ(OrvanelBaseObject::getObject(before + 1), &second);

    delete first;
    EXPECT_EQ(OrvanelBaseObject::getObject(before), nullptr);
    Node third;
    EXPECT_EQ(third.getID(), before + 2);
    EXPECT_EQ(OrvanelBaseObject::getObject(before + 1), &second);
    EXPECT_EQ(OrvanelBaseObject::getNumObjects(), before + 3);
}

TEST(BaseObjectTest, LookupsOutsideTheTableAnswerNull) {
    EXPECT_EQ(OrvanelBaseObject::getObject(-1), nullptr);
    EXPECT_EQ(OrvanelBaseObject::getObject(OrvanelBaseObject::getNumObjects()), nullptr);
}

TEST(BaseObjectTest, AnObjectWithoutAnIdLeavesTheTableAlone) {
    Node kept;
    int id = kept.getID();
    int count = OrvanelBaseObject::getNumObjects();
    { Node never; }
    EXPECT_EQ(OrvanelBaseObject::getNumObjects(), count);
    EXPECT_EQ(OrvanelBaseObject::getObject(id), &kept);
}

TEST(BaseObjectTest, ReleaseHookOfTheBaseAssignsTheId) {
    Node node;
    node.release();
    EXPECT_TRUE(node.hasID());
    EXPECT_EQ(OrvanelBaseObject::getObject(node.getID()), &node);
}

TEST(BaseObjectTest, ThreadsAskingAtOnceGetOneId) {
    const int threads = 8;
    for (int round = 0; round < 20; round++) {
        int before = OrvanelBaseObject::getNumObjects();
        Node node;
        std::atomic<int> ids[threads];
        std::atomic<int> slot{0};
        // slot++ is atomic, so each of the 8 threads stores into its own element.
        runTogether(threads, [&] { ids[slot++] = node.getID(); });
        for (int i = 0; i < threads; i++) EXPECT_EQ(ids[i].load(), before);
        EXPECT_EQ(OrvanelBaseObject::getNumObjects(), before + 1);
    }
}

TEST(BaseObjectTest, ManyObjectsFromManyThreadsGetDistinctIds) {
    const int count = 2000;
    std::vector<Node> nodes(count);
    int before = OrvanelBaseObject::getNumObjects();
    runTogether(4, [&] {
        // Four threads ask for the same 2000 nodes: 8000 requests must give 2000 ids.
        for (Node &node : nodes) node.getID();
    });
    EXPECT_EQ(OrvanelBaseObject::getNumObjects(), before + count);
    std::vector<bool> seen(count, false);
    for (Node &node : nodes) {
        // Which node gets which number depends on the race, so range and distinctness are checked,
        // not order. The assertions also guard the index into seen.
        int index = node.getID() - before;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, count);
        EXPECT_FALSE(seen[index]);
        seen[index] = true;
        EXPECT_EQ(OrvanelBaseObject::getObject(node.getID()), &node);
    }
}

TEST(BaseObjectTest, WeakHolderIsMadeOnceAndSeesTheObjectDie) {
    holdersDeleted = 0;
    Node *node = new Node(true);
    OrvanelWeakHolder *holder = node->getWeakHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(node->getWeakHolder(), holder);
    EXPECT_EQ(holder->object, node);
    EXPECT_EQ(holder->registered, 0);

    // A referenced holder outlives its object.
    holder->refCount = 1;
    // Asking for the id is what sets registered; making the holder left it at 0.
    int id = node->requestID();
    EXPECT_EQ(holder->registered, 1);
    EXPECT_EQ(OrvanelBaseObject::getObject(id), node);
    delete node;
    EXPECT_EQ(holder->object, nullptr);
    EXPECT_EQ(holder->registered, 1);
    EXPECT_EQ(holdersDeleted.load(), 0);
    EXPECT_EQ(OrvanelBaseObject::getObject(id), nullptr);
    // With the object gone, the surviving holder is the test's to delete.
    delete holder;

    // An unreferenced one goes with it.
    holdersDeleted = 0;
    Node *other = new Node(true);
    other->getID();
    EXPECT_EQ(other->getWeakHolder()->registered, 1);
    delete other;
    EXPECT_EQ(holdersDeleted.load(), 1);
}

TEST(BaseObjectTest, WithoutAHolderTheIdIsGivenDirectly) {
    Node node;
    EXPECT_EQ(node.getWeakHolder(), nullptr);
    int id = node.requestID();
    EXPECT_NE(id, -1);
    EXPECT_EQ(node.getID(), id);
}

TEST(BaseObjectTest, ConcurrentHolderRequestsInstallOne) {
    for (int round = 0; round < 20; round++) {
        holdersDeleted = 0;
        Node node(true);
        const int threads = 6;
        std::atomic<OrvanelWeakHolder *> seen[threads];
        std::atomic<int> slot{0};
        runTogether(threads, [&] { seen[slot++] = node.getWeakHolder(); });
        for (int i = 1; i < threads; i++) EXPECT_EQ(seen[i].load(), seen[0].load());
        // Every losing holder was deleted at once.
        int losers = holdersDeleted.load();
        // The count was read before node dies, since its own holder is counted then as well. At
        // most 5 of the 6 holders may be lost.
        EXPECT_LT(losers, threads);
        EXPECT_EQ(node.getWeakHolder(), seen[0].load());
    }
}

TEST(BaseObjectTest, AStaticObjectMayHoldAnId) {
    // Gives lateNode an id, so that its destruction at exit has an entry to clear.
    EXPECT_GE(lateNode.getID(), 0);
    EXPECT_EQ(OrvanelBaseObject::getObject(lateNode.getID()), &lateNode);
}
