// Object values: references, native objects in and out, ownership, casts and
// base-class tests, on real class records and the runtime's user classes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "script/values/Variable.h"
#include "support/RuntimeDouble.h"
#include "tests/script/support/ObjectProbe.h"

using namespace Orvanel;
using namespace Orvanel::TestDouble;

// Native classes of the tests, outside any namespace so that messages name
// them plainly ("Shape*").
struct Shape {
    // The virtual destructor makes Shape polymorphic, which a run-time cast from Shape down to
    // Circle depends on in C++.
    virtual ~Shape() = default;
};
struct Circle : Shape {};
struct Picture {
    // Runs for each Picture that ends, the fixture's own photo included. Tests therefore check the
    // count before their fixture goes, and the fixture's constructor sets it back to 0.
    ~Picture() { deleted++; }
    static inline int deleted = 0;
};
// Has no record in the fixture, so its type identity is one the lookup cannot find.
struct Unknown {};

namespace {

// Turns the outcome of an operation into text that can be compared. A normal return gives "(no
// error)", so an expected message that never comes fails with a readable difference. Exceptions of
// other types pass through to the test framework.
std::string messageOf(const std::function<void()> &operation) {
    try {
        operation();
    } catch (const char *message) {
        return message;
    }
    return "(no error)";
}

const ExternTypeId SHAPE_PTR = ExternTypeId::get<Shape *>();
const ExternTypeId SHAPE_REF = ExternTypeId::get<Shape &>();
const ExternTypeId CIRCLE_PTR = ExternTypeId::get<Circle *>();
// Paired with CIRCLE_PTR to show that the pointer and the const reference form of a class lead to
// the same record.
const ExternTypeId CIRCLE_CONST_REF = ExternTypeId::get<const Circle &>();
// Carries the native name Picture while its record is registered as "TestImage"; conversion errors
// print the native name and lookups by name use the registered one.
const ExternTypeId IMAGE_PTR = ExternTypeId::get<Picture *>();
const ExternTypeId UNKNOWN_PTR = ExternTypeId::get<Unknown *>();

// Extern classes Shape, Circle (derived from Shape) and Image (of Picture
// objects) after the library's classes, at first, first + 1, first + 2;
// user
// classes Base, Middle (derived from Base) and Leaf (derived from Middle,
// listing Extra as a further base).
class VariableReferenceTest : public testing::Test {
protected:
    // The body runs after the members are initialised, so the three records are already registered
    // and the links between classes can be made here.
    VariableReferenceTest() : binding(&interpreter) {
        interpreter.addUserClass(&base, "", "Base");
        interpreter.addUserClass(&middle, "Outer::", "Middle");
        interpreter.addUserClass(&leaf, "Outer::", "Leaf");
        interpreter.addUserClass(&extra, "", "Extra");
        // Extra is reached only through this list, whereas Middle is Leaf's linked base from its
        // constructor. The difference decides the answers of the tests by name.
        leaf.addBaseClassID(extra.classID);
        circle.addBaseClass(&shape);
        Picture::deleted = 0;
    }
    // Registers a record and passes it back, so that a member initialiser can do both at once. The
    // order of the calls fixes the class indexes; the fixture keeps a reference and does not
    // delete the record.
    template <class R>
    R &adopt(R *record, const char *name) {
        interpreter.addExternClass(name, record);
        return *record;
    }
    // The class type (the complement of the index) of test class k.
    int typeOf(int k) const { return ~(first + k); }

