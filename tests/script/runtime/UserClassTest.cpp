// Script class records: the object table with generations and free-index
// reuse, references over the base chain, pending releases, freeing, bases
// with their overrides, and what finish reads from the class scope.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "script/runtime/PartStorage.h"
#include "tests/script/runtime/support/ScriptScopes.h"

namespace Orvanel::RuntimeTest {
namespace {

using Handle = std::pair<int, int>;

std::vector<int> listOf(const Vector<int> &ids) { return std::vector<int>(ids.begin(), ids.end()); }

class UserClassTest : public ScriptScopes {
protected:
    // Some tests give a class a destructor address without code, to keep its
    // released objects queued: the teardown must not run it.
    void TearDown() override {
        for (UserClass *record : interpreter.userClasses)
            if (record) record->operators[UserClass::DESTRUCTOR] = -1;
    }
};

TEST_F(UserClassTest, FreedIndicesAreReusedLastFreedFirstWithALargerGeneration) {
    int a = declareClass("A");
    UserClass *cls = record(a);
    for (int i = 0; i < 4; i++) EXPECT_EQ(cls->createObject(), Handle(i, i));
    cls->destructor(1, 1);
    cls->destructor(3, 3);
    const Handle next[] = {{3, 4}, {1, 5}, {4, 6}};
    for (const Handle &expected : next) EXPECT_EQ(cls->createObject(), expected);

    // The old handles no longer reach the new objects, and counting through
    // them changes nothing.
    EXPECT_EQ(cls->getObjectPointer(a, 1, 1), nullptr);
    EXPECT_NE(cls->getObjectPointer(a, 1, 5), nullptr);
    {
        Variable old;
        old.setUserClass(a, 3, 3);
        EXPECT_EQ(cls->getObjectPointer(a, 3, 4)->references, 0);
    }
    EXPECT_EQ(cls->getObjectPointer(a, 3, 4)->references, 0);
    EXPECT_TRUE(cls->getPendingReleases().size() == 0);
    EXPECT_EQ(cls->getNumObjects(), 5);
}

TEST_F(UserClassTest, ReferencesCountOnEveryPartOfTheChainAndZeroQueuesEachPart) {
    int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b);
    // A destructor at the root: the object must wait for the pending pass.
    record(a)->operators[UserClass::DESTRUCTOR] = 100;
    auto [index, generation] = record(c)->createObject();
    {
        Variable first, second;
        first.setUserClass(c, index, generation);
        second.set(first);
        for (int part : {c, b, a})
            EXPECT_EQ(UserClass::countOf(record(c)->getObjectPointer(part, index, generation)), 2);
        EXPECT_TRUE(record(c)->getPendingReleases().size() == 0);
    }
    for (int part : {c, b, a}) {
        EXPECT_EQ(UserClass::countOf(record(c)->getObjectPointer(part, index, generation)), 0);
        EXPECT_EQ(listOf(record(part)->getPendingReleases()), std::vector<int>{0});
    }
    // Nothing was destroyed: the release only queued the parts.
    EXPECT_EQ(record(a)->getNumObjects(), 1);

    EXPECT_EQ(thrown([&] { record(c)->releaseObject(index, generation); }),
              "UserClass::releaseObject(): reference counter is negative\n");
    // Indices outside the table and stale generations are not counted.
    EXPECT_EQ(thrown([&] {
                  record(c)->retainObject(7, 0);
                  record(c)->releaseObject(-5, 0);
                  record(c)->releaseObject(index, generation + 1);
              }),
              "(no error)");
}

// A handle of a base part counts only that part and the ones above it, so
// the parts of one object can count differently: a release through the
// whole object that meets a part without references changes no part.
TEST_F(UserClassTest, AReleaseMeetingAPartWithoutReferencesLeavesEveryPartAsItWas) {
    int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b);
    record(a)->operators[UserClass::DESTRUCTOR] = 100;
    auto [index, generation] = record(c)->createObject();
    UserClass::Object *top = record(c)->getObjectPointer(c, index, generation);
    ASSERT_GE(top->groupOffset, 0) << "the parts share one block";
    record(c)->retainObject(index, generation);
    record(b)->releaseObject(top->baseIndex, top->baseGeneration);
    auto counts = [&] {
        std::vector<int> result;
        for (int part : {c, b, a})
            result.push_back(UserClass::countOf(record(c)->getObjectPointer(part, index, generation)));
        return result;
    };
    ASSERT_EQ(counts(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(thrown([&] { record(c)->releaseObject(index, generation); }),
              "UserClass::releaseObject(): reference counter is negative\n");
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 0}));
}

TEST_F(UserClassTest, FreeingRemovesTheDeepestBasePartFirstWithItsOwnedArrays) {
    int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b);
    for (int id : {a, b, c}) {
        body(id)->addArray(Variable::INT, -1, "items");
        record(id)->finish();
    }
    ASSERT_EQ(interpreter.userArrays.size(), 3);  // the scopes' own arrays
    auto [index, generation] = record(c)->createObject();
    UserClass::Object *object = record(c)->getObjectPointer(c, index, generation);
    EXPECT_EQ(object->arrayIDs()[0], 5);
    EXPECT_EQ(object->ownedArrayIDs()[0], 5);
    UserArray *member = interpreter.getUserArray(3);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->type, UserArray::UNDEFINED);
    EXPECT_EQ(member->elementType, Variable::INT);

    EXPECT_EQ(thrown([&] { record(c)->destructor(7, 0); }), "UserClass::destructor(): bad object 7\n");
    record(c)->destructor(-1, 0);
    record(c)->destructor(index, generation + 1);
    EXPECT_EQ(record(a)->getNumObjects(), 1);

    record(c)->destructor(index, generation);
    EXPECT_EQ(listOf(interpreter.freeArrayIds), (std::vector<int>{3, 4, 5}));
    for (int id = 0; id < 6; id++) EXPECT_EQ(interpreter.getUserArray(id) != nullptr, id < 3) << id;
    for (int id : {a, b, c}) {
        EXPECT_EQ(record(id)->getNumObjects(), 0);
        EXPECT_EQ(listOf(record(id)->freeIndices), std::vector<int>{0});
    }
}

