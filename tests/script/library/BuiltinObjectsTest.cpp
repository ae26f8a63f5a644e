// Object built-ins on real class records registered with the fixture's
// Interpreter: handle identities, casts, the ownership operations, deleted
// objects and base classes, run through the adapters that register them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/binding/ExternFunction.h"
#include "script/library/BuiltinLanguage.h"
#include "script/library/BuiltinTypeTests.h"
#include "tests/script/library/support/MathFixture.h"
#include "tests/script/support/ObjectProbe.h"

// Native classes of the tests, outside any namespace so that messages name
// them plainly.
struct Plant {
    // Makes Plant polymorphic, and Tree through it, so a Plant pointer to a Tree still carries the
    // object's real type at run time.
    virtual ~Plant() = default;
};
struct Tree : Plant {};
// Has no base in common with Plant, which gives the cast and base class tests an unrelated class
// to be refused.
struct Stone {};

namespace Orvanel::LibraryTest {
namespace {

// Extern classes Plant, Tree (derived from Plant) and Stone, in this order
// after whatever the library registered.
class ObjectsTest : public MathTest {
protected:
    // The member initialisers further down have already run here, so both records are registered
    // before the base link is made. The link is what separates Tree to Plant, which the tests
    // expect to work, from Tree to Stone, which they expect to be refused.
    ObjectsTest() {
        tree.addBaseClass(&plant);
    }
    // Registers the record and returns the same object by reference, so a member can be registered
    // and bound in one initialiser. The fixture holds only the reference and does not delete the
    // record.
    template <class R>
    R &adopt(R *record, const char *name) {
        world.addExternClass(name, record);
        return *record;
    }
    int indexOf(const char *name) { return world.findExternClass(name); }
    // Wraps a native pointer under the Tree * type id. An object wrapped this way does not yet
    // count as constructed: the first two ownership steps below depend on that to get their
    // refusals.
    Variable handle(Tree *object) { return Variable(&world, ExternTypeId::get<Tree *>(), object, 0, 0); }

    // Writes a handle as class/object/instance, so a Tree at object slot 0 reads as "<Tree
    // index>/0/<instance>". The handle payload is read only for EXTERN_CLASS values; others fall
    // back to describe(), which lets the same helper print a plain int result as "0".
    std::string handleText(const Variable &v) {
        if (v.getType() != Variable::EXTERN_CLASS) return describe(v);
        return std::to_string(v.payload.handle.classID) + "/" + std::to_string(v.payload.handle.object) + "/" +
               std::to_string(v.payload.handle.instance);
    }

