// Handles to volumes that an owner keeps inside itself. A toy owner keeps its
// boxes in a growable vector and renews its sub-object holder before the
// vector may move them, when it frees them and when it dies: a handle reaches
// the owner's own box while that stays, reads as deleted afterwards and never
// touches the old memory (the sanitizer build checks that).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/SubObjectHolder.h"
#include "core/Vector.h"
#include "core/math/Bounds.h"
#include "script/binding/ExternClassRecord.h"
#include "script/binding/ExternResults.h"
#include "script/runtime/Interpreter.h"
#include "tests/corelib/support/RowCalls.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::Math;
using CoreScriptsTest::callRow;

namespace {

class BoxOwner : public OrvanelBaseObject {
public:
    BoxOwner() { boxes.append(BoundBox()); }
    ~BoxOwner() override { parts.renew(); }
    OrvanelWeakHolder *createWeakHolder() override { return nullptr; }

    ExternSubObject<BoundBox> getBox(int index) { return {&boxes[index], parts.get()}; }
    // A full vector moves its boxes when it grows.
    void add() {
        if (boxes.size() == boxes.getCapacity()) parts.renew();
        boxes.append(BoundBox());
    }
    void clear() {
        parts.renew();
        boxes.clear();
    }
    float maxX(int index) const { return boxes[index].max.x; }

    Vector<BoundBox> boxes;
    SubObjectHolder parts{this};
};

const char *const DELETED =
    "ExternClass::run_function(): isValid, object is deleted in \"Orvanel::Math::BoundBox*\" class\n";

class SubObjects : public testing::Test {
protected:
    SubObjects() {
        auto *record = new ExternClass<BoxOwner>();
        record->addConstructor();
        record->addFunction("getBox", &BoxOwner::getBox);
        record->addFunction("add", &BoxOwner::add);
        record->addFunction("maxX", &BoxOwner::maxX);
        interpreter.addExternClass("BoxOwner", record);
        interpreter.enterContext();
    }
    ~SubObjects() override { interpreter.leaveContext(); }

    // A handle as the owner's row hands it out.
    Variable handOut(BoxOwner &owner, int index) {
        Variable handle;
        ExternResult<ExternSubObject<BoundBox>>::store(&interpreter, handle, owner.getBox(index));
        return handle;
    }
    std::string isValid(const Variable &handle, int expected) {
        Variable result;
        const std::string message = callRow(interpreter, handle, "isValid", {}, &result);
        if (message == "(no error)") {
            EXPECT_EQ(result.scalar.i, expected);
        }
        return message;
    }
    std::string expand(const Variable &handle, float x) {
        Variable p;
        p.setVec3(vec3{{{x, 0, 0, 0}}});
        return callRow(interpreter, handle, "expand", {p});
    }

    Interpreter interpreter;
};

TEST_F(SubObjects, AHandleChangesTheOwnersOwnVolumeUntilItMoves) {
    auto owner = std::make_unique<BoxOwner>();
    for (int i = 1; i < owner->boxes.getCapacity(); i++) owner->add();
    Variable first = handOut(*owner, 0);
    Variable again = handOut(*owner, 0);
    // Taken twice with no change between: one id.
    EXPECT_EQ(first.payload.handle.object, again.payload.handle.object);
    EXPECT_EQ(isValid(first, 0), "(no error)");
    EXPECT_EQ(expand(first, 5), "(no error)");
    EXPECT_EQ(owner->maxX(0), 5.0f + 1e-4f);
    EXPECT_EQ(isValid(again, 1), "(no error)");

    // Growth moves the boxes: the old handles are gone, a new one works.
    owner->add();
    EXPECT_EQ(isValid(first, 0), DELETED);
    EXPECT_EQ(expand(again, 9), "ExternClass::run_function(): expand, object is deleted in "
                                "\"Orvanel::Math::BoundBox*\" class\n");
    Variable fresh = handOut(*owner, 0);
    EXPECT_NE(fresh.payload.handle.object, first.payload.handle.object);
    EXPECT_EQ(expand(fresh, 7), "(no error)");
    EXPECT_EQ(owner->maxX(0), 7.0f);
    // A gone part is no argument either.
    Variable box;
    box.setExternClassObject(&interpreter, ExternTypeId::get<BoundBox *>(), new BoundBox(), 1, 1);
    EXPECT_EQ(callRow(interpreter, box, "expand", {first}), "Variable::getExternClassObjectRef(): object is NULL\n");

    // Freed and then the owner gone: every handle reads as deleted.
    owner->clear();
    EXPECT_EQ(isValid(fresh, 0), DELETED);
    owner->add();
    Variable last = handOut(*owner, 0);
    EXPECT_EQ(isValid(last, 0), "(no error)");
    owner.reset();
    EXPECT_EQ(isValid(last, 0), DELETED);
}

// A script delete refuses a part: it belongs to its owner; and a part's entry goes with
// its last handle.
TEST_F(SubObjects, ScriptsNeverFreeAPartAndItsEntryGoesWithItsLastHandle) {
    BoxOwner owner;
    ExternClassBase *boxes = interpreter.getExternClass(interpreter.findExternClass("BoundBox"));
    {
        Variable handle = handOut(owner, 0);
        const Variable::Handle h = handle.payload.handle;
        EXPECT_EQ(ScriptTest::messageOf([&] { boxes->destructor(h.object, h.instance, &interpreter); }),
                  "ExternClass::destructor(): object is not constructed in \"Orvanel::Math::BoundBox*\" class\n");
        EXPECT_EQ(expand(handle, 2), "(no error)");
        EXPECT_EQ(owner.maxX(0), 2.0f + 1e-4f);
        EXPECT_EQ(boxes->find_object(&owner.boxes[0]), handle.payload.handle.object);
    }
    EXPECT_EQ(boxes->find_object(&owner.boxes[0]), -1);
}

// Through a script: the row's result has the volume's class, so calls chain,
// and the change lands in the owner.
TEST_F(SubObjects, ScriptsReachTheOwnersVolume) {
    ScriptFilesTest::ScriptFiles files;
    const std::string path = files.write("main.ovs",
                                         "float main() {\n"
                                         "    BoxOwner o = new BoxOwner();\n"
                                         "    BoundBox b = o.getBox(0);\n"
                                         "    b.set(vec3(0, 0, 0), vec3(1, 1, 1));\n"
                                         "    o.getBox(0).expand(vec3(3, 0, 0));\n"
                                         "    vec3 m = b.getMax();\n"
                                         "    return o.maxX(0) + m.x;\n"
                                         "}\n");
    ASSERT_TRUE(interpreter.load(path.c_str()));
    Variable result;
    interpreter.runFunctionByName(result, "main");
    EXPECT_EQ(ScriptTest::describeScalar(result), "6f");
}

}  // namespace