// Member arrays are blocks of the part storage made beside their part: they
// go back with the part, except one that an array variable still names,
// which stays usable and goes when that variable lets go of it.
TEST_F(UserClassTest, MemberArraysGoBackToThePartStorageOnceNothingNamesThem) {
    int a = declareClass("A");
    body(a)->addArray(Variable::INT, -1, "items");
    body(a)->addArray(Variable::FLOAT, -1, "weights");
    record(a)->finish();
    const long blocks = PartStorage::getNumBlocks();
    auto [index, generation] = record(a)->createObject();
    EXPECT_EQ(PartStorage::getNumBlocks(), blocks + 3);
    const int kept = record(a)->getObjectPointer(a, index, generation)->arrayIDs()[1];
    int variable = -1;
    interpreter.bindArray(variable, kept);
    interpreter.getUserArray(kept)->constructor(2);

    record(a)->destructor(index, generation);
    EXPECT_EQ(PartStorage::getNumBlocks(), blocks + 1) << "the bound array outlives its object";
    UserArray *orphan = interpreter.getUserArray(kept);
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(orphan->orphan);
    EXPECT_EQ(orphan->size(), 2);

    interpreter.bindArray(variable, -1);
    EXPECT_EQ(interpreter.getUserArray(kept), nullptr);
    EXPECT_EQ(PartStorage::getNumBlocks(), blocks);
}

// One block holds all parts of an object; a part freed on its own leaves
// the block to the parts that live, and the walks stop at it as at a freed
// index.
TEST_F(UserClassTest, ThePartsOfAnObjectShareOneBlockThatGoesWithTheLastOfThem) {
    int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b);
    const long blocks = PartStorage::getNumBlocks();
    auto [index, generation] = record(c)->createObject();
    EXPECT_EQ(PartStorage::getNumBlocks(), blocks + 1);
    UserClass::Object *top = record(c)->getObjectPointer(c, index, generation);
    UserClass::Object *middle = record(c)->getObjectPointer(b, index, generation);
    UserClass::Object *root = record(c)->getObjectPointer(a, index, generation);
    {
        // A handle on the middle part counts it and the part above it only;
        // it goes last, which queues every part.
        Variable part, whole;
        whole.setUserClass(c, index, generation);
        part.setUserClass(b, top->baseIndex, top->baseGeneration);
        EXPECT_EQ(UserClass::countOf(top), 1);
        EXPECT_EQ(UserClass::countOf(middle), 2);
        EXPECT_EQ(UserClass::countOf(root), 2);
    }
    EXPECT_EQ(UserClass::countOf(root), 0);
    EXPECT_EQ(record(a)->getNumObjects(), 1) << "the parts of a base handle wait for the pending pass";

    record(b)->destructor(top->baseIndex, top->baseGeneration);
    EXPECT_EQ(record(a)->getNumObjects(), 0);
    EXPECT_EQ(record(c)->getNumObjects(), 1);
    EXPECT_EQ(PartStorage::getNumBlocks(), blocks + 1) << "the top part still lives in the block";
    record(c)->retainObject(index, generation);
    EXPECT_EQ(top->references, 1);
    record(c)->releaseObject(index, generation);
    EXPECT_EQ(top->references, 0);
    EXPECT_EQ(thrown([&] { record(c)->releaseObject(index, generation); }),
              "UserClass::releaseObject(): reference counter is negative\n");
    record(c)->destructor(index, generation);
    EXPECT_EQ(PartStorage::getNumBlocks(), blocks);
}

TEST_F(UserClassTest, MembersStartAsTheirDeclaredTypeAndClearingDropsTheirReferences) {
    int a = declareClass("A");
    body(a)->addVariable(Variable::FLOAT, -1, "x");
    body(a)->addVariable(Variable::USER_CLASS, a, "next");
    declareFunction(body(a), "f", 0, 40);
    record(a)->finish();
    record(a)->operators[UserClass::DESTRUCTOR] = 100;
    auto [first, g0] = record(a)->createObject();
    auto [second, g1] = record(a)->createObject();
    UserClass::Object *object = record(a)->getObjectPointer(a, first, g0);
    EXPECT_EQ(object->members()[0].type, Variable::FLOAT);
    EXPECT_EQ(object->members()[1].type, Variable::USER_CLASS);
    EXPECT_EQ(object->members()[1].payload.handle.classID, a);
    EXPECT_EQ(object->members()[1].payload.handle.object, -1);
    // The objects share their class's function table until a yield stores
    // into the one installed for an entered object: that object alone then
    // has a table of its own with the store, and the class scope's stays.
    UserClass::Object *other = record(a)->getObjectPointer(a, second, g1);
    EXPECT_EQ(object->functions()[0], 40);
    EXPECT_EQ(object->functions(), other->functions());
    record(a)->currentObject = first;
    record(a)->currentGeneration = g0;
    body(a)->functionAddressData = object->functions();
    FunctionTables::storeResume(body(a), 0, 41);
    EXPECT_EQ(object->functions()[0], 41);
    EXPECT_EQ(body(a)->functionAddressData, object->functions());
    EXPECT_EQ(other->functions()[0], 40);
    EXPECT_EQ(body(a)->functionAddresses[0], 40);
    body(a)->functionAddressData = body(a)->functionAddresses.get();
    record(a)->currentObject = record(a)->currentGeneration = -1;

    object->members()[1].setUserClass(a, second, g1);
    EXPECT_EQ(record(a)->getObjectPointer(a, second, g1)->references, 1);
    record(a)->clearObjects();
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(object->members()[i].type, Variable::INT);
        EXPECT_EQ(object->members()[i].scalar.i, 0);
    }
    EXPECT_EQ(record(a)->getObjectPointer(a, second, g1)->references, 0);
    EXPECT_EQ(listOf(record(a)->getPendingReleases()), std::vector<int>{second});
}