    // Members are initialised in declaration order, so this order fixes the order of registration,
    // and plant and tree are bound before the constructor body links them.
    ObjectProbe<Plant> &plant = adopt(new ObjectProbe<Plant>(), "Plant");
    ObjectProbe<Tree> &tree = adopt(new ObjectProbe<Tree>(), "Tree");
    ObjectProbe<Stone> &stone = adopt(new ObjectProbe<Stone>(), "Stone");
};

TEST_F(ObjectsTest, ClassIdsAndInstancesOfHandles) {
    Tree oak;
    const Variable v = handle(&oak);
    const int treeIndex = indexOf("Tree");
    // An extern class is reported as the complement of its index: index 0 gives -1 and index 2
    // gives -3. The result is therefore negative and stays apart from user class numbers, such as
    // the 3 expected at the end of this test.
    EXPECT_EQ(call(&Builtin::classid, {v}), "int: " + std::to_string(~treeIndex));
    Variable user, negative, nullUser;
    user.setUserClass(3, 0, 1);  // no scopes: no object is looked up or counted
    negative.setUserClass(2, 0, -5);
    nullUser.setType(Variable::USER_CLASS);
    // The class number sits in the upper 32 bits and the instance in the lower: class 3, instance
    // 1 is 3 * 4294967296 + 1 = 12884901889. A negative instance fills the upper bits with its
    // sign, so class 2 leaves no trace in -5. A user class value with no object set gives -1.
    const std::vector<Row> ids = {
        {{user}, "long: 12884901889"},
        {{negative}, "long: -5"},
        {{nullUser}, "long: -1"},
        {{I(0)}, "error: instanceid(): unknown type of argument (int)\n"},
        {{S("x")}, "error: instanceid(): unknown type of argument (string)\n"},
    };
    for (const Row &row : ids) EXPECT_EQ(call(&Builtin::instanceid, row.args), row.expected);
    EXPECT_EQ(describe(run(&Builtin::instanceinfo, {user})), "'3:1'");
    EXPECT_EQ(describe(run(&Builtin::instanceinfo, {negative})), "'2:-5'");
    // Unlike classid(), instanceinfo() writes the plain index of an extern class, not its
    // complement.
    EXPECT_EQ(describe(run(&Builtin::instanceinfo, {v})),
              "'" + std::to_string(treeIndex) + ":" + std::to_string(v.payload.handle.instance) + "'");
    EXPECT_EQ(call(&Builtin::instanceinfo, {D(1)}), "error: instanceinfo(): unknown type of argument (double)\n");
    EXPECT_EQ(call(&Builtin::classid, {user}), "int: 3");
}

// The pointer moves to the target record, found or added there; the type
// argument is popped and the object stays as the result.
TEST_F(ObjectsTest, CastsRetypeTheObjectInPlace) {
    Tree oak;
    const int plantIndex = indexOf("Plant"), treeIndex = indexOf("Tree");
    // rfind() with position 0 is a prefix test: only the class name at the start of the
    // description is compared here, and the exact handle is checked below.
    EXPECT_EQ(callStack(&Builtin::class_cast, 2, {S("Plant"), handle(&oak)}).rfind("Plant", 0), 0u);
    // No other object has entered the Plant record in this test, so the cast must have put the oak
    // in slot 0. The assertion stops the test before get_instance(0) is asked about a slot that
    // was not filled.
    ASSERT_EQ(plant.find_object(&oak), 0);
    EXPECT_EQ(handleText(stack.top()), std::to_string(plantIndex) + "/0/" + std::to_string(plant.get_instance(0)));
    // Down again: the Plant handle holds a Tree.
    const Variable asPlant = stack.top();
    // The target is given by id this time, where the upward cast gave it by name; both forms must
    // be accepted.
    callStack(&Builtin::class_cast, 2, {I(~treeIndex), asPlant});
    EXPECT_EQ(stack.top().payload.handle.classID, treeIndex);
}

// A cast that would let one class's methods run on an object of another is
// refused with a line, and the value stays as it was: an unrelated class,
// and a derived class that the object is not.
TEST_F(ObjectsTest, CastsToAClassTheObjectIsNotAreRefused) {
    Tree oak;
    Plant fern;
    const int treeIndex = indexOf("Tree"), stoneIndex = indexOf("Stone");
    const Variable fernHandle(&world, ExternTypeId::get<Plant *>(), &fern, 0, 0);
    struct Case {
        Variable type, object;
        const char *printed;
    };
    // Each refused pair appears twice, once by class id and once by name, and both must print the
    // same line. The second pair is a real Plant: Tree derives from Plant, but that alone does not
    // make the fern a Tree.
    const std::vector<Case> cases = {
        {I(~stoneIndex), handle(&oak), "class_cast(): can't cast Tree to Stone\n"},
        {S("Stone"), handle(&oak), "class_cast(): can't cast Tree to Stone\n"},
        {I(~treeIndex), fernHandle, "class_cast(): can't cast Plant to Tree\n"},
        {S("Tree"), fernHandle, "class_cast(): can't cast Plant to Tree\n"},
    };
    for (const Case &c : cases) {
        std::string result;
        const std::string printed =
            ScriptTest::stderrOf([&] { result = callStack(&Builtin::class_cast, 2, {c.type, c.object}); });
        EXPECT_EQ(printed, c.printed);
        // The object left on the stack must match the handle passed in, in class, slot and
        // instance; a changed class number alone would show a partly done cast.
        EXPECT_EQ(handleText(stack.top()), handleText(c.object)) << c.printed;
    }
    // A refused cast must not leave the object behind in the target's record either.
    EXPECT_EQ(stone.find_object(&oak), -1);
    EXPECT_EQ(tree.find_object(&fern), -1);
}

TEST_F(ObjectsTest, CastFailuresThrowTheirMessages) {
    Tree oak;
    const int plantIndex = indexOf("Plant");

    struct Case {
        Variable type, object;
        const char *expected;
        const char *printed;
    };
    // With an int as the object, the message shows the target as its raw id, not its name. The
    // text is built from the index found at run time, and it must stay a named local because the
    // table keeps only a pointer into it.
    const std::string cantConvertInt =
        "error: Variable::setExternClassType(): can't convert int to " + std::to_string(~plantIndex) + "\n";
    // The bad id shows up in two forms: the thrown message has -99 as passed in, while the line on
    // stderr has the class index decoded from it, ~(-99) = 98. The other rows must print nothing
    // on stderr.
    const std::vector<Case> cases = {
        {V3(0, 0, 0), handle(&oak), "error: class_cast(): unknown type of argument (vec3)\n", ""},
        {S("Nope"), handle(&oak), "error: Interpreter::get_extern_class(): can't find \"Nope\" class\n", ""},
        {I(-99), handle(&oak), "error: Variable::setExternClassType(): bad extern class type -99\n",
         "Interpreter::getExternClass(): bad type 98\n"},
        {I(~plantIndex), I(5), cantConvertInt.c_str(), ""},
        {S("Plant"), S("x"), "error: Variable::setExternClassType(): can't convert string to Plant\n", ""},
    };
    for (const Case &c : cases) {
        std::string result;
        const std::string printed =
            ScriptTest::stderrOf([&] { result = callStack(&Builtin::class_cast, 2, {c.type, c.object}); });
        EXPECT_EQ(result, c.expected) << c.expected;
        EXPECT_EQ(printed, c.printed) << c.expected;
    }
}

// A sequence of ownership steps on one object, each with its answer.
TEST_F(ObjectsTest, OwnershipStepsAndTheirRefusals) {
    // The object comes from new, unlike the locals of the other tests, because the last call of
    // this test puts it under the Tree record's management.
    Tree *elm = new Tree();
    const Variable v = handle(elm);
    const std::string same = handleText(v);
    struct Step {
        StackFn function;
        Variable arg;
        std::string expected;
    };
    // The order matters, since each step starts from the state the one before it left. Manage and
    // remove fail until an append has marked the object as constructed, a second append fails
    // while it is, and append works again after a remove. The last four rows pass values that are
    // no objects, so the elm stays constructed.
    const std::vector<Step> steps = {
        {&Builtin::class_manage, v, "error: Variable::manageExternClass(): object is not constructed\n"},
        {&Builtin::class_remove, v, "error: Variable::removeExternClass(): object is not constructed\n"},
        {&Builtin::class_append, v, same},
        {&Builtin::class_append, v, "error: Variable::appendExternClass(): object is already constructed\n"},
        {&Builtin::class_remove, v, same},
        {&Builtin::class_append, v, same},
        {&Builtin::class_append, I(5), "error: Variable::appendExternClass(): can't add int\n"},
        {&Builtin::class_manage, S("x"), "error: Variable::manageExternClass(): can't manage string\n"},
        {&Builtin::class_remove, F(1), "error: Variable::removeExternClass(): can't remove float\n"},
        {&Builtin::class_release, D(1), "error: Variable::releaseExternClass(): can't release double\n"},
    };
    for (size_t i = 0; i < steps.size(); i++) {
        const std::string result = callStack(steps[i].function, 1, {steps[i].arg});
        // The expected text has two forms: a failing step is compared by its whole message, a
        // successful one by the handle left on the stack, which must be unchanged.
        EXPECT_EQ(result.rfind("error", 0) == 0 ? result : handleText(stack.top()), steps[i].expected)
            << "step " << i;
    }
    EXPECT_EQ(tree.find_constructed_object(elm), 0);
    EXPECT_EQ(handleText(run(&Builtin::is_deleted, {v})), "0");
    EXPECT_EQ(callStack(&Builtin::class_manage, 1, {v}), describe(v));
    EXPECT_TRUE(tree.managed(elm));
}

TEST_F(ObjectsTest, ReleasedAndNullObjectsReadAsDeleted) {
    Tree ash;
    Variable v = handle(&ash);
    EXPECT_EQ(call(&Builtin::is_deleted, {v}), "int: 0");
    EXPECT_EQ(call(&Builtin::is_null, {v}), "int: 0");
    // Only the absence of an error is checked here. The calls after it look at v, the test's own
    // handle, which still names the released object.
    EXPECT_EQ(callStack(&Builtin::class_release, 1, {v}).rfind("error", 0), std::string::npos);
    EXPECT_EQ(tree.find_object(&ash), -1);
    EXPECT_EQ(call(&Builtin::is_deleted, {v}), "int: 1");
    // The type test looks at the tag alone, so a handle whose object is gone still counts as an
    // extern class value.
    EXPECT_EQ(call(&Builtin::is_extern_class, {v}), "int: 1");
    // Releasing what is gone finds no object.
    EXPECT_EQ(callStack(&Builtin::class_release, 1, {v}), "error: Variable::releaseExternClass(): object is NULL\n");
    EXPECT_EQ(callStack(&Builtin::class_append, 1, {v}), "error: Variable::appendExternClass(): object is NULL\n");
    // A plain int is judged by its value: 0 reads as deleted and 5 does not.
    EXPECT_EQ(call(&Builtin::is_deleted, {I(0)}), "int: 1");
    EXPECT_EQ(call(&Builtin::is_deleted, {I(5)}), "int: 0");
}

TEST_F(ObjectsTest, BaseClassesByIdNameAndValue) {
    Tree pine;
    Stone flint;
    const Variable treeValue = handle(&pine);
    const Variable stoneValue(&world, ExternTypeId::get<Stone *>(), &flint, 0, 0);
    // Complements turn the indices into the id form that is_base_class() takes, as classid()
    // returns it.
    const int plantID = ~indexOf("Plant"), treeID = ~indexOf("Tree");
    struct Case {
        Variable base, object;
        const char *expected;
    };
    // A class counts as its own base, and the base may be given by id, name or object. An unknown
    // name simply answers 0, while an unknown negative id such as -99 is an error; the positive 5
    // is no extern class id and answers 0.
    const std::vector<Case> cases = {
        {I(plantID), treeValue, "int: 1"},
        {I(treeID), treeValue, "int: 1"},
        {S("Plant"), treeValue, "int: 1"},
        {S("Tree"), treeValue, "int: 1"},
        {S("Stone"), treeValue, "int: 0"},
        {S("Nope"), treeValue, "int: 0"},
        {treeValue, treeValue, "int: 1"},
        {stoneValue, treeValue, "int: 0"},
        {I(treeID), stoneValue, "int: 0"},
        {I(plantID), I(3), "int: 0"},
        {F(1), treeValue, "int: 0"},
        {I(5), treeValue, "int: 0"},
        {I(-99), treeValue, "error: Variable::isBaseClass(): bad extern class type -99\n"},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        std::string result;
        // Anything written to stderr is captured and dropped, so only the result of each case is
        // compared.
        ScriptTest::stderrOf([&] { result = call(&Builtin::is_base_class, {cases[i].base, cases[i].object}); });
        EXPECT_EQ(result, cases[i].expected) << "case " << i;
    }
}

}  // namespace
}  // namespace Orvanel::LibraryTest
