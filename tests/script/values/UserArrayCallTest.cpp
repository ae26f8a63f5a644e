// Script arrays: "call" (a function or method for every element) and
// "delete" (the objects that elements name), including callees and
// destructors that change the array while it is walked.
#include "script/binding/ExternClassRecord.h"
#include "support/ArrayFixture.h"

// Native classes of the extern elements, outside any namespace so that
// messages name them plainly ("Shape*"). Their methods note each call.
struct Shape {
    explicit Shape(const char *label = "") : label(label) {}
    virtual ~Shape() { deleted++; }
    const char *label;
    static inline int deleted = 0;
    static inline int areaResults = 1;
    static inline std::vector<std::string> calls;
};
struct Circle : Shape {
    using Shape::Shape;
};

namespace Orvanel {
namespace {

// "area" leaves Shape::areaResults values; "scale" pops its argument.
void shapeArea(Shape *shape, Interpreter *, VariableStack &stack) {
    Shape::calls.push_back(std::string("Shape.area on ") + shape->label);
    for (int i = 0; i < Shape::areaResults; i++) stack.push().setInt(0);
}
void shapeScale(Shape *shape, Interpreter *, VariableStack &stack) {
    Shape::calls.push_back(std::string("Shape.scale on ") + shape->label + " by " + stack.pop().getTypeInfo().get());
    stack.push().setInt(0);
}
void circleScale(Circle *circle, Interpreter *, VariableStack &stack) {
    Shape::calls.push_back(std::string("Circle.scale on ") + circle->label + " by " + stack.pop().getTypeInfo().get());
    stack.push().setInt(0);
}
void circleRadius(Circle *, Interpreter *, VariableStack &stack) { stack.push().setInt(1); }

// The records of Shape and of Circle, derived from it, registered in this
// order. Circle has methods of its own before the inherited ones.
void addShapes(Interpreter &interpreter) {
    auto *shapes = new ExternClass<Shape>();
    shapes->add_function("area", new ExternClassStackFunction<Shape>(&shapeArea, 0, nullptr));
    shapes->add_function("scale", new ExternClassStackFunction<Shape>(&shapeScale, 1, nullptr));
    auto *circles = new ExternClass<Circle>();
    circles->add_function("radius", new ExternClassStackFunction<Circle>(&circleRadius, 0, nullptr));
    circles->add_function("scale", new ExternClassStackFunction<Circle>(&circleScale, 1, nullptr));
    circles->addBaseClass(shapes);
    interpreter.addExternClass("Shape", shapes);
    interpreter.addExternClass("Circle", circles);
    Shape::calls.clear();
    Shape::deleted = 0;
    Shape::areaResults = 1;
}

class Call : public ArrayTest {
protected:
    // Pushes a call as the compiler lays it out: the arguments (first on
    // top), the element type, the class id and the argument count.
    void pushCall(UserArray &a, std::initializer_list<Variable> args) {
        pushArgs(args);
        stack.push(I(a.elementType));
        stack.push(I(a.classID));
        stack.push(I(static_cast<int>(args.size())));
    }
    // Runs "call" on an empty stack; answers the message, "no error" on success.
    std::string callError(int id, std::initializer_list<Variable> args) {
        stack.clear();
        pushCall(array(id), args);
        return error([&] { array(id).runFunction(id, 34, stack); });
    }
    // A script function at address: pops numArgs, logs them and leaves
    // `results` values. Answers its function id (symbol id + 1).
    int scriptFunction(int address, int numArgs, int results = 1, const char *name = nullptr,
                       NameSpace *owner = nullptr) {
        std::string declared = name ? name : "f" + std::to_string(address);
        return 1 + world.defineFunction(declared, address, numArgs, [this, numArgs, results, address](VariableStack &s) {
            std::string entry = "script " + std::to_string(address);
            for (int i = 0; i < numArgs; i++) {
                entry += ' ';
                entry += describe(s.pop());
            }
            world.log.push_back(entry);
            for (int i = 0; i < results; i++) s.push(I(1));
        }, owner);
    }
};

TEST_F(Call, IntElementsNameExternAndScriptFunctions) {
    int externID;
    world.addFunction(2, 9, externID);
    int script = scriptFunction(100, 2);
    int v = vectorOf({I(externID), I(script), I(externID)});
    int base = stack.getTop();
    EXPECT_EQ(callError(v, {I(7), S("x")}), "no error");
    EXPECT_EQ(stack.getTop(), base + 1);
    EXPECT_EQ(top(), "0");
    const std::vector<std::string> expected = {
        std::string("extern ") + I(7).getTypeInfo().get() + " " + S("x").getTypeInfo().get(),
        "run 100",
        "script 100 7 'x'",
        std::string("extern ") + I(7).getTypeInfo().get() + " " + S("x").getTypeInfo().get(),
    };
    EXPECT_EQ(world.log, expected);

    // A map calls by value in key order.
    world.log.clear();
    int m = mapOf({{I(2), I(script)}, {I(1), I(externID)}});
    EXPECT_EQ(callError(m, {I(1), I(2)}), "no error");
    ASSERT_EQ(world.log.size(), 3u);
    EXPECT_EQ(world.log[0].substr(0, 6), "extern");
    EXPECT_EQ(world.log[2], "script 100 1 2");
}

TEST_F(Call, AnEmptyArrayPopsItsArgumentsAndCallsNothing) {
    int v = vectorOf({});
    EXPECT_EQ(callError(v, {I(1), I(2), I(3)}), "no error");
    EXPECT_EQ(stack.getTop(), 0);
    EXPECT_EQ(top(), "0");
    EXPECT_TRUE(world.log.empty());
}

TEST_F(Call, BadElementsAndCalleesAreReported) {
    int externID;
    TestDouble::RecordingFunction &none = world.addFunction(0, 0, externID);
    none.results = 0;
    int twoID;
    world.addFunction(0, 0, twoID).results = 2;
    int silent = scriptFunction(200, 0, 0);
    struct Case {
        Variable element;
        const char *message;
    };
    const Case cases[] = {
        {I(0), "UserArray::do_call(): bad function id 0\n"},
        {I(externID), "UserArray::do_call(): depth of stack is not zero\n"},
        {I(twoID), "UserArray::do_call(): depth of stack is not zero\n"},
        {I(silent), "UserArray::do_call(): depth of stack is not zero\n"},
        {I(1 << 20), "Interpreter::getFunctionAddress(): bad function id 1048576\n"},
    };
    for (const Case &c : cases) {
        int v = vectorOf({c.element});
        EXPECT_EQ(callError(v, {}), c.message) << describe(c.element);
    }
    Variable text = S("f");
    int strings = vectorOf({text});
    EXPECT_EQ(callError(strings, {}), std::string("UserArray::do_call(): \"") + text.getTypeInfo().get() +
                                          "\" is not an integer variable\n");
    int floats = vectorOf({F(1)}, Variable::FLOAT);
    EXPECT_EQ(callError(floats, {}), "UserArray::do_call(): unknown class type\n");

    // The array's kind is tested after the arguments are taken.
    int fresh = world.addArray();
    stack.clear();
    pushCall(array(fresh), {I(1), I(2)});
    EXPECT_EQ(error([&] { array(fresh).runFunction(fresh, 34, stack); }), "UserArray::do_call(): unknown array type\n");
    EXPECT_EQ(stack.getTop(), -1);

    // An argument count the stack cannot hold is refused, not read.
    int v = vectorOf({});
    stack.clear();
    stack.push(I(0));
    stack.push(I(-1));
    stack.push(I(50));
    EXPECT_EQ(error([&] { array(v).runFunction(v, 34, stack); }), "UserArray::do_call(): bad number of arguments 50\n");
}

TEST_F(Call, ExternObjectsRunTheNamedMethodOfTheArraysClass) {
    addShapes(world);
    int shapeIndex = world.findExternClass("Shape"), circleIndex = world.findExternClass("Circle");
    ExternClassBase *shape = world.getExternClass(shapeIndex);
    ExternClassBase *circle = world.getExternClass(circleIndex);
    Shape square("square");
    Circle ring("ring");
    int s = shape->add_object(&square);
    int c = circle->add_object(&ring);
    Variable first, second;
    first.setExternClass(shapeIndex, s, shape->get_instance(s));
    second.setExternClass(circleIndex, c, circle->get_instance(c));
    int v = vectorOf({first, second}, Variable::EXTERN_CLASS, shapeIndex);

    // The derived object runs the method of the array's class, through its
    // pointer identity: Shape's "scale", not Circle's own.
    EXPECT_EQ(callError(v, {S("scale"), I(3)}), "no error");
    const std::string by3 = std::string(" by ") + I(3).getTypeInfo().get();
    EXPECT_EQ(Shape::calls, (std::vector<std::string>{"Shape.scale on square" + by3, "Shape.scale on ring" + by3}));
    EXPECT_EQ(stack.getTop(), 0);

    // An int names the method index itself.
    Shape::calls.clear();
    EXPECT_EQ(callError(v, {I(0)}), "no error");
    EXPECT_EQ(Shape::calls, (std::vector<std::string>{"Shape.area on square", "Shape.area on ring"}));

    // A missing method fails before any element is visited.
    Shape::calls.clear();
    EXPECT_EQ(callError(v, {S("nope")}),
              "ExternClass::get_function(): can't find \"nope\" function with 0 arguments in \"Shape*\" class\n");
    EXPECT_TRUE(Shape::calls.empty());

    Shape::areaResults = 2;
    EXPECT_EQ(callError(v, {I(0)}), "UserArray::do_call(): depth of stack is not zero\n");
    Shape::areaResults = 1;

    Variable nullReference;
    nullReference.setExternClass(-1, -1, -1);
    int nulls = vectorOf({nullReference}, Variable::EXTERN_CLASS, shapeIndex);
    EXPECT_EQ(callError(nulls, {I(0)}), std::string("UserArray::do_call(): \"") +
                                             nullReference.getTypeInfo().get() + "\" is not an extern class\n");
    int wrong = vectorOf({I(4)}, Variable::EXTERN_CLASS, shapeIndex);
    EXPECT_EQ(callError(wrong, {I(0)}),
              std::string("UserArray::do_call(): \"") + I(4).getTypeInfo().get() + "\" is not an extern class\n");
}

TEST_F(Call, UserObjectsRunTheirOverrideWithTheObjectCurrent) {
    TestDouble::TestUserClass node(7);
    world.addUserClass(&node, "", "Node");
    NameSpace *body = world.classBody(node);
    const int visit = scriptFunction(300, 1, 1, "visit", body) - 1;
    const int visitOverride = scriptFunction(310, 1, 1, "visitOverride", body) - 1;
    node.overrides.append(visit)->value = visitOverride;
    // Objects get the class's function table as the class is finished.
    node.finish();
    auto [index, generation] = node.createObject();
    Variable object;
    object.setUserClass(node.classID, index, generation);
    // The callee sees the element as the current object of its class.
    world.code[310] = [this, &node](VariableStack &s) {
        world.log.push_back("script 310 " + describe(s.pop()) + " on " + std::to_string(node.currentObject) + ":" +
                            std::to_string(node.currentGeneration));
        s.push(I(1));
    };
    int v = vectorOf({object}, Variable::USER_CLASS, node.classID);

    EXPECT_EQ(callError(v, {S("visit"), I(5)}), "no error");
    std::string binding = std::to_string(index) + ":" + std::to_string(generation);
    std::vector<std::string> expected = {"run 310", "script 310 5 on " + binding};
    EXPECT_EQ(world.log, expected);
    // Left again after the call.
    EXPECT_EQ(node.currentObject, -1);
    EXPECT_EQ(world.getOwnContext().instanceStack->top, -1);

    // An int v names function id v - 1, again through the override.
    world.log.clear();
    EXPECT_EQ(callError(v, {I(visit + 1), I(6)}), "no error");
    expected = {"run 310", "script 310 6 on " + binding};
    EXPECT_EQ(world.log, expected);
    world.log.clear();
    EXPECT_EQ(callError(v, {I(1 << 20), I(6)}), "Interpreter::getFunctionAddress(): bad function id 1048576\n");

    EXPECT_EQ(callError(v, {S("other"), I(5)}),
              "NameSpace::getFunctionID(): can't find \"other\" function with 1 arguments\n");
    int wrong = vectorOf({S("x")}, Variable::USER_CLASS, node.classID);
    EXPECT_EQ(callError(wrong, {I(13)}),
              std::string("UserArray::do_call(): \"") + S("x").getTypeInfo().get() + "\" is not a user class\n");
}

// Callees that shrink the vector or erase map entries mid-walk: the walk
// goes on from what is left and never touches a freed node.
TEST_F(Call, CalleesMayChangeTheArrayBeingWalked) {
    int v = -1;
    const int shrink = 1 + world.defineFunction("shrink", 400, 0, [&](VariableStack &s) {
        world.log.push_back("shrink");
        array(v).getVector().resize(array(v).getVector().size() - 1);
        s.push(I(0));
    });
    v = vectorOf({I(shrink), I(shrink), I(shrink), I(shrink)});
    EXPECT_EQ(callError(v, {}), "no error");
    EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "shrink"), 2);
    EXPECT_EQ(content(v), std::to_string(shrink) + " " + std::to_string(shrink));