// New objects are copies of one block per class: they must follow every
// finish of a class of the chain, and members with storage of their own
// (texts, large vectors) must never be shared between two objects.
TEST_F(UserClassTest, NewObjectsFollowTheTablesOfEachFinishAndShareNoStorage) {
    int a = declareClass("A"), b = declareClass("B", a);
    body(a)->addVariable(Variable::INT, -1, "n");
    declareFunction(body(b), "f", 0, 40);
    record(a)->finish();
    record(b)->finish();
    auto [first, g0] = record(b)->createObject();
    UserClass::Object *top = record(b)->getObjectPointer(b, first, g0);
    EXPECT_EQ(top->numMembers, 0);
    EXPECT_EQ(top->functions()[0], 40);
    EXPECT_EQ(record(b)->getObjectPointer(a, first, g0)->numMembers, 1);

    // The base gains members of every kind and an array; the class a new
    // function address.
    const struct {
        int type;
        const char *name;
    } added[] = {{Variable::STRING, "s"}, {Variable::DVEC3, "d"}, {Variable::DOUBLE, "x"}, {Variable::QUAT, "q"}};
    for (const auto &member : added) body(a)->addVariable(member.type, -1, member.name);
    body(a)->addVariable(Variable::USER_CLASS, b, "link");
    declareArray(body(a), "items", Variable::INT, 0);
    body(b)->functionAddresses[0] = 50;
    record(a)->finish();
    record(b)->finish();
    auto [second, g1] = record(b)->createObject();
    auto [third, g2] = record(b)->createObject();
    EXPECT_EQ(record(b)->getObjectPointer(b, second, g1)->functions()[0], 50);
    UserClass::Object *root = record(b)->getObjectPointer(a, second, g1);
    UserClass::Object *other = record(b)->getObjectPointer(a, third, g2);
    ASSERT_EQ(root->numMembers, 6);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(added[i].name);
        EXPECT_EQ(root->members()[i + 1].type, added[i].type);
        Variable fresh;
        fresh.setType(added[i].type);
        EXPECT_EQ(std::string(root->members()[i + 1].getTypeInfo().get()), std::string(fresh.getTypeInfo().get()));
    }
    EXPECT_EQ(root->members()[5].payload.handle.classID, b);
    EXPECT_EQ(root->members()[5].payload.handle.object, -1);
    ASSERT_EQ(root->numArrays, 1);
    EXPECT_NE(root->arrayIDs()[0], other->arrayIDs()[0]);
    root->members()[1].setString("changed");
    root->members()[2].setDVec3(Math::dvec3{{{1, 2, 3, 0}}});
    EXPECT_STREQ(other->members()[1].getStringSafe(), "");
    const Math::dvec3 &untouched = other->members()[2].getDVec3Safe();
    EXPECT_EQ(untouched.x + untouched.y + untouched.z, 0.0);
    // The first object keeps the layout it was made with.
    EXPECT_EQ(record(b)->getObjectPointer(a, first, g0)->numMembers, 1);
}

// Without a script destructor anywhere, an object whose last reference goes
// is freed at once with every object that only it kept (chains, objects
// reached twice); objects still referenced from outside stay, one count less.
TEST_F(UserClassTest, ReleasedObjectsWithoutDestructorsGoAtOnceWithWhatOnlyTheyHeld) {
    int a = declareClass("A"), b = declareClass("B", a), n = declareClass("N");
    body(n)->addVariable(Variable::USER_CLASS, n, "next");
    body(n)->addVariable(Variable::USER_CLASS, n, "other");
    for (int id : {a, b, n}) record(id)->finish();
    auto link = [&](Handle from, int member, Handle to) {
        record(n)->getObjectPointer(n, from.first, from.second)->members()[member].setUserClass(n, to.first, to.second);
    };
    {
        Variable held;
        auto [index, generation] = record(b)->createObject();
        held.setUserClass(b, index, generation);
    }
    EXPECT_EQ(record(a)->getNumObjects() + record(b)->getNumObjects(), 0);

    Variable outside;
    Handle kept;
    {
        Variable head;
        Handle first = record(n)->createObject(), second = record(n)->createObject();
        Handle third = record(n)->createObject(), shared = record(n)->createObject();
        kept = record(n)->createObject();
        // A diamond below the head, and one object also held from outside.
        link(first, 0, second);
        link(first, 1, third);
        link(second, 0, shared);
        link(third, 0, shared);
        link(shared, 0, kept);
        outside.setUserClass(n, kept.first, kept.second);
        head.setUserClass(n, first.first, first.second);
        EXPECT_EQ(record(n)->getNumObjects(), 5);
    }
    EXPECT_EQ(record(n)->getNumObjects(), 1);
    EXPECT_EQ(record(n)->getObjectPointer(n, kept.first, kept.second)->references, 1);
    EXPECT_TRUE(record(n)->getPendingReleases().size() == 0);
    outside.setInt(0);
    EXPECT_EQ(record(n)->getNumObjects(), 0);
}

