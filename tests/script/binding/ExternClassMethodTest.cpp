// Method adapters through the class record: the four callable kinds with 0
// to 9 parameters, the object a member sees in a class with two bases,
// results by the result table, the stack adapter, the bool rule, and the
// storage of default-argument texts.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "core/math/Math.h"
#include "script/runtime/Interpreter.h"
#include "tests/script/binding/support/ExternClassDouble.h"
#include "tests/script/binding/support/ToyRecords.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;
using ScriptTest::messageOf;

namespace {

// The arguments as decimal digits in parameter order, so any swap shows.
int digits(std::initializer_list<int> values) {
    int number = 0;
    for (int value : values) number = number * 10 + value;
    return number;
}

const void *seenObject = nullptr;

struct Digits {
    int m0() {
        seenObject = this;
        return 42;
    }
    int c2(int a, int b) const noexcept {
        seenObject = this;
        return digits({a, b});
    }
    int m4(int a, int b, int c, int d) noexcept {
        seenObject = this;
        return digits({a, b, c, d});
    }
    int c6(int a, int b, int c, int d, int e, int f) const {
        seenObject = this;
        return digits({a, b, c, d, e, f});
    }
    int m8(int a, int b, int c, int d, int e, int f, int g, int h) {
        seenObject = this;
        return digits({a, b, c, d, e, f, g, h});
    }
    int c9(int a, int b, int c, int d, int e, int f, int g, int h, int i) const {
        seenObject = this;
        return digits({a, b, c, d, e, f, g, h, i});
    }
    int unused = 0;
};

int free1(Digits *object, int a) {
    seenObject = object;
    return digits({a});
}
int freeConst3(const Digits *object, int a, int b, int c) noexcept {
    seenObject = object;
    return digits({a, b, c});
}
int free5(Digits *object, int a, int b, int c, int d, int e) noexcept {
    seenObject = object;
    return digits({a, b, c, d, e});
}
int freeConst7(const Digits *object, int a, int b, int c, int d, int e, int f, int g) {
    seenObject = object;
    return digits({a, b, c, d, e, f, g});
}

// Each count of parameters from 0 to 9, spread over the four kinds, with
// and without noexcept; every call must see the record's object.
TEST(ExternClassMethod, FourCallableKindsTakeZeroToNineParameters) {
    RecordProbe<Digits> record;
    record.addFunction("m0", &Digits::m0);
    record.addFunction("free1", &free1);
    record.addFunction("c2", &Digits::c2);
    record.addFunction("freeConst3", &freeConst3);
    record.addFunction("m4", &Digits::m4);
    record.addFunction("free5", &free5);
    record.addFunction("c6", &Digits::c6);
    record.addFunction("freeConst7", &freeConst7);
    record.addFunction("m8", &Digits::m8);
    record.addFunction("c9", &Digits::c9);
    ASSERT_EQ(record.get_num_functions(), 10);

    Digits object;
    const char *expected[] = {"int: 42",     "int: 1",       "int: 12",       "int: 123",       "int: 1234",
                              "int: 12345",  "int: 123456",  "int: 1234567",  "int: 12345678",  "int: 123456789"};
    for (int n = 0; n <= 9; n++) {
        EXPECT_EQ(record.get_function_num_args(n), n);
        EXPECT_EQ(record.get_function_type(n), ExternTypeId::get<int>());
        seenObject = nullptr;
        EXPECT_EQ(callMethod(record, &object, n, countingArguments(n)), expected[n]) << n << " parameters";
        EXPECT_EQ(seenObject, &object) << n << " parameters";
    }
}

// Nine parameters: the result replaces the deepest argument at old top - 8
// and the eight slots above it keep the popped values.
TEST(ExternClassMethod, NineParametersLeaveTheResultAtOldTopMinusEight) {
    ExternClass<Digits> record;
    record.addFunction("c9", &Digits::c9);
    Digits object;
    CallStack stack;
    const int top = stack.pushArguments(countingArguments(9));
    record.run_function(&object, 0, nullptr, *stack);
    EXPECT_EQ(stack->getTop(), top - 8);
    EXPECT_EQ(info(stack->top()), "int: 123456789");
    // Argument i lay at top - (i - 1); arguments 1 to 8 are still there.
    for (int i = 1; i <= 8; i++) EXPECT_EQ(info((*stack)[top - (i - 1)]), numbered("int: ", i)) << i;
}

// The member of a class with two bases sees the object itself; a member of
// the second base taken as a member of the class carries an adjustment,
// which the call applies, so that member sees its own part.
TEST(ExternClassMethod, TwoBaseClassMembersSeeTheRightObject) {
    ExternClass<TwoBases> record;
    record.addFunction("sum", &TwoBases::sum);
    record.addFunction("second", static_cast<int (TwoBases::*)() const>(&SecondPart::second));
    ASSERT_EQ(record.get_num_functions(), 2);

    TwoBases object;
    object.first = 100;
    object.secondValue = 20;
    const void *secondPart = static_cast<const SecondPart *>(&object);
    ASSERT_NE(static_cast<const void *>(&object), secondPart);

    seenThis() = nullptr;
    EXPECT_EQ(callMethod(record, &object, 0, {intArgument(3)}), "int: 123");
    EXPECT_EQ(seenThis(), static_cast<const void *>(&object));
    EXPECT_EQ(callMethod(record, &object, 1, {}), "int: 20");
    EXPECT_EQ(seenThis(), secondPart);
}

// Classes of object parameters and results.
struct Part {
    int size = 5;
};
struct Holder {
    Part *pointer() { return &part; }
    const Part &reference() const { return part; }
    const Math::vec3 &position() const { return where; }
    Part part;
    Math::vec3 where{{{1, 2, 3, 0}}};
};

class MethodResults : public testing::Test {
protected:
    void SetUp() override {
        parts = new ExternClassDouble<Part>();
        interpreter->addExternClass("Part", parts);
    }
    std::unique_ptr<Interpreter> interpreter = std::make_unique<Interpreter>();
    ExternClassDouble<Part> *parts;  // owned by the Interpreter
};

// A pointer result and a reference result are handles to the very object,
// which the record of its class neither owns nor manages.
TEST_F(MethodResults, ObjectResultsAreHandlesToTheObjectItself) {
    ExternClass<Holder> record;
    record.addFunction("pointer", &Holder::pointer);
    record.addFunction("reference", &Holder::reference);
    Holder holder;
    for (int function = 0; function < 2; function++) {
        CallStack stack;
        record.run_function(&holder, function, interpreter.get(), *stack);
        const Variable &result = stack->top();
        ASSERT_EQ(result.getType(), Variable::EXTERN_CLASS) << function;
        EXPECT_EQ(result.payload.handle.classID, interpreter->findExternClass("Part"));
        const int id = result.payload.handle.object;
        ASSERT_GE(id, 0);
        EXPECT_EQ(parts->entries[id].object, static_cast<void *>(&holder.part)) << function;
        stack->pop().setInt(0);
    }
    // Both calls named the same object: one id, nothing constructed or managed.
    EXPECT_EQ(parts->entries.size(), 1u);
    EXPECT_EQ(parts->constructed, 0);
    EXPECT_EQ(parts->managed, 0);
    EXPECT_EQ(record.get_function_type(0), ExternTypeId::get<Part *>());
    EXPECT_EQ(record.get_function_type(1), ExternTypeId::get<const Part &>());
}

// Result types are reported exactly as declared, and values by the result
// table: bool and unsigned char widen without sign, char with it; void
// pushes int 0; a null text pushes the empty string.
TEST_F(MethodResults, ValuesFollowTheResultTable) {
    ExternClass<Holder> record;
    record.addFunction("position", &Holder::position);
    record.addFunction("yes", +[](Holder *) { return true; });
    record.addFunction("no", +[](Holder *) { return false; });
    record.addFunction("minusOne", +[](Holder *) { return static_cast<char>(-1); });
    record.addFunction("byte", +[](Holder *) { return static_cast<unsigned char>(255); });
    record.addFunction("nothing", +[](Holder *) {});
    record.addFunction("noText", +[](Holder *) { return static_cast<const char *>(nullptr); });
    record.addFunction("wide", +[](Holder *) { return static_cast<unsigned long long>(1) << 40; });
    const struct {
        const char *name;
        ExternTypeId type;
        std::string result;
    } rows[] = {
        {"position", ExternTypeId::get<const Math::vec3 &>(), "vec3: 1 2 3"},
        {"yes", ExternTypeId::get<bool>(), "int: 1"},
        {"no", ExternTypeId::get<bool>(), "int: 0"},
        {"minusOne", ExternTypeId::get<char>(), "int: -1"},
        {"byte", ExternTypeId::get<unsigned char>(), "int: 255"},
        {"nothing", ExternTypeId::get<void>(), "int: 0"},
        {"noText", ExternTypeId::get<const char *>(), "string: \"\""},
        {"wide", ExternTypeId::get<unsigned long long>(), "long: 1099511627776"},
    };
    Holder holder;
    for (const auto &row : rows) {
        const int index = record.get_function(row.name, 0);
        EXPECT_EQ(record.get_function_type(index), row.type) << row.name;
        EXPECT_EQ(callMethod(record, &holder, index, {}, interpreter.get()), row.result) << row.name;
    }
    EXPECT_NE(record.get_function_type(0), ExternTypeId::get<Math::vec3>());
}

// The bool rule: int and float test their raw field, long and double their
// value, anything else getIntSafe() != 0.
TEST_F(MethodResults, BoolParametersFollowTheBoolRule) {
    ExternClass<Holder> record;
    record.addFunction("flag", +[](Holder *, bool flag) { return flag ? 1 : 0; });
    const struct {
        const char *name;
        Setter argument;
        std::string result;
    } rows[] = {
        {"int 0", [](Variable &v) { v.setInt(0); }, "int: 0"},
        {"int 5", [](Variable &v) { v.setInt(5); }, "int: 1"},
        {"float 0.5", [](Variable &v) { v.setFloat(0.5f); }, "int: 1"},
        {"float -0.0", [](Variable &v) { v.setFloat(-0.0f); }, "int: 1"},
        {"float 0", [](Variable &v) { v.setFloat(0.0f); }, "int: 0"},
        {"double 1.0", [](Variable &v) { v.setDouble(1.0); }, "int: 1"},
        {"double 0.0", [](Variable &v) { v.setDouble(0.0); }, "int: 0"},
        {"long 2^32", [](Variable &v) { v.setLong(int64_t(1) << 32); }, "int: 1"},
        {"long 0", [](Variable &v) { v.setLong(0); }, "int: 0"},
        {"empty string", [](Variable &v) { v.setString(""); }, "int: 0"},
        {"string", [](Variable &v) { v.setString("x"); }, "int: 1"},
    };
    Holder holder;
    for (const auto &row : rows) EXPECT_EQ(callMethod(record, &holder, 0, {row.argument}), row.result) << row.name;
    CallStack stack;
    stack.pushArguments({[](Variable &v) { v.setVec3(Math::vec3{{{1, 2, 3, 0}}}); }});
    EXPECT_EQ(messageOf([&] { record.run_function(&holder, 0, nullptr, *stack); }),
              std::string("Variable::getIntSafe(): can't convert ") + Variable::typeNameOf(Variable::VEC3) +
                  " to int\n");
}

// A reference parameter is converted and null-tested before the next pop;
// a non-const math reference takes the object path and fails.
TEST_F(MethodResults, ReferenceParametersFailBeforeTheNextPop) {
    int calls = 0;
    static int *counter;
    counter = &calls;
    ExternClass<Holder> record;
    record.addFunction("use", +[](Holder *, Part &, int) { ++*counter; });
    record.addFunction("grow", +[](Holder *, Math::dvec2 &) { ++*counter; });
    Holder holder;
    CallStack stack;
    const int top = stack.pushArguments({intArgument(0), [](Variable &v) { v.setString("never read"); }});
    EXPECT_EQ(messageOf([&] { record.run_function(&holder, 0, interpreter.get(), *stack); }),
              "Variable::getExternClassObjectRef(): object is NULL\n");
    EXPECT_EQ(stack->getTop(), top - 1);

    CallStack second;
    second.pushArguments({[](Variable &v) { v.setDVec2(Math::dvec2{{{1, 2}}}); }});
    EXPECT_EQ(messageOf([&] { record.run_function(&holder, 1, interpreter.get(), *second); }),
              std::string("Variable::getExternClassObject(): can't convert ") +
                  Variable::typeNameOf(Variable::DVEC2) + " to " + ExternTypeId::get_name<Math::dvec2 *>() + "\n");
    EXPECT_EQ(calls, 0);
}

Interpreter *seenInterpreter = nullptr;

// Pops the format and every further argument it counts, pushes the count.
void printCount(Holder *holder, Interpreter *interpreter, VariableStack &stack) {
    seenObject = holder;
    seenInterpreter = interpreter;
    const int further = stack.pop().getIntSafe();
    for (int i = 0; i < further; i++) stack.pop();
    stack.push().setInt(further + 1);
}

// The stack adapter reports its stored count and text and hands the object,
// the Interpreter and the stack to its function.
TEST_F(MethodResults, StackAdapterHandsOverObjectInterpreterAndStack) {
    ExternClass<Holder> record;
    record.add_function("printf", new ExternClassStackFunction<Holder>(&printCount, 1, ",..."));
    EXPECT_EQ(record.get_function_num_args(0), 1);
    EXPECT_STREQ(record.get_function_defaults(0).get(), ",...");
    EXPECT_EQ(record.get_function_type(0), ExternTypeId::get<void>());
    Holder holder;
    EXPECT_EQ(callMethod(record, &holder, 0, {intArgument(2), intArgument(8), intArgument(9)}, interpreter.get()),
              "int: 3");
    EXPECT_EQ(seenObject, &holder);
    EXPECT_EQ(seenInterpreter, interpreter.get());
}

// Texts: none for null or empty (the shared empty text), up to 7 bytes
// inline with capacity 8, from 8 bytes on the heap with capacity 9; cut at
// an embedded NUL; no two adapters share a text.
TEST(ExternClassMethodText, DefaultTextsAreOwnExactCopies) {
    using Adapter = ExternClassFunctionFor<Holder, int (*)(Holder *, int)>;
    int (*function)(Holder *, int) = +[](Holder *, int a) { return a; };
    const struct {
        const char *name;
        const char *text;
        int length, capacity;
        bool heap;
    } rows[] = {
        {"null", nullptr, 0, 0, false},    {"empty", "", 0, 0, false},
        {"seven", "1234567", 7, 8, false}, {"eight", "12345678", 8, 9, true},
        {"embedded NUL", "ab\0cd", 2, 8, false},
    };
    for (const auto &row : rows) {
        Adapter adapter(function, row.text);
        const String &text = adapter.get_defaults();
        EXPECT_EQ(text.size(), row.length) << row.name;
        if (row.length == 0) {
            EXPECT_EQ(&text, &ExternDefaults::empty()) << row.name;
            continue;
        }
        EXPECT_EQ(text.getCapacity(), row.capacity) << row.name;
        EXPECT_EQ(text.isAllocated(), row.heap) << row.name;
        EXPECT_NE(text.get(), row.text) << row.name;
    }
    // The caller's text need not outlive the construction.
    char buffer[] = "caller,text";
    Adapter copied(function, buffer);
    buffer[0] = 'X';
    EXPECT_STREQ(copied.get_defaults().get(), "caller,text");

    auto first = std::make_unique<Adapter>(function, "12345678");
    Adapter second(function, "12345678");
    EXPECT_NE(&first->get_defaults(), &second.get_defaults());
    EXPECT_NE(first->get_defaults().get(), second.get_defaults().get());
    first.reset();
    EXPECT_STREQ(second.get_defaults().get(), "12345678");
}

// A clone is an independent adapter of the same kind (record cloning and
// its tests: ExternClassCloneTest).
TEST(ExternClassMethodText, CloneMakesAnIndependentAdapter) {
    ExternClassStackFunction<Holder> stackAdapter(&printCount, 1, nullptr);
    auto *adapter = new ExternClassFunctionFor<Holder, const Part &(Holder::*)() const>(&Holder::reference, nullptr);
    std::unique_ptr<ExternClassFunctionBase<Holder>> owned(adapter);
    std::unique_ptr<ExternClassFunctionBase<Holder>> adapterCopy(adapter->clone());
    std::unique_ptr<ExternClassFunctionBase<Holder>> stackCopy(stackAdapter.clone());
    ASSERT_NE(adapterCopy, nullptr);
    ASSERT_NE(stackCopy, nullptr);
    EXPECT_TRUE(adapterCopy->get_result_type() == adapter->get_result_type());
    EXPECT_EQ(stackCopy->get_num_args(), 1);
}

}  // namespace
