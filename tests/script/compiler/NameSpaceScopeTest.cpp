// Scopes as records: symbol ids, registration in the scope table, refused
// names, the scope limit, destruction of subtrees and reuse of their ids,
// and the per-scope pointers that the machine reads.
#include <thread>

#include "NameSpaceTestSupport.h"

using namespace Orvanel;
using namespace NameSpaceTest;

namespace {

using NameSpaceScopeTest = ScopeFixture;

TEST(NameSpaceIdTest, IdsPackIndexAboveScope) {
    struct Case {
        int index, scope;
        uint32_t id;
    } cases[] = {
        {0, 5, 5u},
        {2, 5, 0x80005u},
        {1, 0, 0x40000u},
        {0, 0x3FFFE, 0x3FFFEu},
        {8191, 3, (8191u << 18) | 3u},
        // Variables may reach index 16382: bit 31 is set, the id is still not -1.
        {16382, 0x3FFFE, (16382u << 18) | 0x3FFFEu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        int id = NameSpace::makeID(c.index, c.scope);
        EXPECT_EQ(static_cast<uint32_t>(id), c.id);
        EXPECT_NE(id, -1);
        EXPECT_EQ(NameSpace::indexOf(id), c.index);
        EXPECT_EQ(NameSpace::scopeOf(id), c.scope);
    }
}

TEST_F(NameSpaceScopeTest, ConstructionRegistersAndSetsDefaults) {
    NameSpace *ns = scope(global, "ns_1");
    NameSpace *block = scope(ns, "");
    EXPECT_EQ(global->id, 0);
    EXPECT_EQ(ns->id, 1);
    EXPECT_EQ(block->id, 2);
    EXPECT_EQ(interpreter.nameSpaces.size(), 3);
    EXPECT_EQ(interpreter.nameSpaces[1], ns);
    EXPECT_EQ(interpreter.nameSpaceVariables.size(), 3);
    EXPECT_EQ(interpreter.nameSpaceArrays.size(), 3);
    EXPECT_EQ(ns->interpreter, &interpreter);
    EXPECT_EQ(ns->parent, global);
    ASSERT_EQ(global->children.size(), 1);
    EXPECT_EQ(global->children[0], ns);
    EXPECT_STREQ(ns->getName(), "ns_1");
    EXPECT_EQ(block->name, nullptr);
    EXPECT_STREQ(block->getName(), "");
    EXPECT_EQ(global->name, nullptr);
    for (NameSpace *s : {global, ns, block}) {
        EXPECT_EQ(s->functionID, -1);
        EXPECT_EQ(s->classID, -1);
        EXPECT_EQ(s->attribute, -1);
        EXPECT_EQ(s->privateFlag, 0);
        EXPECT_EQ(s->loopFlag, 0);
        EXPECT_EQ(s->switchFlag, 0);
        EXPECT_EQ(s->defaultAddress, 0);
    }
}

// A refused name registers nothing: the scope table and the parent's
// children stay as they were.
TEST_F(NameSpaceScopeTest, NameWithColonIsRefusedBeforeRegistering) {
    for (const char *name : {":", "a:b", ":lead", "trail:", "a::b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(thrown([&] { new NameSpace(global, name); }),
                  std::string("NameSpace::NameSpace(): bad namespace name \"") + name + "\"\n");
        EXPECT_EQ(interpreter.nameSpaces.size(), 1);
        EXPECT_EQ(interpreter.freeNameSpaceIds.size(), 0);
        EXPECT_EQ(global->children.size(), 0);
    }
    EXPECT_EQ(FixedPool<NameSpace>::getNumObjects(), 1);
}

// Released slots count towards the limit: a free id does not make room.
TEST_F(NameSpaceScopeTest, ScopeTableLimitCountsReleasedSlots) {
    while (interpreter.nameSpaces.size() < NameSpace::MAX_SCOPES - 1) interpreter.addNameSpace(nullptr);
    NameSpace *last = scope(global, "last");
    EXPECT_EQ(last->id, 0x3FFFE);
    delete last;
    ASSERT_EQ(interpreter.freeNameSpaceIds.size(), 1);
    EXPECT_EQ(thrown([&] { new NameSpace(global, "more"); }),
              "NameSpace::NameSpace(): maximum namespace is 262143\n");
    EXPECT_EQ(interpreter.freeNameSpaceIds.size(), 1);
    EXPECT_EQ(interpreter.nameSpaces.size(), NameSpace::MAX_SCOPES);
    EXPECT_EQ(global->children.size(), 0);
}

// Deleting a subtree releases every id in it, keeps the siblings in order,
// and leaves the arrays and class records to the Interpreter.
TEST_F(NameSpaceScopeTest, DeletingSubtreeReleasesEveryIdAndKeepsSiblings) {
    NameSpace *first = scope(global, "first");
    NameSpace *middle = scope(global, "middle");
    NameSpace *last = scope(global, "last");
    NameSpace *inner = scope(middle, "inner");
    NameSpace *deepest = scope(inner);
    middle->addVariable(Variable::INT, -1, "v");
    deepest->addArray(Variable::INT, -1, "a");
    NameSpace *body = declareClass(inner, "Shape");
    const int arraysBefore = FixedPool<UserArray>::getNumObjects();
    const int classesBefore = FixedPool<UserClass>::getNumObjects();
    const int ids[] = {middle->id, inner->id, deepest->id, body->id};

    delete middle;

    ASSERT_EQ(global->children.size(), 2);
    EXPECT_EQ(global->children[0], first);
    EXPECT_EQ(global->children[1], last);
    EXPECT_EQ(interpreter.freeNameSpaceIds.size(), 4);
    for (int id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(interpreter.nameSpaces[id], nullptr);
        EXPECT_EQ(interpreter.nameSpaceVariables[id], nullptr);
        EXPECT_EQ(interpreter.nameSpaceArrays[id], nullptr);
    }
    EXPECT_EQ(FixedPool<NameSpace>::getNumObjects(), 3);
    EXPECT_EQ(FixedPool<UserArray>::getNumObjects(), arraysBefore);
    EXPECT_EQ(FixedPool<UserClass>::getNumObjects(), classesBefore);
    EXPECT_EQ(interpreter.userArrays.size(), 1);
    EXPECT_EQ(interpreter.userClasses.size(), 1);
}

// The first free id is taken and the last moves into its place.
TEST_F(NameSpaceScopeTest, FreedIdsAreReusedFirstThenLast) {
    NameSpace *scopes[8] = {global};
    for (int i = 1; i < 8; i++) scopes[i] = scope(global);
    NameSpace *reused = scope(global);
    EXPECT_EQ(reused->id, 8);
    delete reused;
    EXPECT_EQ(scope(global)->id, 8);

    for (int id : {3, 5, 7}) delete scopes[id];
    EXPECT_EQ(scope(global)->id, 3);
    EXPECT_EQ(scope(global)->id, 7);
    NameSpace *again = scope(global);
    EXPECT_EQ(again->id, 5);
    EXPECT_EQ(interpreter.nameSpaces[5], again);
    EXPECT_EQ(scope(global)->id, 9);
}

// A reused slot shows the new scope's (empty) tables, not the old ones.
TEST_F(NameSpaceScopeTest, ReusedSlotStartsWithEmptyTables) {
    NameSpace *old = scope(global);
    old->addVariable(Variable::INT, -1, "x");
    old->addArray(Variable::INT, -1, "a");
    const int id = old->id;
    delete old;
    NameSpace *fresh = scope(global);
    ASSERT_EQ(fresh->id, id);
    EXPECT_EQ(interpreter.nameSpaceVariables[id], nullptr);
    EXPECT_EQ(interpreter.nameSpaceArrays[id], nullptr);
    EXPECT_EQ(fresh->addVariable(Variable::INT, -1, "x"), id);
}

// The plain constructor registers nothing, and deleting such a scope must
// not free the slot of the scope that owns its id.
TEST_F(NameSpaceScopeTest, PlainScopeIsNotRegisteredAndFreesNoSlot) {
    NameSpace *plain = new NameSpace();
    EXPECT_EQ(plain->id, 0);
    EXPECT_EQ(plain->parent, nullptr);
    EXPECT_EQ(plain->name, nullptr);
    EXPECT_EQ(plain->interpreter, &interpreter);
    EXPECT_EQ(plain->functionID, -1);
    EXPECT_EQ(interpreter.nameSpaces.size(), 1);
    delete plain;
    EXPECT_EQ(interpreter.nameSpaces[0], global);
    EXPECT_EQ(interpreter.freeNameSpaceIds.size(), 0);
}

// The machine reads values, array ids and function addresses through the
// Interpreter's pointers: they must follow every growth of the tables.
TEST_F(NameSpaceScopeTest, PointersFollowEveryGrowth) {
    NameSpace *s = scope(global);
    for (int i = 0; i < 300; i++) {
        std::string n = std::to_string(i);
        int variable = s->addVariable(Variable::INT, -1, ("v" + n).c_str());
        int array = s->addArray(Variable::INT, -1, ("a" + n).c_str());
        int function = s->addFunction(("f" + n).c_str(), 0);
        ASSERT_EQ(interpreter.nameSpaceVariables[s->id], s->values.get());
        ASSERT_EQ(interpreter.nameSpaceArrays[s->id], s->arrayIDs.get());
        ASSERT_EQ(s->functionAddressData, s->functionAddresses.get());
        ASSERT_EQ(s->values.size(), s->variables.size());
        ASSERT_EQ(s->arrayIDs.size(), s->arrays.size());
        ASSERT_EQ(s->functionAddresses.size(), s->functions.size());
        ASSERT_EQ(NameSpace::indexOf(variable), i);
        ASSERT_EQ(NameSpace::indexOf(array), i);
        ASSERT_EQ(NameSpace::indexOf(function), i);
        ASSERT_EQ(s->functionAddressData[i], -1);
    }
    s->values[299].setInt(42);
    EXPECT_EQ(interpreter.nameSpaceVariables[s->id][299].scalar.i, 42);
}

TEST_F(NameSpaceScopeTest, FirstVariableAndThirdArrayOfScopeFive) {
    NameSpace *s = nullptr;
    while (!s || s->id < 5) s = scope(global);
    ASSERT_EQ(s->id, 5);
    EXPECT_EQ(s->addVariable(Variable::INT, -1, "x"), 5);
    s->addArray(Variable::INT, -1, "a");
    s->addArray(Variable::INT, -1, "b");
    EXPECT_EQ(s->addArray(Variable::INT, -1, "c"), 0x80005);
}

// Without a bound Interpreter a scope cannot register: a message, not a crash.
TEST(NameSpaceUnboundTest, ThreadWithoutInterpreterIsRefused) {
    std::string message;
    std::thread worker([&] { message = thrown([] { new NameSpace(nullptr, "x"); }); });
    worker.join();
    EXPECT_EQ(message, "NameSpace::NameSpace(): unknown thread\n");
}

}  // namespace
