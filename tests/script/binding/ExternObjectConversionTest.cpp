// Native objects across the call boundary: object parameters by pointer and
// by reference, the palette and identifier rules, and object results, with
// small class records registered in a real Interpreter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/OGUID.h"
#include "core/String.h"
#include "script/binding/ExternFunction.h"
#include "script/runtime/Interpreter.h"
#include "tests/script/binding/support/ExternClassDouble.h"
#include "tests/script/binding/support/StackCall.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;

namespace {

// Checks what a native function receives, or which message comes back, when script values are
// converted for it. The fixture puts counting doubles into an Interpreter as class records, and
// setters fill the argument slots with handles or integers. The native lambdas write what they saw
// to a shared string, and call() returns either that text or the thrown message, so one comparison
// covers success and failure. Tests that look at the stack or at the result slot run the function
// on their own CallStack instead.
struct Polygon {
    int sides = 0;
};
struct Disc : Polygon {};
struct Image {};
// Never given to the Interpreter, so a result of this type has no class record to be found.
struct Unregistered {};

// Global because the native functions are lambdas turned into plain function pointers by the unary
// plus, which rules out captures.
std::string conversionSeen;
// Unlike conversionSeen, this is not reset by call(); a test that reads it sets it to zero first.
int conversionCalls = 0;

const char *const OBJECT_IS_NULL = "Variable::getExternClassObjectRef(): object is NULL\n";

class ExternObjects : public testing::Test {
protected:
    void SetUp() override {
        shapes = new ExternClassDouble<Polygon>();
        // Takes shapes as its base record, so shapes must be created before it. This link is what
        // lets a TestCircle handle serve a Polygon parameter.
        circles = new ExternClassDouble<Disc>(shapes);
        images = new ExternClassDouble<Image>();
        palettes = new ExternClassDouble<Palette>();
        guids = new ExternClassDouble<OGUID>();
        interpreter->addExternClass("TestShape", shapes);
        interpreter->addExternClass("TestCircle", circles);
        interpreter->addExternClass("TestImage", images);
        takeOver("Palette", palettes);
        takeOver("OGUID", guids);
    }

    // The library registers Palette and OGUID itself: the double takes over
    // the library's record in its place.
    void takeOver(const char *name, ExternClassBase *record) {
        // The index is used as it comes, so the name must already be registered.
        const int index = interpreter->findExternClass(name);
        // The old record is deleted before its pointer is overwritten. The entry itself stays, so
        // the class keeps its index and name.
        delete interpreter->externClasses[index].record;
        interpreter->externClasses[index].record = record;
    }

    // A handle value of the object in the class of that record.
    template <class T>
    Setter handle(ExternClassDouble<T> *record, void *object) {
        Interpreter *owner = interpreter.get();
        // The handle is made only when the setter runs on a slot. The object travels as void *, so
        // the record alone decides its class, and a caller with a derived object casts it to the
        // base pointer first.
        return [owner, record, object](Variable &v) {
            v.setExternClassObject(owner, record->get_pointer_type(), object, 0, 0);
        };
    }
    static Setter intValue(int value) {
        return [value](Variable &v) { v.setInt(value); };
    }
    std::string call(ExternFunctionBase &function, const std::vector<Setter> &arguments) {
        // Stays in place when the function neither writes a text nor throws, so a text from an
        // earlier call cannot pass for this one.
        conversionSeen = "not called";
        try {
            callAndCheck(function, arguments, interpreter.get());
        } catch (const char *message) {
            conversionSeen = message;
        }
        return conversionSeen;
    }