    // Declared first, so it is constructed before the members that use it and destroyed after
    // them.
    TestInterpreter interpreter;
    Binding binding;
    // Has to be initialised before the adopt() calls below, because members are set up in
    // declaration order. With 10 classes already there, first is 10, Shape, Circle and Image
    // become 10, 11 and 12, and typeOf(0) is ~10, which is -11.
    const int first = interpreter.getNumExternClasses();
    ObjectProbe<Shape> &shape = adopt(new ObjectProbe<Shape>(), "Shape");
    ObjectProbe<Circle> &circle = adopt(new ObjectProbe<Circle>(), "Circle");
    ObjectProbe<Picture> &image = adopt(new ObjectProbe<Picture>(), "TestImage");
    // User class ids here are multiples of 1 << 18, which keeps them positive, while extern class
    // types are complements and so negative. A second argument is the id of the linked base.
    TestUserClass base{1 << 18};
    TestUserClass middle{2 << 18, 1 << 18};
    TestUserClass leaf{3 << 18, 2 << 18};
    TestUserClass extra{4 << 18};
    // Both native objects belong to the fixture. A test that puts one under a record's management
    // has to take it back before the last reference goes, or the record would delete a member.
    Circle disk;
    Picture photo;
};

TEST_F(VariableReferenceTest, SameNativeObjectTwiceGivesEqualHandlesAndTwoReferences) {
    Variable first(&interpreter, CIRCLE_PTR, &disk, 0, 0);
    Variable second;
    // A different form of the type identity with the same address must find the existing entry; a
    // second entry would split the reference count.
    second.setExternClassObject(&interpreter, CIRCLE_CONST_REF, &disk, 0, 0);
    EXPECT_EQ(first.type, Variable::EXTERN_CLASS);
    // The local Variable named first hides the fixture's index, hence the explicit this.
    EXPECT_EQ(first.payload.handle.classID, this->first + 1);
    EXPECT_EQ(first.payload.handle.classID, second.payload.handle.classID);
    EXPECT_EQ(first.payload.handle.object, second.payload.handle.object);
    EXPECT_EQ(first.payload.handle.instance, second.payload.handle.instance);
    EXPECT_EQ(circle.references(first.payload.handle.object), 2);
    EXPECT_EQ(circle.get_num_objects(), 1);
}

TEST_F(VariableReferenceTest, UnknownTypeIdentityThrowsAndLeavesTheValue) {
    Variable v;
    v.setInt(17);
    // The type is looked up before the value is touched, so the int 17 survives the throw. The
    // address plays no part in the failure.
    EXPECT_EQ(messageOf([&] { v.setExternClassObject(&interpreter, UNKNOWN_PTR, &disk, 0, 0); }),
              "Variable::setExternClassObject(): can't find Unknown* extern class\n");
    EXPECT_EQ(v.type, Variable::INT);
    EXPECT_EQ(v.getIntSafe(), 17);
}

TEST_F(VariableReferenceTest, ReadingNativeObjectsUntypedAndTyped) {
    Variable zero;
    zero.setInt(0);
    // An int 0 stands for a null pointer in both forms of the read; any other number, such as the
    // 1 below, is refused with a message that depends on whether a target type was given.
    EXPECT_EQ(zero.getExternClassObject(&interpreter), nullptr);
    EXPECT_EQ(zero.getExternClassObject(&interpreter, SHAPE_PTR), nullptr);
    Variable one;
    one.setInt(1);
    EXPECT_EQ(messageOf([&] { one.getExternClassObject(&interpreter); }),
              "Variable::getExternClassObject(): can't get extern class from int variable\n");
    EXPECT_EQ(messageOf([&] { one.getExternClassObject(&interpreter, SHAPE_PTR); }),
              "Variable::getExternClassObject(): can't convert int to Shape*\n");

    Variable v(&interpreter, CIRCLE_PTR, &disk, 0, 0);
    EXPECT_EQ(v.getExternClassObject(&interpreter), &disk);
    EXPECT_EQ(v.getExternClassObject(&interpreter, CIRCLE_PTR), &disk);
    EXPECT_EQ(v.getExternClassObject(&interpreter, SHAPE_PTR), &disk);  // through the base record
    // Circle has no base link to Image, so the read throws instead of passing back an address of
    // the wrong type.
    EXPECT_EQ(messageOf([&] { v.getExternClassObject(&interpreter, IMAGE_PTR); }),
              "Variable::getExternClassObject(): can't convert extern class to Picture*\n");

    EXPECT_EQ(v.getExternClassType(&interpreter), CIRCLE_PTR);
    EXPECT_EQ(messageOf([&] { one.getExternClassType(&interpreter); }),
              "Variable::getExternClassType(): can't get type from int\n");
}

TEST_F(VariableReferenceTest, UserObjectsReadThroughTheInterpreter) {
    auto [index, generation] = middle.createObject();
    Variable v;
    v.setUserClass(middle.classID, index, generation);
    EXPECT_EQ(v.getUserClassObject(&interpreter), middle.objects[index]);
    // The read hands out a plain pointer and takes no reference: the single count is the one v
    // holds.
    EXPECT_EQ(middle.objects[index]->references, 1);

    Variable zero;
    // A freshly constructed Variable reads like the number 0, as no object.
    EXPECT_EQ(zero.getUserClassObject(&interpreter), nullptr);
    Variable text;
    text.setString("x");
    EXPECT_EQ(messageOf([&] { text.getUserClassObject(&interpreter); }),
              "Variable::getUserClassObject(): can't get user class from string variable\n");

    // A stale generation reads as no object.
    Variable stale;
    // Index and class are right and only the generation differs, so no reference is taken either:
    // the count stays at v's 1. This keeps an old handle from reaching a later object in the same
    // slot.
    stale.setUserClass(middle.classID, index, generation + 1);
    EXPECT_EQ(stale.getUserClassObject(&interpreter), nullptr);
    EXPECT_EQ(middle.objects[index]->references, 1);
}

TEST_F(VariableReferenceTest, UserReferencesAreCountedOnlyWhileTheInterpreterHasScopes) {
    base.operators[UserClass::DESTRUCTOR] = 100;  // kept at count 0 until the pending pass
    auto [index, generation] = base.createObject();
    {
        Variable v;
        v.setUserClass(base.classID, index, generation);
        Variable copy(v);
        // One reference for v and one for its copy; the end of the block gives both back.
        EXPECT_EQ(base.objects[index]->references, 2);
    }
    EXPECT_EQ(base.objects[index]->references, 0);

    // From here on, setting, copying and overwriting must all leave the count alone. If only the
    // increments stopped, the overwrite of copy below would take the count from 0 to -1.
    interpreter.clearScopes();
    Variable v;
    v.setUserClass(base.classID, index, generation);
    Variable copy(v);
    EXPECT_EQ(base.objects[index]->references, 0);
    copy.setInt(0);
    EXPECT_EQ(base.objects[index]->references, 0);
}

TEST_F(VariableReferenceTest, NullHandlesTakeNoReferences) {
    auto [index, generation] = base.createObject();
    Variable v;
    // Either half being -1 makes the handle null: first a missing class with a real object, then a
    // real class with a missing object. The extern handles below repeat the pair.
    v.setUserClass(-1, index, generation);
    v.setUserClass(base.classID, -1, generation);
    Shape native;
    // add_object() itself counts no reference, so the entry starts at 0 and a stray increment or
    // decrement would show.
    const int id = shape.add_object(&native);
    v.setExternClass(0, -1, 0);
    v.setExternClass(-1, id, 0);
    v.setInt(0);
    EXPECT_EQ(shape.references(id), 0);
    EXPECT_EQ(base.objects[index]->references, 0);
}

TEST_F(VariableReferenceTest, AppendAndManageHandTheObjectToTheScripts) {
    Picture *handed = new Picture();
    int id;
    {
        // The last two arguments are append and manage: the first enters the object in the
        // record's constructed list, the second lets the record delete it when its last reference
        // goes.
        Variable v(&interpreter, IMAGE_PTR, handed, 1, 1);
        id = v.payload.handle.object;
        // The result is a position in the constructed list, so 0 means the first entry and -1
        // means absent.
        EXPECT_EQ(image.find_constructed_object(handed), 0);
        EXPECT_TRUE(image.managed(handed));
        Variable copy(v);
        // The copy still holds a reference, so the object must outlive this overwrite; it is
        // deleted when the copy leaves the block.
        v.setInt(0);
        EXPECT_EQ(Picture::deleted, 0);
    }
    EXPECT_EQ(Picture::deleted, 1);  // the last reference deleted the managed object
    EXPECT_EQ(image.get_object(id, 0), nullptr);
    EXPECT_EQ(image.find_constructed_object(handed), -1);
}

TEST_F(VariableReferenceTest, OwnershipOperationsCheckTheirObject) {
    Variable v(&interpreter, IMAGE_PTR, &photo, 0, 0);
    // Managing or removing needs an entry in the constructed list. The object was set with append
    // 0, so both calls throw until appendExternClass() has run.
    EXPECT_EQ(messageOf([&] { v.manageExternClass(&interpreter); }),
              "Variable::manageExternClass(): object is not constructed\n");
    EXPECT_EQ(messageOf([&] { v.removeExternClass(&interpreter); }),
              "Variable::removeExternClass(): object is not constructed\n");
    EXPECT_EQ(v.appendExternClass(&interpreter), 0);
    EXPECT_EQ(messageOf([&] { v.appendExternClass(&interpreter); }),
              "Variable::appendExternClass(): object is already constructed\n");
    v.manageExternClass(&interpreter);
    EXPECT_TRUE(image.managed(&photo));

    // Given up without deleting: the handle stays valid.
    v.removeExternClass(&interpreter);
    EXPECT_EQ(image.find_constructed_object(&photo), -1);
    EXPECT_EQ(v.getExternClassObject(&interpreter), &photo);
    EXPECT_FALSE(image.managed(&photo));
    // Drops the last reference. Because the object is no longer managed, the fixture's photo is
    // left standing and the count of deletions stays 0.
    v.setInt(0);
    EXPECT_EQ(Picture::deleted, 0);

    // Each operation is tried on an int and on a class without an object, and each check has its
    // own message.
    struct Case {
        std::function<void(Variable &)> run;
        const char *notExtern;
        const char *nullObject;
    };
    const Case cases[] = {
        {[&](Variable &x) { x.appendExternClass(&interpreter); }, "Variable::appendExternClass(): can't add int\n",
         "Variable::appendExternClass(): object is NULL\n"},
        {[&](Variable &x) { x.manageExternClass(&interpreter); }, "Variable::manageExternClass(): can't manage int\n",
         "Variable::manageExternClass(): object is NULL\n"},
        {[&](Variable &x) { x.removeExternClass(&interpreter); }, "Variable::removeExternClass(): can't remove int\n",
         "Variable::removeExternClass(): object is NULL\n"},
        {[&](Variable &x) { x.releaseExternClass(&interpreter); },
         "Variable::releaseExternClass(): can't release int\n", "Variable::releaseExternClass(): object is NULL\n"},
    };
    for (const Case &c : cases) {
        Variable number;
        number.setInt(3);
        EXPECT_EQ(messageOf([&] { c.run(number); }), c.notExtern);
        Variable empty;
        empty.setType(Variable::EXTERN_CLASS);
        // setType() gave a handle with -1 throughout; only the class is filled in, so the
        // operation gets past the type check and stops at the missing object.
        empty.setClassID(first + 2);  // Image, no object
        EXPECT_EQ(messageOf([&] { c.run(empty); }), c.nullObject);
    }
}

TEST_F(VariableReferenceTest, ReleasedObjectReadsAsNullEverywhere) {
    Variable owner(&interpreter, IMAGE_PTR, &photo, 1, 0);
    Variable other(owner);
    // Released through the copy, yet owner reads null as well, since both handles name the same
    // entry of the record.
    other.releaseExternClass(&interpreter);
    EXPECT_EQ(owner.getExternClassObject(&interpreter), nullptr);
    EXPECT_EQ(other.getExternClassObject(&interpreter), nullptr);
    EXPECT_EQ(image.find_constructed_object(&photo), -1);
    EXPECT_EQ(image.find_object(&photo), -1);
    EXPECT_EQ(Picture::deleted, 0);  // released, not deleted
}

// A cast moves the handle to a class the object really is: down from Shape
// to the Circle it holds, and up again; a class it is not (Image) is
// refused and the handle stays where it was.
TEST_F(VariableReferenceTest, CastsMoveTheHandleToAClassTheObjectIs) {
    // Registered under Shape although disk is a Circle, so the handle alone does not tell the
    // derived class.
    Variable v(&interpreter, SHAPE_PTR, &disk, 0, 0);
    int shapeId = v.payload.handle.object;
    // A class the object is not gives false, not an exception. The target record must stay empty
    // and the source must keep its reference.
    EXPECT_FALSE(v.setExternClassType(&interpreter, typeOf(2)));  // to Image
    EXPECT_EQ(v.payload.handle.classID, first);
    EXPECT_EQ(v.payload.handle.object, shapeId);
    EXPECT_EQ(shape.references(shapeId), 1);
    EXPECT_EQ(image.get_num_objects(), 0);

    // A leading "::" is accepted in the name, and the plain "Circle" below finds the same class.
    EXPECT_TRUE(v.setExternClassType(&interpreter, "::Circle"));
    EXPECT_EQ(v.payload.handle.classID, first + 1);
    EXPECT_EQ(v.getExternClassObject(&interpreter, SHAPE_PTR), &disk);
    // The reference moves with the handle: the Circle record gains one and the Shape record drops
    // from 1 to 0.
    EXPECT_EQ(circle.references(v.payload.handle.object), 1);
    EXPECT_EQ(shape.references(shapeId), 0);

    // A second cast to a record that knows the object reuses its id.
    Variable again(&interpreter, SHAPE_PTR, &disk, 0, 0);
    EXPECT_TRUE(again.setExternClassType(&interpreter, "Circle"));
    EXPECT_EQ(again.payload.handle.object, v.payload.handle.object);
    EXPECT_EQ(circle.get_num_objects(), 1);
    EXPECT_TRUE(again.setExternClassType(&interpreter, typeOf(0)));  // up to Shape
    EXPECT_EQ(again.payload.handle.classID, first);

    // A Shape that is only a Shape is no Circle.
    Shape plain;
    Variable base(&interpreter, SHAPE_PTR, &plain, 0, 0);
    EXPECT_FALSE(base.setExternClassType(&interpreter, "Circle"));
    EXPECT_EQ(base.payload.handle.classID, first);
    // The refused cast must not leave an entry for the object behind in the Circle record.
    EXPECT_EQ(circle.find_object(&plain), -1);
}

// A null or deleted object is never registered with the target record: the
// value becomes a null reference of the target class.
TEST_F(VariableReferenceTest, CastOfANullOrDeletedObjectGivesANullReference) {
    Variable released(&interpreter, SHAPE_PTR, &disk, 0, 0);
    Variable stale(released);
    released.releaseExternClass(&interpreter);
    // Image is unrelated to Shape and would be refused for a live object. Here the object is gone,
    // so the cast goes through and gives a null reference.
    stale.setExternClassType(&interpreter, typeOf(2));
    EXPECT_EQ(stale.type, Variable::EXTERN_CLASS);
    EXPECT_EQ(stale.payload.handle.classID, first + 2);
    EXPECT_EQ(stale.payload.handle.object, -1);
    EXPECT_EQ(stale.getExternClassObject(&interpreter), nullptr);
    EXPECT_EQ(image.get_num_objects(), 0);

    Variable empty;
    empty.setType(Variable::EXTERN_CLASS);
    empty.setExternClassType(&interpreter, "Circle");
    EXPECT_EQ(empty.payload.handle.classID, first + 1);
    EXPECT_EQ(empty.payload.handle.object, -1);
    EXPECT_EQ(circle.get_num_objects(), 0);

    // Without an Interpreter, or without a name, there is no target class.
    Variable v(&interpreter, SHAPE_PTR, &photo, 0, 0);
    EXPECT_EQ(messageOf([&] { v.setExternClassType(nullptr, "Circle"); }),
              "Variable::setExternClassType(): can't convert extern class to Circle\n");
    // A null name is printed as empty text, which leaves the space before the line end.
    EXPECT_EQ(messageOf([&] { v.setExternClassType(&interpreter, static_cast<const char *>(nullptr)); }),
              "Variable::setExternClassType(): can't convert extern class to \n");
    EXPECT_EQ(messageOf([&] { v.setExternClassType(nullptr, -2); }),
              "Variable::setExternClassType(): bad extern class type -2\n");
    EXPECT_EQ(v.payload.handle.classID, first);
    EXPECT_EQ(v.getExternClassObject(&interpreter), &photo);
}

TEST_F(VariableReferenceTest, FailedCastsThrowAndLeaveTheValue) {
    Variable number;
    number.setInt(4);
    // The form taking a number prints the number and the form taking a name prints the name, so
    // the message shows what the caller passed.
    EXPECT_EQ(messageOf([&] { number.setExternClassType(&interpreter, -1); }),
              "Variable::setExternClassType(): can't convert int to -1\n");
    EXPECT_EQ(messageOf([&] { number.setExternClassType(&interpreter, "Shape"); }),
              "Variable::setExternClassType(): can't convert int to Shape\n");

    Variable v(&interpreter, SHAPE_PTR, &disk, 0, 0);
    // Whatever the two bad types below write to stderr is caught, to keep it out of the test
    // output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(messageOf([&] { v.setExternClassType(&interpreter, typeOf(6)); }),
              "Variable::setExternClassType(): bad extern class type " + std::to_string(typeOf(6)) + "\n");
    // Extern class types are complements and so negative; a positive 2 is refused even though an
    // index 2 could exist.
    EXPECT_EQ(messageOf([&] { v.setExternClassType(&interpreter, 2); }),
              "Variable::setExternClassType(): bad extern class type 2\n");
    testing::internal::GetCapturedStderr();
    // An unknown name fails in the Interpreter's lookup, so its message comes through instead of
    // one from Variable.
    EXPECT_EQ(messageOf([&] { v.setExternClassType(&interpreter, "Nothing"); }),
              "Interpreter::get_extern_class(): can't find \"Nothing\" class\n");
    EXPECT_EQ(v.payload.handle.classID, first);
    EXPECT_EQ(shape.references(v.payload.handle.object), 1);
    EXPECT_EQ(image.get_num_objects(), 0);
}

