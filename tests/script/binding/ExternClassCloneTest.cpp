// Cloning a class record and its method adapters: the same registrations
// (hooks, manage flag, shared base records, a clone of every constructor
// and method adapter, a function table of exactly its size with inherited
// entries left without adapter), none of the objects, and full independence:
// either record may go first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Stream.h"
#include "script/binding/ExternClassRecord.h"
#include "tests/script/binding/support/StackCall.h"

namespace Orvanel {
namespace {

using BindingTest::CallStack;
using BindingTest::info;

// The base part of Widget; its tag of 7 is the value expected when getTag is called through the
// inherited entry.
struct TaggedPart {
    int tag = 7;
    int getTag() const { return tag; }
};
// TaggedPart must stay at the start of Widget, because inherited entries forward the object
// pointer unchanged.
struct Widget : TaggedPart {
    Widget() = default;
    explicit Widget(int v) : value(v) {}
    int value = 1;
    int scaled(int factor) { return value * factor; }
    int doubled() const { return value * 2; }
};
// A free function bound as a method takes the object first, and that parameter is not counted: the
// entry for add has two arguments.
int addTo(Widget *widget, int a, int b) { return widget->value + a + b; }
// The stack form does its own popping and pushing, and must take its argument off before it leaves
// the result on top. With 10 on the stack and a value of 4 it leaves 14.
void printfLike(Widget *widget, Interpreter *, VariableStack &stack) {
    const int first = stack.pop().getIntSafe();
    stack.push().setInt(first + widget->value);
}
void saveWidget(Stream *stream, Widget *widget) { stream->writeInt(widget->value); }
// Must read back exactly what saveWidget writes, one int.
Widget *restoreWidget(Stream *stream) { return new Widget(stream->readInt()); }

// The tables of any record of T, reached through member pointers formed in
// a subclass (a record made by clone is a plain ExternClass<T>).
template <class T>
struct Peek : ExternClass<T> {
    // These are references into the record, not copies: a View shows later changes and must not be
    // used after its record is deleted.
    struct View {
        ExternClassFunctionVector &functions;
        Vector<ExternClassConstructorBase<T> *> &constructors;
        Vector<ExternClassBase *> &base_classes;
        typename ExternClass<T>::SaveHook &save_constructed_hook;
        typename ExternClass<T>::RestoreHook &restore_constructed_hook;
        typename ExternClass<T>::SaveHook &save_object_hook;
        int &manage_all;
        int &instance_counter;
        Vector<T *> &constructed_objects;
    };
    static View of(ExternClassBase *record) {
        // The cast is unchecked, so the record must really be an ExternClass<T>. Naming the
        // members through Peek satisfies protected access, while the pointers have the type of the
        // class that declares them and so apply to a record that is no Peek.
        auto &r = *static_cast<ExternClass<T> *>(record);
        return View{r.*(&Peek::functions),        r.*(&Peek::constructors),
                    r.*(&Peek::base_classes),     r.*(&Peek::save_constructed_hook),
                    r.*(&Peek::restore_constructed_hook), r.*(&Peek::save_object_hook),
                    r.*(&Peek::manage_all),       r.*(&Peek::instance_counter),
                    r.*(&Peek::constructed_objects)};
    }
};

struct Records {
    // Declared before widgets so that it is destroyed after it: widgets and its clones keep a
    // plain pointer to this record.
    std::unique_ptr<ExternClass<TaggedPart>> parts = std::make_unique<ExternClass<TaggedPart>>();
    std::unique_ptr<ExternClass<Widget>> widgets =
        std::make_unique<ExternClass<Widget>>(saveWidget, restoreWidget, nullptr, nullptr, 1);
    // getTag is registered before addBaseClass, which copies the base's entries as they are at
    // that moment. The derived record ends with four entries: scaledByFactor, add and printf, then
    // the inherited getTag.
    Records() {
        parts->addFunction("getTag", &TaggedPart::getTag);
        widgets->addConstructor<>();
        widgets->addConstructor<int>("5");
        widgets->addFunction("scaledByFactor", &Widget::scaled, "2 * 1000000");
        widgets->addFunction("add", addTo, ",1");
        widgets->add_function("printf", new ExternClassStackFunction<Widget>(printfLike, 1, ",..."));
        widgets->addBaseClass(parts.get());
    }
};

// Runs entry `function` of the record on the object with int arguments.
std::string call(ExternClassBase *record, Widget *object, int function, std::initializer_list<int> arguments) {
    CallStack stack;
    // Pushed from last to first, so that the first argument ends on top: {1, 2} pushes 2 and then
    // 1.
    for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) stack->push().setInt(*it);
    record->run_function(object, function, nullptr, *stack);
    return info(stack->top());
}

TEST(ExternClassClone, TheCloneHasTheSameEntriesHooksAndBasesAndNoObjects) {
    Records records;
    Widget *owned = new Widget(3);
    // Gives the source an object, so that the zero counts expected of the clone stand against an
    // instance_counter of 1 in the source.
    records.widgets->add_constructed_object(owned);
    records.widgets->add_object(owned);

    // clone() hands over a raw pointer that the caller has to delete.
    std::unique_ptr<ExternClassBase> copy(records.widgets->clone());
    ASSERT_NE(copy, nullptr);
    ExternClassBase *clone = copy.get();
    ExternClassBase &source = *records.widgets;
    const auto cloned = Peek<Widget>::of(clone);
    const auto original = Peek<Widget>::of(&source);

    EXPECT_EQ(cloned.save_constructed_hook, original.save_constructed_hook);
    EXPECT_EQ(cloned.restore_constructed_hook, original.restore_constructed_hook);
    EXPECT_EQ(cloned.save_object_hook, nullptr);
    EXPECT_EQ(cloned.manage_all, 1);
    EXPECT_TRUE(clone->get_pointer_type() == source.get_pointer_type());
    ASSERT_EQ(cloned.base_classes.size(), 1);
    // Base records are shared and not cloned, so parts has to outlive the clone as well.
    EXPECT_EQ(cloned.base_classes[0], records.parts.get());
    EXPECT_EQ(cloned.base_classes.getCapacity(), 1);

    ASSERT_EQ(clone->get_num_constructors(), 2);
    EXPECT_EQ(cloned.constructors.getCapacity(), 2);
    for (int i = 0; i < 2; i++) {
        // Separate adapters are what lets either record be deleted without harm to the other.
        EXPECT_NE(cloned.constructors[i], original.constructors[i]);
        EXPECT_EQ(clone->get_constructor_num_args(i), source.get_constructor_num_args(i));
        EXPECT_EQ(clone->get_constructor_defaults(i), source.get_constructor_defaults(i));
    }

    ASSERT_EQ(clone->get_num_functions(), source.get_num_functions());
    EXPECT_EQ(cloned.functions.getCapacity(), cloned.functions.size());
    for (int i = 0; i < source.get_num_functions(); i++) {
        const ExternClassFunctionInfo &a = source.get_function_info(i), &b = clone->get_function_info(i);
        EXPECT_EQ(a.name, b.name) << i;
        EXPECT_TRUE(source.get_function_type(i) == clone->get_function_type(i)) << i;
        EXPECT_EQ(source.get_function_defaults(i), clone->get_function_defaults(i)) << i;
        EXPECT_EQ(source.get_function_num_args(i), clone->get_function_num_args(i)) << i;
        EXPECT_EQ(a.base_index, b.base_index) << i;
        EXPECT_EQ(a.function_index, b.function_index) << i;
        // Own entries get their own adapter; inherited ones stay without.
        EXPECT_EQ(b.function == nullptr, a.function == nullptr) << i;
        // For an inherited entry both pointers are null, and the inequality would fail.
        if (a.function) {
            EXPECT_NE(a.function, b.function) << i;
        }
        // Texts are separate objects of exactly their size.
        if (a.defaults) {
            // Checked first, because a null copy would also pass the inequality that follows.
            ASSERT_NE(b.defaults, nullptr);
            EXPECT_NE(a.defaults, b.defaults);
        }
        // The lookup returns i because no two entries here share both name and count.
        EXPECT_EQ(clone->get_function(a.name.get(), a.num_args), i);
    }
    // Names are assigned: eight characters or more take n + n/2 + 2 bytes.
    const int scaled = clone->get_function("scaledByFactor", 1);
    // scaledByFactor has 14 characters, which gives 14 + 7 + 2 = 23. Its default text has 11,
    // which gives the 12 expected below.
    EXPECT_EQ(clone->get_function_info(scaled).name.getCapacity(), 14 + 7 + 2);
    // Texts are exact copies: length + 1 bytes past the inline buffer.
    EXPECT_EQ(clone->get_function_info(scaled).defaults->getCapacity(), 12);
    EXPECT_EQ(clone->get_function_info(clone->get_function("getTag", 0)).function, nullptr);

    EXPECT_EQ(clone->get_num_objects(), 0);
    EXPECT_EQ(cloned.constructed_objects.size(), 0);
    EXPECT_EQ(cloned.instance_counter, 0);
    EXPECT_EQ(original.instance_counter, 1);
}

TEST(ExternClassClone, AnEmptyRecordClonesToAnEmptyRecord) {
    // With no hooks, entries or bases, clone() still has to return a record, not null.
    ExternClass<TaggedPart> empty(nullptr, nullptr, nullptr, nullptr, 0);
    std::unique_ptr<ExternClassBase> copy(empty.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_num_functions(), 0);
    EXPECT_EQ(copy->get_num_constructors(), 0);
    EXPECT_EQ(copy->get_num_base_classes(), 0);
}

// Either record may be deleted first; the other keeps calling its methods,
// inherited ones through the shared base, with its own texts.
TEST(ExternClassClone, SourceAndCloneOutliveEachOtherInEitherOrder) {
    for (const bool sourceFirst : {true, false}) {
        Records records;
        std::unique_ptr<ExternClassBase> clone(records.widgets->clone());
        ASSERT_NE(clone, nullptr);
        std::unique_ptr<ExternClassBase> survivor;
        if (sourceFirst) {
            // The base record in records.parts stays alive in both branches, and the survivor
            // needs it to reach getTag.
            records.widgets.reset();
            survivor = std::move(clone);
        } else {
            clone.reset();
            // release() gives up the source without deleting it, so the survivor is the source
            // itself after its clone is gone.
            survivor.reset(records.widgets.release());
        }
        // With a value of 4 the results are 4 * 3 = 12, 4 + 1 + 2 = 7 and 10 + 4 = 14; the last 7
        // is the tag.
        Widget widget(4);
        EXPECT_EQ(call(survivor.get(), &widget, survivor->get_function("scaledByFactor", 1), {3}), "int: 12");
        EXPECT_EQ(call(survivor.get(), &widget, survivor->get_function("add", 2), {1, 2}), "int: 7");
        EXPECT_EQ(call(survivor.get(), &widget, survivor->get_function("printf", 1), {10}), "int: 14");
        EXPECT_EQ(call(survivor.get(), &widget, survivor->get_function("getTag", 0), {}), "int: 7");
        EXPECT_STREQ(survivor->get_function_defaults(survivor->get_function("add", 2)).get(), ",1");
        EXPECT_STREQ(survivor->get_constructor_defaults(1).get(), "5");
    }
}

TEST(ExternClassClone, MethodAdaptersCloneWithTheirFunctionCountAndText) {
    struct Row {
        const char *name;
        // A plain function pointer; the lambdas in the rows convert to it because they capture
        // nothing.
        ExternClassFunctionBase<Widget> *(*make)();
        int numArgs;
        // Empty both for a null text and for an empty one, since the adapters report the same for
        // the two.
        const char *defaults;
        std::initializer_list<int> arguments;
        const char *result;
    };
    const Row rows[] = {
        {"stack form", []() -> ExternClassFunctionBase<Widget> * {
             return new ExternClassStackFunction<Widget>(printfLike, 1, ",...");
         }, 1, ",...", {5}, "int: 7"},
        {"member, text", []() -> ExternClassFunctionBase<Widget> * {
             return new ExternClassFunctionFor<Widget, decltype(&Widget::scaled)>(&Widget::scaled, "2");
         }, 1, "2", {5}, "int: 10"},
        {"free function, no text", []() -> ExternClassFunctionBase<Widget> * {
             return new ExternClassFunctionFor<Widget, decltype(&addTo)>(addTo, nullptr);
         }, 2, "", {5, 6}, "int: 13"},
        {"const member, empty text", []() -> ExternClassFunctionBase<Widget> * {
             return new ExternClassFunctionFor<Widget, decltype(&Widget::doubled)>(&Widget::doubled, "");
         }, 0, "", {}, "int: 4"},
    };
    for (const Row &row : rows) {
        std::unique_ptr<ExternClassFunctionBase<Widget>> source(row.make());
        std::unique_ptr<ExternClassFunctionBase<Widget>> copy(source->clone());
        ASSERT_NE(copy, nullptr) << row.name;
        std::unique_ptr<ExternClassFunctionBase<Widget>> copyOfCopy(copy->clone());
        // Kept for its address alone, since the String may be gone after source.reset(). Both
        // copies exist before that reset, so neither can have reused the memory of the source's
        // text.
        const String *sourceText = &source->get_defaults();
        source.reset();
        for (ExternClassFunctionBase<Widget> *adapter : {copy.get(), copyOfCopy.get()}) {
            EXPECT_EQ(adapter->get_num_args(), row.numArgs) << row.name;
            EXPECT_STREQ(adapter->get_defaults().get(), row.defaults) << row.name;
            if (*row.defaults) {
                EXPECT_NE(&adapter->get_defaults(), sourceText) << row.name;
            } else {
                // A null text and an empty one both lead to the shared object of
                // ExternDefaults::empty(), so here the addresses are equal, while a real text is
                // copied for each adapter.
                EXPECT_EQ(&adapter->get_defaults(), &ExternDefaults::empty()) << row.name;
            }
            // The value 2 gives 5 + 2 = 7, 2 * 5 = 10, 2 + 5 + 6 = 13 and 2 * 2 = 4 for the rows
            // in order. A fresh stack per adapter keeps one result from being taken for the next.
            Widget widget(2);
            CallStack stack;
            for (auto it = std::rbegin(row.arguments); it != std::rend(row.arguments); ++it)
                stack->push().setInt(*it);
            adapter->run(&widget, nullptr, *stack);
            EXPECT_EQ(info(stack->top()), row.result) << row.name;
        }
    }
}

}  // namespace
}  // namespace Orvanel