    std::unique_ptr<Interpreter> interpreter = std::make_unique<Interpreter>();
    // Owned by the Interpreter once registered.
    ExternClassDouble<Polygon> *shapes;
    ExternClassDouble<Disc> *circles;
    ExternClassDouble<Image> *images;
    ExternClassDouble<Palette> *palettes;
    ExternClassDouble<OGUID> *guids;
    Polygon square{4};
    Disc circle;
};

std::string canNotConvert(const char *wanted) {
    return std::string("Variable::getExternClassObject(): can't convert ") +
           Variable::typeNameOf(Variable::EXTERN_CLASS) + " to " + wanted + "\n";
}

TEST_F(ExternObjects, PointerParameterTakesTheObjectOrNull) {
    std::unique_ptr<ExternFunctionBase> function(createExternFunction(
        +[](Polygon *shape) { conversionSeen = shape ? "sides " + std::to_string(shape->sides) : "null"; }));
    // The record behind a handle decides, not the object: &square entered through images is
    // refused although it really is a Polygon. Among integers 0 reads as null, while 5 is a failed
    // conversion. The circle gives "sides 0" from the default member value.
    const struct {
        const char *name;
        Setter argument;
        std::string expected;
    } rows[] = {
        {"int 0 is null", intValue(0), "null"},
        {"own class", handle(shapes, &square), "sides 4"},
        {"class derived from it", handle(circles, static_cast<Polygon *>(&circle)), "sides 0"},
        {"another class", handle(images, &square), canNotConvert(ExternTypeId::get_name<Polygon *>())},
        {"int 5", intValue(5),
         "Variable::getExternClassObject(): can't convert int to " + std::string(ExternTypeId::get_name<Polygon *>()) +
             "\n"},
    };
    for (const auto &row : rows) EXPECT_EQ(call(*function, {row.argument}), row.expected) << row.name;
}

// A const X * parameter asks with the identity of the non-const X *.
TEST_F(ExternObjects, ConstPointerAsksWithThePointerIdentity) {
    std::unique_ptr<ExternFunctionBase> function(
        createExternFunction(+[](const Polygon *shape) { conversionSeen = shape ? "object" : "null"; }));
    // Emptied so that identities recorded before this call cannot satisfy the check on the last
    // one.
    shapes->asked.clear();
    EXPECT_EQ(call(*function, {handle(shapes, &square)}), "object");
    // Stops the test here if nothing was asked, since back() on an empty container is undefined.
    ASSERT_FALSE(shapes->asked.empty());
    EXPECT_EQ(shapes->asked.back(), ExternTypeId::get_id<Polygon *>());
}

// A reference parameter given no object throws the fixed text, as a const
// char * like the getters' messages; a deleted object counts as none.
TEST_F(ExternObjects, ReferenceParameterRefusesNull) {
    std::unique_ptr<ExternFunctionBase> function(createExternFunction(+[](Polygon &shape) {
        conversionCalls++;
        conversionSeen = "sides " + std::to_string(shape.sides);
    }));
    // The object has to be entered before its id can be found and removed. The slot then still
    // holds a handle, but one whose object is gone.
    const Setter deleted = [this](Variable &v) {
        v.setExternClassObject(interpreter.get(), shapes->get_pointer_type(), &square, 0, 0);
        shapes->remove_object(shapes->find_object(&square));
    };
    EXPECT_EQ(call(*function, {handle(shapes, &square)}), "sides 4");
    // The successful call above has already counted one, so counting restarts here to show that
    // neither refused call reached the body.
    conversionCalls = 0;
    EXPECT_EQ(call(*function, {intValue(0)}), OBJECT_IS_NULL);
    EXPECT_EQ(call(*function, {deleted}), OBJECT_IS_NULL);
    EXPECT_EQ(conversionCalls, 0);

    std::unique_ptr<ExternFunctionBase> constant(
        createExternFunction(+[](const Polygon &shape) { conversionSeen = "sides " + std::to_string(shape.sides); }));
    EXPECT_EQ(call(*constant, {intValue(0)}), OBJECT_IS_NULL);
}

// The null check belongs to the conversion of its parameter: it fails
// before the next parameter is popped.
TEST_F(ExternObjects, NullReferenceFailsBeforeTheNextParameterIsPopped) {
    std::unique_ptr<ExternFunctionBase> function(createExternFunction(+[](Polygon &, Polygon &) { conversionCalls++; }));
    CallStack stack;
    // The second value is no object either, but int 5 fails with a "can't convert" text, so the
    // message tells which parameter was converted first.
    const std::vector<Setter> arguments = {intValue(0), intValue(5)};
    const int entry = stack.pushArguments(arguments);
    conversionCalls = 0;
    try {
        function->run(interpreter.get(), *stack);
        ADD_FAILURE() << "no exception";
    } catch (const char *message) {
        EXPECT_STREQ(message, OBJECT_IS_NULL);
    }
    // One slot down means only the first argument was taken; popping both before the check would
    // leave entry - 2.
    EXPECT_EQ(stack->getTop(), entry - 1);
    EXPECT_EQ(conversionCalls, 0);
}

TEST_F(ExternObjects, PaletteParameterRule) {
    Palette own;
    own.green = 0.5f;
    // Comparing addresses tells the shared default from a palette that merely has equal values. A
    // green of 0.5 prints as "0.500000" because std::to_string writes six decimals.
    std::unique_ptr<ExternFunctionBase> function(createExternFunction(+[](const Palette &palette) {
        conversionSeen = &palette == &ExternConvert::defaultPalette() ? "default" : std::to_string(palette.green);
    }));
    const Setter deleted = [this, &own](Variable &v) {
        v.setExternClassObject(interpreter.get(), palettes->get_pointer_type(), &own, 0, 0);
        palettes->remove_object(palettes->find_object(&own));
    };
    EXPECT_EQ(call(*function, {handle(palettes, &own)}), "0.500000");
    // Integers, even a nonzero 7, and handles of another class fall back to the default without an
    // error. Only a palette handle whose object was removed throws.
    EXPECT_EQ(call(*function, {intValue(7)}), "default");
    EXPECT_EQ(call(*function, {intValue(0)}), "default");
    EXPECT_EQ(call(*function, {handle(shapes, &square)}), "default");
    EXPECT_EQ(call(*function, {deleted}), OBJECT_IS_NULL);
}

TEST_F(ExternObjects, IdentifierParameterRule) {
    OGUID own;
    own.generate("own");
    // The fallback is recognised by the address of OGUID::empty, so the test does not depend on
    // what that identifier contains.
    std::unique_ptr<ExternFunctionBase> function(createExternFunction(
        +[](const OGUID &guid) { conversionSeen = &guid == &OGUID::empty ? "empty" : guid.getString(); }));
    EXPECT_EQ(call(*function, {handle(guids, &own)}), own.getString());
    EXPECT_EQ(call(*function, {handle(shapes, &square)}), "empty");
    EXPECT_EQ(call(*function, {intValue(3)}), "empty");
}

// A result names the native object itself: no copy, not constructed by the
// record, not managed, one counted reference from the result slot.
TEST_F(ExternObjects, ObjectResultsAreHandlesToTheObjectItself) {
    // Static, so the captureless lambdas below can name it and every row returns the same address.
    static Polygon shared{6};
    const struct {
        const char *name;
        std::function<ExternFunctionBase *()> make;
    } rows[] = {
        {"pointer", [] { return createExternFunction(+[]() { return &shared; }); }},
        {"reference", [] { return createExternFunction(+[]() -> Polygon & { return shared; }); }},
        {"const reference", [] { return createExternFunction(+[]() -> const Polygon & { return shared; }); }},
        {"const pointer", [] { return createExternFunction(+[]() -> const Polygon * { return &shared; }); }},
    };
    for (const auto &row : rows) {
        std::unique_ptr<ExternFunctionBase> function(row.make());
        CallStack stack;
        function->run(interpreter.get(), *stack);
        Variable &result = stack->top();
        // Fatal on a mismatch, because the handle payload read below has meaning only for this
        // type.
        ASSERT_EQ(result.getType(), Variable::EXTERN_CLASS) << row.name;
        EXPECT_EQ(result.getExternClassObject(interpreter.get(), ExternTypeId::get<Polygon *>()), &shared) << row.name;
        EXPECT_EQ(result.payload.handle.classID, interpreter->findExternClass(ExternTypeId::get<Polygon *>()));
        // The first row enters the object; the later rows must find that same id again, whether
        // the result was a pointer or a reference, const or not.
        const int id = shapes->find_object(&shared);
        EXPECT_EQ(result.payload.handle.object, id) << "one id for one object";
        EXPECT_EQ(shapes->constructed, 0);
        EXPECT_EQ(shapes->managed, 0);
    }
    EXPECT_EQ(shapes->entries.size(), 1u);
    // Four rows with one result each give 4 references on the single entry; a row that made its
    // own entry would split the count.
    EXPECT_EQ(shapes->entries[0].references, 4) << "each result slot holds one reference";
}

TEST_F(ExternObjects, NullPointerResultIsEnteredLikeAnyOther) {
    std::unique_ptr<ExternFunctionBase> function(createExternFunction(+[]() -> Polygon * { return nullptr; }));
    // The lambda writes no text, so "not called" here means that the call went through without an
    // exception.
    EXPECT_EQ(call(*function, {}), "not called");
    EXPECT_EQ(shapes->entries.size(), 1u);
    EXPECT_EQ(shapes->entries[0].object, nullptr);
}

TEST_F(ExternObjects, UnregisteredResultFailsAfterTheCall) {
    std::unique_ptr<ExternFunctionBase> function(createExternFunction(+[]() -> Unregistered * {
        conversionCalls++;
        static Unregistered object;
        return &object;
    }));
    conversionCalls = 0;
    CallStack stack;
    try {
        function->run(interpreter.get(), *stack);
        ADD_FAILURE() << "no exception";
    } catch (const char *message) {
        EXPECT_EQ(std::string(message), std::string("Variable::setExternClassObject(): can't find ") +
                                            ExternTypeId::get_name<Unregistered *>() + " extern class\n");
    }
    // The count of 1 shows that the class is looked up only when the result is stored, so the
    // effects of the native function have already happened when the error is thrown.
    EXPECT_EQ(conversionCalls, 1);
}

// The compiler learns the class of a call's result from its identity.
TEST_F(ExternObjects, ResultIdentityFindsTheClassRecord) {
    std::unique_ptr<ExternFunctionBase> reference(createExternFunction(+[]() -> const Polygon & {
        static Polygon s;
        return s;
    }));
    std::unique_ptr<ExternFunctionBase> value(createExternFunction(+[]() { return 1; }));
    // Neither function is run: the identity comes from the signature alone. A const Polygon &
    // result leads to the record of Polygon *, while an int result has no record and gives -1.
    EXPECT_EQ(interpreter->findExternClass(reference->get_result_type()),
              interpreter->findExternClass(ExternTypeId::get<Polygon *>()));
    EXPECT_EQ(interpreter->findExternClass(value->get_result_type()), -1);
}

}  // namespace