TEST_F(VariableReferenceTest, ExternBaseClassTests) {
    Variable v(&interpreter, CIRCLE_PTR, &disk, 0, 0);
    EXPECT_EQ(v.isBaseClass(typeOf(0)), 1);  // Shape, a base of Circle
    EXPECT_EQ(v.isBaseClass(typeOf(1)), 1);  // Circle itself
    EXPECT_EQ(v.isBaseClass(typeOf(2)), 0);  // Image
    // Positive, so it cannot be an extern class type, and the answer is a plain 0.
    EXPECT_EQ(v.isBaseClass(base.classID), 0);  // a user class id
    testing::internal::CaptureStderr();
    // An extern type beyond the registered classes throws, while the unknown name "Nothing" below
    // only answers 0.
    EXPECT_EQ(messageOf([&] { v.isBaseClass(typeOf(7)); }),
              "Variable::isBaseClass(): bad extern class type " + std::to_string(typeOf(7)) + "\n");
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(v.isBaseClass("Shape"), 1);
    EXPECT_EQ(v.isBaseClass("Circle"), 1);
    EXPECT_EQ(v.isBaseClass("TestImage"), 0);
    EXPECT_EQ(v.isBaseClass("Nothing"), 0);

    Variable shapeOnly(&interpreter, SHAPE_PTR, &photo, 0, 0);
    EXPECT_EQ(shapeOnly.isBaseClass(typeOf(1)), 0);  // the base is not derived from Circle
    shapeOnly.releaseExternClass(&interpreter);
    EXPECT_EQ(shapeOnly.isBaseClass(typeOf(0)), 0);  // the object is gone
    EXPECT_EQ(shapeOnly.isBaseClass("Shape"), 0);
}