    world.log.clear();
    int m = -1;
    const int erase = 1 + world.defineFunction("erase", 500, 0, [&](VariableStack &s) {
        VariableMap &map = array(m).map();
        world.log.push_back("visit " + describe(map.first()->key));
        map.remove(Variable(map.first()->key));
        if (map.first()) map.remove(Variable(map.first()->key));
        s.push(I(0));
    });
    m = mapOf({{I(1), I(erase)}, {I(2), I(erase)}, {I(3), I(erase)}, {I(4), I(erase)}, {I(5), I(erase)}});
    EXPECT_EQ(callError(m, {}), "no error");
    const std::vector<std::string> visits = {"run 500", "visit 1", "run 500", "visit 3", "run 500", "visit 5"};
    EXPECT_EQ(world.log, visits);
    EXPECT_EQ(content(m), "");
}

class Delete : public Call {
protected:
    TestDouble::TestUserClass node{7};
    // Runs inside each destructor, with the object current.
    std::function<void()> onDestructor;
    // The class's destructor logs "destructor <class id>:<current object>".
    void SetUp() override {
        world.addUserClass(&node, "", "Node");
        node.operators[UserClass::DESTRUCTOR] = 900;
        world.code[900] = [this](VariableStack &s) {
            world.log.push_back("destructor " + std::to_string(node.classID) + ":" + std::to_string(node.currentObject));
            if (onDestructor) onDestructor();
            s.push(I(0));
        };
    }
    Variable newObject() {
        auto [index, generation] = node.createObject();
        Variable v;
        v.setUserClass(node.classID, index, generation);
        return v;
    }
    // Texts that name the class by its id name it "Node" here.
    std::string named(const std::string &text) {
        std::string id = std::to_string(node.classID) + ":", out = text;
        for (size_t at = 0; (at = out.find(id, at)) != std::string::npos; at += 5) out.replace(at, id.size(), "Node:");
        return out;
    }
    std::vector<std::string> destructors() {
        std::vector<std::string> list;
        for (const std::string &entry : world.log)
            if (entry.rfind("destructor", 0) == 0) list.push_back(named(entry.substr(11)));
        return list;
    }
};