// A structure of derived objects, each part holding a link or a member
// array, goes with its last handle as whole blocks: every part leaves its
// table, every block (parts and arrays) goes back, the handles read stale,
// and an object also held from outside stays with its count lowered.
TEST_F(UserClassTest, ReleasedStructuresOfDerivedObjectsGoBlockByBlockWithTheirArrays) {
    const int base = declareClass("Link"), derived = declareClass("Listed", base);
    body(base)->addVariable(Variable::USER_CLASS, base, "link");
    body(derived)->addArray(Variable::INT, -1, "items");
    for (int id : {base, derived}) record(id)->finish();
    auto link = [&](Handle from, Handle to) {
        record(derived)->getObjectPointer(base, from.first, from.second)->members()[0].setUserClass(derived, to.first,
                                                                                                     to.second);
    };
    const long before = PartStorage::getNumBlocks();
    Variable outside;
    const Handle kept = record(derived)->createObject();
    outside.setUserClass(derived, kept.first, kept.second);
    const long keptBlocks = PartStorage::getNumBlocks();
    std::vector<Handle> chain;
    {
        Variable head;
        for (int i = 0; i < 4; i++) chain.push_back(record(derived)->createObject());
        for (size_t i = 0; i + 1 < chain.size(); i++) link(chain[i], chain[i + 1]);
        link(chain.back(), kept);
        head.setUserClass(derived, chain[0].first, chain[0].second);
        EXPECT_EQ(record(derived)->getNumObjects(), 5);
        EXPECT_EQ(record(base)->getNumObjects(), 5);
    }
    EXPECT_EQ(record(derived)->getNumObjects(), 1);
    EXPECT_EQ(record(base)->getNumObjects(), 1);
    EXPECT_EQ(PartStorage::getNumBlocks(), keptBlocks);
    EXPECT_EQ(record(derived)->getPendingReleases().size(), 0);
    EXPECT_EQ(record(derived)->getObjectPointer(derived, kept.first, kept.second)->references, 1);
    for (const Handle &gone : chain) EXPECT_EQ(record(derived)->getObjectPointer(derived, gone.first, gone.second), nullptr);
    const Handle reused = record(derived)->createObject();
    for (const Handle &gone : chain)
        if (gone.first == reused.first) EXPECT_GT(reused.second, gone.second);
    EXPECT_NE(record(derived)->getObjectPointer(derived, reused.first, reused.second), nullptr);
    record(derived)->destructor(reused.first, reused.second);
    outside.setInt(0);
    EXPECT_EQ(record(derived)->getNumObjects() + record(base)->getNumObjects(), 0);
    EXPECT_EQ(PartStorage::getNumBlocks(), before);
}

// A tree of derived objects of sibling classes, held through members of
// their common base's type, goes whole with its last handle, block by
// block; what a handle from outside keeps stays with everything below it,
// its count lowered; a part with code running on it anywhere in the tree
// leaves the whole tree, unmarked, to the pending pass.
TEST_F(UserClassTest, ReleasedTreesOfSiblingClassesGoWholeUpToWhatOthersHold) {
    const int expr = declareClass("Expr"), pair = declareClass("Pair", expr), leaf = declareClass("Leaf", expr);
    body(pair)->addVariable(Variable::USER_CLASS, expr, "left");
    body(pair)->addVariable(Variable::USER_CLASS, expr, "right");
    body(leaf)->addVariable(Variable::INT, -1, "value");
    for (int id : {expr, pair, leaf}) record(id)->finish();
    enum Outside { NONE, LEAF, SUBTREE, RUNNING };
    struct Case {
        const char *name;
        Outside outside;
        int pairsLeft, leavesLeft;
    };
    const Case cases[] = {
        {"nothing else holds any of it", NONE, 0, 0},
        {"a leaf held from outside", LEAF, 0, 1},
        {"a subtree held from outside", SUBTREE, 2, 3},
        {"code running on a base part", RUNNING, 4, 5},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const long blocks = PartStorage::getNumBlocks();
        const int pairs = record(pair)->getNumObjects(), leaves = record(leaf)->getNumObjects();
        const int bases = record(expr)->getNumObjects(), pending = record(pair)->getPendingReleases().size();
        std::vector<std::pair<int, Handle>> made;  // class and handle
        auto make = [&](int id) {
            made.emplace_back(id, record(id)->createObject());
            return made.back().second;
        };
        auto link = [&](Handle from, int member, int id, Handle to) {
            record(pair)->getObjectPointer(pair, from.first, from.second)->members()[member].setUserClass(id, to.first,
                                                                                                        to.second);
        };
        // root (p1 (l0, l1), p2 (l2, p3 (l3, l4)))
        const Handle root = make(pair), p1 = make(pair), p2 = make(pair), p3 = make(pair);
        const Handle l0 = make(leaf), l1 = make(leaf), l2 = make(leaf), l3 = make(leaf), l4 = make(leaf);
        link(root, 0, pair, p1);
        link(root, 1, pair, p2);
        link(p1, 0, leaf, l0);
        link(p1, 1, leaf, l1);
        link(p2, 0, leaf, l2);
        link(p2, 1, pair, p3);
        link(p3, 0, leaf, l3);
        link(p3, 1, leaf, l4);
        Variable outside;
        if (test.outside == LEAF) outside.setUserClass(leaf, l1.first, l1.second);
        if (test.outside == SUBTREE) outside.setUserClass(pair, p2.first, p2.second);
        UserClass::Object *running = record(pair)->getObjectPointer(expr, p3.first, p3.second);
        if (test.outside == RUNNING) running->entered = 1;
        {
            Variable head;
            head.setUserClass(pair, root.first, root.second);
        }
        EXPECT_EQ(record(pair)->getNumObjects(), pairs + test.pairsLeft);
        EXPECT_EQ(record(leaf)->getNumObjects(), leaves + test.leavesLeft);
        EXPECT_EQ(record(expr)->getNumObjects(), bases + test.pairsLeft + test.leavesLeft);
        if (test.outside == RUNNING) {
            EXPECT_EQ(record(pair)->getPendingReleases().size(), pending + 1);
            for (const auto &[id, h] : made) {
                UserClass::Object *top = record(id)->getObjectPointer(id, h.first, h.second);
                ASSERT_NE(top, nullptr);
                EXPECT_FALSE(top->dying || record(id)->getObjectPointer(expr, h.first, h.second)->dying);
            }
            running->entered = 0;
            continue;
        }
        EXPECT_EQ(record(pair)->getPendingReleases().size(), pending);
        EXPECT_EQ(PartStorage::getNumBlocks(), blocks + test.pairsLeft + test.leavesLeft);
        if (test.outside == LEAF) {
            EXPECT_EQ(record(leaf)->getObjectPointer(leaf, l1.first, l1.second)->references, 1);
        }
        if (test.outside == SUBTREE) {
            EXPECT_EQ(record(pair)->getObjectPointer(pair, p2.first, p2.second)->references, 1);
        }
        outside.setInt(0);
        EXPECT_EQ(record(pair)->getNumObjects() + record(leaf)->getNumObjects(), pairs + leaves);
        EXPECT_EQ(record(expr)->getNumObjects(), bases);
        EXPECT_EQ(PartStorage::getNumBlocks(), blocks);
    }
}

