// The class lookups of a class id (findUserClass, and the machine's
// MachineClassCache) keep their last answers: each change of what an answer
// rests on must give the answer the table walk gives now.
#include "script/runtime/ClassEntry.h"
#include "script/runtime/MachineClassCache.h"
#include "tests/script/runtime/support/ScriptScopes.h"

namespace Orvanel::RuntimeTest {
namespace {

class ClassLookup : public ScriptScopes {
protected:
    UserClass *lookup(int classID) { return findUserClass(&interpreter, classID); }
    int slotOf(int classID) {
        return interpreter.nameSpaces[NameSpace::scopeOf(classID)]->classes[NameSpace::indexOf(classID)].userClass;
    }
};

TEST_F(ClassLookup, AnswersFollowTheClassTableSlot) {
    const int a = declareClass("A"), b = declareClass("B");
    UserClass *recordA = lookup(a), *recordB = lookup(b);
    ASSERT_NE(recordA, nullptr);
    ASSERT_NE(recordB, nullptr);
    EXPECT_NE(recordA, recordB);
    EXPECT_EQ(lookup(a), recordA);

    // Emptied, refilled with another record, and given back.
    const int slot = slotOf(a);
    interpreter.userClasses[slot] = nullptr;
    EXPECT_EQ(lookup(a), nullptr);
    interpreter.userClasses[slot] = recordB;
    EXPECT_EQ(lookup(a), recordB);
    interpreter.userClasses[slot] = recordA;
    EXPECT_EQ(lookup(a), recordA);
    EXPECT_EQ(lookup(b), recordB);
}

TEST_F(ClassLookup, AnswersFollowTheScopeTreeAndTheEntries) {
    NameSpace *inner = new NameSpace(global, "inner");
    const int c = declareClass("C", -1, inner);
    UserClass *recordC = lookup(c);
    ASSERT_NE(recordC, nullptr);
    EXPECT_EQ(lookup(c), recordC);

    // The entry now leads to another slot, as a restored cache record may
    // have it; the restore reports the change of the scope.
    const int d = declareClass("D", -1, inner);
    UserClass *recordD = lookup(d);
    NameSpace::ClassEntry &entry = inner->classes[NameSpace::indexOf(c)];
    const int slot = entry.userClass;
    entry.userClass = slotOf(d);
    NameSpace::treeChanged();
    EXPECT_EQ(lookup(c), recordD);
    entry.userClass = slot;
    NameSpace::treeChanged();
    EXPECT_EQ(lookup(c), recordC);

    // The declaring scope goes (its records stay in the class table); a new
    // scope takes its id and declares nothing there.
    const int scopeID = inner->id;
    delete inner;
    EXPECT_EQ(lookup(c), nullptr);
    NameSpace *reused = new NameSpace(global, "reused");
    EXPECT_EQ(reused->id, scopeID);
    EXPECT_EQ(lookup(c), nullptr);

    // The whole scope table emptied at once.
    const int e = declareClass("E");
    ASSERT_NE(lookup(e), nullptr);
    const int count = interpreter.nameSpaces.size();
    NameSpace *saved[8] = {};
    ASSERT_LE(count, 8);
    for (int i = 0; i < count; i++) saved[i] = interpreter.nameSpaces[i];
    interpreter.nameSpaces.clear();
    EXPECT_EQ(lookup(e), nullptr);
    for (int i = 0; i < count; i++) interpreter.nameSpaces.append(saved[i]);
    EXPECT_NE(lookup(e), nullptr);
}

TEST_F(ClassLookup, EachInterpreterGetsItsOwnRecords) {
    const int a = declareClass("A");
    UserClass *mine = lookup(a);
    ASSERT_NE(mine, nullptr);
    TestDouble::TestInterpreter other;
    EXPECT_EQ(findUserClass(&other, a), nullptr);
    EXPECT_EQ(lookup(a), mine);
    EXPECT_EQ(findUserClass(nullptr, a), nullptr);
    EXPECT_EQ(lookup(-1), nullptr);
}

// The machine's lookups (MachineClassCache) keep their answers in the
// Interpreter, each checked against one count of reported changes: an
// answer kept is given without the tables until a change is reported, and
// never to another Interpreter or after the scope table is emptied.
TEST_F(ClassLookup, TheMachineTableFollowsReportedChanges) {
    const int a = declareClass("A"), b = declareClass("B");
    UserClass *recordA = MachineClassCache::find(&interpreter, a), *recordB = MachineClassCache::find(&interpreter, b);
    ASSERT_NE(recordA, nullptr);
    ASSERT_NE(recordB, nullptr);
    ASSERT_NE(recordA, recordB);
    // Both kept, asked for by turns; the last lookup's alone by kept.
    EXPECT_EQ(MachineClassCache::recent(&interpreter, a), recordA);
    EXPECT_EQ(MachineClassCache::recent(&interpreter, b), recordB);
    EXPECT_EQ(MachineClassCache::kept(&interpreter, b), recordB);
    EXPECT_EQ(MachineClassCache::keptAny(&interpreter, a), recordA);
    EXPECT_EQ(MachineClassCache::recent(&interpreter, -1), nullptr);
    EXPECT_EQ(MachineClassCache::find(&interpreter, -1), nullptr);

    TestDouble::TestInterpreter other;
    EXPECT_EQ(MachineClassCache::recent(&other, a), nullptr);
    EXPECT_EQ(MachineClassCache::find(&other, a), nullptr);

    // A's entry leads to B's record, the change reported: no kept answer
    // holds, and the lookup gives the new one, then the old one again.
    NameSpace::ClassEntry &entry = global->classes[NameSpace::indexOf(a)];
    const int slot = entry.userClass;
    entry.userClass = slotOf(b);
    NameSpace::treeChanged();
    EXPECT_EQ(MachineClassCache::recent(&interpreter, a), nullptr);
    EXPECT_EQ(MachineClassCache::recent(&interpreter, b), nullptr);
    EXPECT_EQ(MachineClassCache::find(&interpreter, a), recordB);
    entry.userClass = slot;
    NameSpace::treeChanged();
    EXPECT_EQ(MachineClassCache::find(&interpreter, a), recordA);
    UserClass::classesChanged();
    EXPECT_EQ(MachineClassCache::recent(&interpreter, a), nullptr);
    EXPECT_EQ(MachineClassCache::find(&interpreter, a), recordA);

    // The scope table emptied, as Interpreter::clear does, with the table.
    const int count = interpreter.nameSpaces.size();
    NameSpace *saved[8] = {};
    ASSERT_LE(count, 8);
    for (int i = 0; i < count; i++) saved[i] = interpreter.nameSpaces[i];
    interpreter.nameSpaces.clear();
    interpreter.classRecords.clear();
    EXPECT_EQ(MachineClassCache::recent(&interpreter, a), nullptr);
    EXPECT_EQ(MachineClassCache::find(&interpreter, a), nullptr);
    for (int i = 0; i < count; i++) interpreter.nameSpaces.append(saved[i]);
    EXPECT_EQ(MachineClassCache::find(&interpreter, a), recordA);
}

// The machine's table answers from its last two answers before its slots:
// three classes asked for by turns each get their own record whichever of
// those holds it, and none of them answers once a change is reported.
TEST_F(ClassLookup, TheLastAnswersHoldForClassesByTurns) {
    const int ids[3] = {declareClass("A"), declareClass("B"), declareClass("C")};
    UserClass *records[3];
    for (int i = 0; i < 3; i++) {
        records[i] = MachineClassCache::find(&interpreter, ids[i]);
        ASSERT_NE(records[i], nullptr);
    }
    ASSERT_NE(records[0], records[1]);
    ASSERT_NE(records[1], records[2]);
    // Two by turns, then all three by turns in both orders.
    const int order[] = {0, 1, 0, 1, 0, 1, 2, 0, 1, 2, 2, 1, 0, 2, 1, 0};
    for (int i : order) {
        EXPECT_EQ(MachineClassCache::recent(&interpreter, ids[i]), records[i]) << "class " << i;
        EXPECT_EQ(MachineClassCache::find(&interpreter, ids[i]), records[i]) << "class " << i;
    }
    UserClass::classesChanged();
    for (int i : order) EXPECT_EQ(MachineClassCache::recent(&interpreter, ids[i]), nullptr) << "class " << i;
    // Found again, then kept again.
    for (int i = 0; i < 3; i++) EXPECT_EQ(MachineClassCache::find(&interpreter, ids[i]), records[i]);
    for (int i : order) EXPECT_EQ(MachineClassCache::recent(&interpreter, ids[i]), records[i]) << "class " << i;
}

}  // namespace
}  // namespace Orvanel::RuntimeTest