TEST_F(Delete, EndsTheObjectsOfEveryElementThenClears) {
    addShapes(world);
    int shapeIndex = world.findExternClass("Shape");
    ExternClassBase *shape = world.getExternClass(shapeIndex);
    Shape *native = new Shape("owned");
    int id = shape->add_object(native);
    shape->add_constructed_object(native);
    Variable owned, none;
    owned.setExternClass(shapeIndex, id, shape->get_instance(id));
    none.setExternClass(-1, -1, -1);

    int v = vectorOf({newObject(), I(3), owned, none, newObject()});
    array(v).cursorIndex = 4;
    run(v, 5);
    EXPECT_EQ(destructors(), (std::vector<std::string>{"Node:0", "Node:1"}));
    EXPECT_EQ(Shape::deleted, 1);  // the record owned it
    EXPECT_EQ(shape->find_object(native), -1);
    EXPECT_EQ(content(v), "");
    EXPECT_EQ(array(v).cursorIndex, 0);

    // Map values in key order; keys are not examined.
    world.log.clear();
    Variable keyObject = newObject();
    Variable b = newObject(), a = newObject();
    int m = mapOf({{I(2), b}, {I(1), a}});
    int keyed = mapOf({{keyObject, I(0)}});
    run(m, 5);
    run(keyed, 5);
    // Deleted objects freed their indices: the next ones reuse them, the
    // last freed first.
    EXPECT_EQ(keyObject.payload.handle.object, 1);
    EXPECT_EQ(destructors(), (std::vector<std::string>{"Node:2", "Node:0"}));
    EXPECT_EQ(content(m), "");
    EXPECT_EQ(content(keyed), "");

    // A native object that scripts did not create cannot be deleted: the
    // ones before it are gone, the array is left as it stands.
    Shape other("native");
    int foreign = shape->add_object(&other);
    Variable notOwned;
    notOwned.setExternClass(shapeIndex, foreign, shape->get_instance(foreign));
    world.log.clear();
    int w = vectorOf({newObject(), notOwned});
    EXPECT_EQ(runError(w, 5), "ExternClass::destructor(): object is not constructed in \"Shape*\" class\n");
    EXPECT_EQ(destructors().size(), 1u);
    EXPECT_EQ(array(w).getVector().size(), 2);
}