TEST_F(VariableReferenceTest, UserBaseClassTestsByIdFollowLinksAndListsByNameOnlyLinks) {
    auto [index, generation] = leaf.createObject();
    Variable v;
    v.setUserClass(leaf.classID, index, generation);
    // Leaf leads to Middle and Base by links and to Extra by its list, and ids follow both. No
    // class is registered under 5 << 18, and -1 is no user class id.
    const std::pair<int, int> byId[] = {
        {leaf.classID, 1}, {middle.classID, 1}, {base.classID, 1}, {extra.classID, 1}, {5 << 18, 0}, {-1, 0}};
    for (auto [classID, expected] : byId) EXPECT_EQ(v.isBaseClass(classID), expected) << classID;

    // Names must match in full, with their namespace: "Leaf" alone and a trailing space both miss.
    // Extra answers 0 here because the walk by name follows only the links.
    const std::pair<const char *, int> byName[] = {
        {"Outer::Leaf", 1}, {"Outer::Middle", 1}, {"Base", 1}, {"Extra", 0}, {"Leaf", 0}, {"Outer::Leaf ", 0}};
    for (auto [name, expected] : byName) EXPECT_EQ(v.isBaseClass(name), expected) << name;

    Variable stale;
    // With a generation that does not match there is no object, so even the value's own class
    // answers 0.
    stale.setUserClass(leaf.classID, index, generation + 1);
    EXPECT_EQ(stale.isBaseClass(leaf.classID), 0);
    EXPECT_EQ(stale.isBaseClass("Outer::Leaf"), 0);

    Variable number;
    number.setInt(1);
    EXPECT_EQ(number.isBaseClass(leaf.classID), 0);
    EXPECT_EQ(number.isBaseClass("Outer::Leaf"), 0);
}

}  // namespace