// An object whose held objects keep references from elsewhere goes alone
// and only lowers their counts; one held only through the object's own
// handles, however many of them name it, goes with it.
TEST_F(UserClassTest, ReleasedHoldersLowerWhatStaysAndTakeWhatOnlyTheirHandlesHold) {
    struct Case {
        const char *name;
        int handles;   // members of the holder naming the held object
        int outside;   // handles to the held object kept outside
        int heldLeft;  // objects of the held class after the release
    };
    const Case cases[] = {
        {"one handle, also held outside", 1, 1, 1},
        {"two handles, also held outside", 2, 1, 1},
        {"two handles and nothing else", 2, 0, 0},
        {"one handle and nothing else", 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(&c - cases);
        int holder = declareClass(("Holder" + suffix).c_str()), held = declareClass(("Held" + suffix).c_str());
        body(holder)->addVariable(Variable::USER_CLASS, held, "first");
        body(holder)->addVariable(Variable::USER_CLASS, held, "second");
        for (int id : {holder, held}) record(id)->finish();
        Handle object = record(holder)->createObject(), part = record(held)->createObject();
        UserClass::Object *parts = record(holder)->getObjectPointer(holder, object.first, object.second);
        for (int m = 0; m < c.handles; m++) parts->members()[m].setUserClass(held, part.first, part.second);
        Variable outside;
        if (c.outside) outside.setUserClass(held, part.first, part.second);
        {
            Variable v;
            v.setUserClass(holder, object.first, object.second);
        }
        EXPECT_EQ(record(holder)->getNumObjects(), 0);
        EXPECT_EQ(record(held)->getNumObjects(), c.heldLeft);
        if (c.heldLeft) EXPECT_EQ(record(held)->getObjectPointer(held, part.first, part.second)->references, 1);
        EXPECT_TRUE(record(holder)->getPendingReleases().size() == 0);
        EXPECT_TRUE(record(held)->getPendingReleases().size() == 0);
    }
}

// What a script could tell apart keeps the object, and everything it holds,
// until the pending pass: a script destructor at any level of it or of what
// only it holds, a member array that an array variable names, or a native
// object in a member.
TEST_F(UserClassTest, ReleasedObjectsThatAScriptCouldMissWaitForThePendingPass) {
    struct Case {
        const char *name;
        bool baseDestructor, heldDestructor, memberArray, nativeMember;
    };
    const Case cases[] = {
        {"destructor on a base", true, false, false, false},
        {"destructor on what it holds", false, true, false, false},
        {"member array named by a variable", false, false, true, false},
        {"native object in a member", false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(&c - cases);
        int root = declareClass(("Root" + suffix).c_str()), holder = declareClass(("Holder" + suffix).c_str(), root);
        int held = declareClass(("Held" + suffix).c_str());
        body(holder)->addVariable(Variable::USER_CLASS, held, "part");
        if (c.nativeMember) body(holder)->addVariable(Variable::EXTERN_CLASS, -1, "native");
        if (c.memberArray) body(holder)->addArray(Variable::INT, -1, "items");
        for (int id : {root, holder, held}) record(id)->finish();
        if (c.baseDestructor) record(root)->operators[UserClass::DESTRUCTOR] = 7;
        if (c.heldDestructor) record(held)->operators[UserClass::DESTRUCTOR] = 7;
        Handle object = record(holder)->createObject(), part = record(held)->createObject();
        UserClass::Object *parts = record(holder)->getObjectPointer(holder, object.first, object.second);
        if (c.memberArray) interpreter.getUserArray(parts->ownedArrayIDs()[0])->pins++;
        parts->members()[0].setUserClass(held, part.first, part.second);
        // A native handle of no registered class: the release must not even look it up.
        if (c.nativeMember) parts->members()[1].setExternClass(12345, 0, 0);
        {
            Variable v;
            v.setUserClass(holder, object.first, object.second);
        }
        EXPECT_EQ(record(holder)->getNumObjects(), 1);
        EXPECT_EQ(record(held)->getNumObjects(), 1);
        EXPECT_EQ(listOf(record(holder)->getPendingReleases()), std::vector<int>{object.first});
        EXPECT_EQ(record(held)->getObjectPointer(held, part.first, part.second)->references, 1);
    }
}

// Member arrays that no array variable names go with their object at its
// last handle, whatever they hold: an object only they hold goes with them,
// one held elsewhere stays with a reference less. An array bound to a
// variable or rebound to another array keeps the object (and the array) for
// the pending pass. A derived object's arrays go part by part the same way.
TEST_F(UserClassTest, TheLastHandleFreesAnObjectWithMemberArraysThatNoVariableNames) {
    struct Case {
        const char *name;
        bool derived;
        int ints;          // int elements appended to the array
        bool heldObject;   // an object appended after them
        bool heldOutside;  // a variable holds that object too
        bool pinned;       // an array variable names the array
        bool rebound;      // the member names another array
        bool goesAtOnce;
    };
    const Case cases[] = {
        {"never constructed", false, -1, false, false, false, false, true},
        {"empty", false, 0, false, false, false, false, true},
        {"numbers", false, 3, false, false, false, false, true},
        {"numbers, derived", true, 3, false, false, false, false, true},
        {"an object", false, 2, true, false, false, false, true},
        {"an object, derived", true, 0, true, false, false, false, true},
        {"an object held elsewhere", false, 1, true, true, false, false, true},
        {"an object, bound to a variable", false, 1, true, false, true, false, false},
        {"bound to a variable", false, 1, false, false, true, false, false},
        {"rebound", false, 1, false, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(&c - cases);
        const int root = declareClass(("Root" + suffix).c_str());
        const int holder = c.derived ? declareClass(("Holder" + suffix).c_str(), root) : root;
        const int held = declareClass(("Held" + suffix).c_str());
        body(holder)->addArray(Variable::INT, -1, "items");
        for (int id : {root, holder, held}) record(id)->finish();
        const Handle object = record(holder)->createObject();
        UserClass::Object *part = record(holder)->getObjectPointer(holder, object.first, object.second);
        const int arrayID = part->ownedArrayIDs()[0];
        UserArray *array = interpreter.getUserArray(arrayID);
        ASSERT_NE(array, nullptr);
        if (c.ints >= 0) array->constructor(0);
        for (int i = 0; i < c.ints; i++) {
            Variable value;
            value.setInt(i + 1);
            array->append_1(value);
        }
        Handle heldObject{-1, -1};
        Variable outside;
        if (c.heldObject) {
            heldObject = record(held)->createObject();
            Variable value;
            value.setUserClass(held, heldObject.first, heldObject.second);
            array->append_1(value);
            if (c.heldOutside) outside.setUserClass(held, heldObject.first, heldObject.second);
        }
        if (c.pinned) array->pins++;
        const int other = interpreter.addUserArray(new UserArray());
        if (c.rebound) interpreter.bindArray(part->arrayIDs()[0], other);
        {
            Variable v;
            v.setUserClass(holder, object.first, object.second);
        }
        EXPECT_EQ(record(holder)->getNumObjects(), c.goesAtOnce ? 0 : 1);
        EXPECT_EQ(listOf(record(holder)->getPendingReleases()),
                  c.goesAtOnce ? std::vector<int>{} : std::vector<int>{object.first});
        EXPECT_EQ(interpreter.getUserArray(arrayID) != nullptr, !c.goesAtOnce);
        // Held by the array alone, the object goes with it.
        const bool heldStays = c.heldObject && (c.heldOutside || !c.goesAtOnce);
        EXPECT_EQ(record(held)->getNumObjects(), heldStays ? 1 : 0);
        if (heldStays)
            EXPECT_EQ(record(held)->getObjectPointer(held, heldObject.first, heldObject.second)->references, 1);
        // Freed later, the object lets go of its arrays; a bound one stays.
        if (!c.goesAtOnce) record(holder)->destructor(object.first, object.second);
        EXPECT_EQ(record(holder)->getNumObjects(), 0);
        EXPECT_EQ(interpreter.getUserArray(arrayID) != nullptr, c.pinned);
        interpreter.removeUserArray(other);
    }
}

// The last handle of an object whose parts all count 1 frees every part at
// once, whatever its members hold that nothing counts; one part that differs
// (counted by another handle, running code, on a pending list) leaves the
// whole object to the pending pass.
TEST_F(UserClassTest, TheLastHandleFreesAWholeObjectOnlyWhenNoPartDiffers) {
    int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b), n = declareClass("N");
    body(a)->addVariable(Variable::STRING, -1, "text");
    body(a)->addVariable(Variable::USER_CLASS, n, "other");
    for (int id : {a, b, c, n}) record(id)->finish();
    const Handle gone = record(n)->createObject();
    record(n)->destructor(gone.first, gone.second);
    const Handle kept = record(n)->createObject();
    Variable keeper;
    keeper.setUserClass(n, kept.first, kept.second);

    enum Tweak { NOTHING, TEXT_AND_GONE_OBJECT, OBJECT_HELD_ELSEWHERE, ROOT_HANDLE, ROOT_RUNNING, ROOT_QUEUED };
    struct Case {
        const char *name;
        Tweak tweak;
        bool freed;
    };
    const Case cases[] = {
        {"numbers only", NOTHING, true},
        {"a text and a gone object in members", TEXT_AND_GONE_OBJECT, true},
        {"a member naming an object held elsewhere", OBJECT_HELD_ELSEWHERE, true},
        {"another handle on the root part", ROOT_HANDLE, false},
        {"code running on the root part", ROOT_RUNNING, false},
        {"the root part on a pending list", ROOT_QUEUED, false},
    };
    auto parts = [&] { return record(a)->getNumObjects() + record(b)->getNumObjects() + record(c)->getNumObjects(); };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const long blocks = PartStorage::getNumBlocks();
        const int before = parts(), pending = record(c)->getPendingReleases().size();
        auto [index, generation] = record(c)->createObject();
        UserClass::Object *middle = record(c)->getObjectPointer(b, index, generation);
        UserClass::Object *root = record(c)->getObjectPointer(a, index, generation);
        Variable rootHandle;
        switch (test.tweak) {
            case TEXT_AND_GONE_OBJECT:
                root->members()[0].setString("a text long enough to be stored apart from its value");
                root->members()[1].setUserClass(n, gone.first, gone.second);
                break;
            case OBJECT_HELD_ELSEWHERE: root->members()[1].setUserClass(n, kept.first, kept.second); break;
            case ROOT_HANDLE: rootHandle.setUserClass(a, middle->baseIndex, middle->baseGeneration); break;
            case ROOT_RUNNING: root->entered = 1; break;
            case ROOT_QUEUED: root->queued = 1; break;
            case NOTHING: break;
        }
        {
            Variable whole;
            whole.setUserClass(c, index, generation);
        }
        EXPECT_EQ(record(n)->getObjectPointer(n, kept.first, kept.second)->references, 1);
        if (test.freed) {
            EXPECT_EQ(parts(), before);
            EXPECT_EQ(PartStorage::getNumBlocks(), blocks);
            EXPECT_EQ(record(c)->getPendingReleases().size(), pending);
            EXPECT_EQ(record(c)->getObjectPointer(c, index, generation), nullptr);
            continue;
        }
        EXPECT_EQ(parts(), before + 3);
        EXPECT_EQ(PartStorage::getNumBlocks(), blocks + 1);
        EXPECT_EQ(record(c)->getPendingReleases().size(), pending + 1);
        EXPECT_EQ(record(c)->getObjectPointer(c, index, generation)->references, 0);
        root->entered = 0;
    }
}

TEST_F(UserClassTest, ObjectPartsAreFoundUpThePrimaryChainOnly) {
    int a = declareClass("A"), b = declareClass("B", a), c = declareClass("C", b), other = declareClass("Other");
    record(c)->addBaseClassID(other);
    record(a)->createObject();  // the A part of the C object is the second A object
    auto [index, generation] = record(c)->createObject();
    EXPECT_EQ(record(c)->getObjectPointer(a, index, generation), record(a)->objects[1]);
    EXPECT_EQ(record(c)->getObjectPointer(b, index, generation), record(b)->objects[0]);
    EXPECT_EQ(interpreter.get_user_class_object(c, index, generation), record(c)->objects[0]);

    struct Case {
        int classID, index, generation;
        const char *message;
    };
    const Case cases[] = {
        {other, index, generation, "UserClass::getObjectPointer(): is not a suitable user class\n"},
        {c, 9, 0, "UserClass::getObjectPointer(): bad object 9\n"},
        {c, -2, 0, "UserClass::getObjectPointer(): bad object -2\n"},
        {c, -1, 0, "(no error)"},
        {c, index, generation + 1, "(no error)"},
    };
    for (const Case &test : cases) {
        UserClass::Object *found = nullptr;
        EXPECT_EQ(thrown([&] { found = record(c)->getObjectPointer(test.classID, test.index, test.generation); }),
                  test.message)
            << test.index;
        EXPECT_EQ(found, nullptr);
    }
}

TEST_F(UserClassTest, BaseListsHoldTheChainNearestFirstThenExtraBasesOnce) {
    NameSpace *outer = new NameSpace(global, "Outer");
    int a = declareClass("A"), b = declareClass("B", a), extra = declareClass("Extra", -1, outer);
    record(b)->addBaseClassID(extra);
    int c = declareClass("C", b), d = declareClass("D", c);
    EXPECT_EQ(listOf(record(c)->baseClassIDs), (std::vector<int>{b, a, extra}));
    EXPECT_EQ(listOf(record(d)->baseClassIDs), (std::vector<int>{c, b, a, extra}));

    struct Case {
        int owner, base;
        const char *message;
    };
    const Case cases[] = {
        {d, d, "UserClass::addBaseClassID(): \"D\" base class is already defined\n"},
        {d, extra, "UserClass::addBaseClassID(): \"Outer::Extra\" base class is already defined\n"},
        {d, a, "UserClass::addBaseClassID(): \"A\" base class is already defined\n"},
    };
    for (const Case &test : cases) EXPECT_EQ(thrown([&] { record(test.owner)->addBaseClassID(test.base); }), test.message);
    EXPECT_EQ(record(d)->baseClassIDs.size(), 4);

    // A new primary base replaces the list.
    record(d)->setBaseClassID(a);
    EXPECT_EQ(listOf(record(d)->baseClassIDs), std::vector<int>{a});
    record(d)->setBaseClassID(-1);
    EXPECT_EQ(record(d)->baseClassIDs.size(), 0);
    EXPECT_EQ(record(d)->getBase(), nullptr);
}

TEST_F(UserClassTest, OverridesMapEachAncestorMethodToTheNearestRedefinition) {
    int a = declareClass("A"), b = declareClass("B"), c = declareClass("C");
    int af = declareFunction(body(a), "f", 1), ag = declareFunction(body(a), "g", 0), ah = declareFunction(body(a), "h", 0);
    int bf = declareFunction(body(b), "f", 1);
    declareFunction(body(b), "g", 1);  // another count: no override
    int cg = declareFunction(body(c), "g", 0);
    record(b)->setBaseClassID(a);
    record(c)->setBaseClassID(b);

    auto mapOf = [](UserClass *cls) {
        std::vector<std::pair<int, int>> entries;
        for (auto &entry : cls->overrides) entries.emplace_back(entry.key, entry.value);
        return entries;
    };
    EXPECT_EQ(mapOf(record(b)), (std::vector<std::pair<int, int>>{{af, bf}}));
    std::vector<std::pair<int, int>> expected{{af, bf}, {ag, cg}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(mapOf(record(c)), expected);

    const std::pair<int, int> virtuals[] = {{af, 1}, {ag, 1}, {ah, 0}};
    for (auto [function, expectedFlag] : virtuals) EXPECT_EQ(record(a)->isVirtualFunction(function), expectedFlag);
    EXPECT_EQ(record(b)->isVirtualFunction(bf), 0);
    record(b)->addVirtualFunction(bf);
    EXPECT_EQ(record(b)->isVirtualFunction(bf), 1);
}

TEST_F(UserClassTest, FinishFindsOperatorsByNameAndCountAndInheritsAllButTheDestructor) {
    int a = declareClass("A");
    const struct {
        const char *name;
        int numArgs, address;
    } methods[] = {
        {"__operator+__", 2, 100}, {"__~A__", 0, 110},  {"__set__", 3, 120},     {"__get__", 1, 130},
        {"__save__", 0, 140},      {"__save__", 1, 150}, {"__restore__", 1, 160}, {"__operator*__", 1, 170},
    };
    for (const auto &method : methods) declareFunction(body(a), method.name, method.numArgs, method.address);
    int b = declareClass("B", a);
    declareFunction(body(b), "__operator-__", 2, 200);
    declareFunction(body(b), "__~B__", 0, 210);
    int c = declareClass("C", b);
    for (int id : {a, b, c}) record(id)->finish();

    auto table = [&](int id) { return std::vector<int>(record(id)->operators, record(id)->operators + 20); };
    std::vector<int> expectA(20, -1), expectB(20, -1), expectC(20, -1);
    expectA[3] = 100, expectA[19] = 110, expectA[13] = 120, expectA[15] = 140, expectA[17] = 150, expectA[18] = 160;
    expectB = expectA;
    expectB[4] = 200, expectB[19] = 210;
    expectC = expectB;
    expectC[19] = -1;
    EXPECT_EQ(table(a), expectA);
    EXPECT_EQ(table(b), expectB);
    EXPECT_EQ(table(c), expectC);
    EXPECT_EQ(record(a)->functionAddresses.size(), 8);
    EXPECT_EQ(record(a)->functionAddresses[7], 170);

    const std::pair<int, const char *> names[] = {{0, "operator*"}, {12, "operator>"}, {13, "set"},
                                                  {14, "get"},      {18, "restore"},   {19, "__~destructor__"}};
    for (auto [number, name] : names) EXPECT_STREQ(UserClass::getOperatorName(number), name);
}

TEST_F(UserClassTest, DeletingARecordFreesItsObjectsButLeavesTheArrayTable) {
    int a = declareClass("A");
    body(a)->addArray(Variable::INT, -1, "items");
    record(a)->finish();
    record(a)->createObject();
    record(a)->createObject();
    int slot = global->classes[NameSpace::indexOf(a)].userClass;
    UserClass *cls = interpreter.userClasses[slot];
    interpreter.userClasses[slot] = nullptr;
    delete cls;
    for (int id : {1, 2}) EXPECT_NE(interpreter.getUserArray(id), nullptr);
    EXPECT_EQ(interpreter.get_user_class(a), nullptr);
    EXPECT_EQ(interpreter.get_user_class_object(a, 0, 0), nullptr);
}

// The values give their references back before the native classes drop
// their objects; the scope ids the deleted tree gives back do not outlive
// the emptied table.
TEST_F(UserClassTest, ClearZeroesValuesBeforeNativeClassesAndLeavesNoStaleScopeIds) {
    auto *things = new LoggedClass("Thing", 700);
    const int classes = interpreter.getNumExternClasses();
    interpreter.addExternClass("Thing", things);
    int native = 0;
    int id = things->add_object(&native);
    global->addVariable(Variable::EXTERN_CLASS, -1, "thing");
    global->values[0].setExternClass(interpreter.findExternClass("Thing"), id, things->get_instance(id));
    int a = declareClass("A");
    body(a)->addArray(Variable::INT, -1, "items");
    record(a)->finish();
    auto [index, generation] = record(a)->createObject();
    global->addVariable(Variable::USER_CLASS, a, "object");
    global->values[1].setUserClass(a, index, generation);
    new NameSpace(global, "Inner");

    events.clear();
    interpreter.clear();
    EXPECT_EQ(events, std::vector<std::string>{"clear Thing after 1 releases"});
    EXPECT_EQ(interpreter.globalNameSpace, nullptr);
    EXPECT_EQ(interpreter.nameSpaces.size(), 0);
    EXPECT_EQ(interpreter.freeNameSpaceIds.size(), 0);
    EXPECT_EQ(interpreter.userArrays.size(), 0);
    EXPECT_EQ(interpreter.userClasses.size(), 0);
    EXPECT_EQ(interpreter.getNumExternClasses(), classes + 1);

    global = new NameSpace(nullptr, nullptr);
    interpreter.globalNameSpace = global;
    EXPECT_EQ(global->id, 0);
    EXPECT_EQ(interpreter.nameSpaces.size(), 1);
}

}  // namespace
}  // namespace Orvanel::RuntimeTest