TEST_F(Delete, WithARangeEndsAndRemovesOnlyThatRange) {
    int v = vectorOf({newObject(), newObject(), newObject(), newObject()});
    run(v, 6, {I(1), I(2)});
    EXPECT_EQ(destructors(), (std::vector<std::string>{"Node:1", "Node:2"}));
    EXPECT_EQ(named(content(v)), "objNode:0 objNode:3");
}

// Destructors that shrink the vector: the walk stops at the new end and
// only what is left of the range is removed.
TEST_F(Delete, DestructorsMayShrinkTheArray) {
    int v = vectorOf({newObject(), newObject(), newObject(), newObject(), newObject()});
    onDestructor = [&] { array(v).getVector().resize(array(v).getVector().size() - 1); };
    run(v, 6, {I(1), I(3)});
    EXPECT_EQ(destructors(), (std::vector<std::string>{"Node:1", "Node:2"}));
    EXPECT_EQ(named(content(v)), "objNode:0");

    world.log.clear();
    int w = vectorOf({newObject(), newObject(), newObject()});
    onDestructor = [&] { array(w).getVector().clear(); };
    run(w, 5);
    EXPECT_EQ(destructors().size(), 1u);
    EXPECT_EQ(content(w), "");

    world.log.clear();
    int m = mapOf({{I(1), newObject()}, {I(2), newObject()}, {I(3), newObject()}});
    onDestructor = [&] {
        VariableMap &map = array(m).map();
        if (map.size() > 1) map.remove(Variable(map.next(map.first())->key));
    };
    run(m, 5);
    EXPECT_EQ(destructors().size(), 2u);
    EXPECT_EQ(content(m), "");
}

}  // namespace
}  // namespace Orvanel
