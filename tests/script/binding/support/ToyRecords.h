#pragma once
// Toy native classes and helpers for the class-record tests: a base bound at
// offset 0 with a derived class, a class with two bases, adapters that count
// their deletions, a record that shows its tables, and a method call on a
// raw VM stack checked against the call contract.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/binding/ExternClassRecord.h"
#include "tests/script/binding/support/StackCall.h"

namespace Orvanel::BindingTest {

// A base class with its part at the start of every derived object.
struct ToyBase {
    virtual ~ToyBase() = default;
    virtual int kind() const { return 1; }
    int tag = 7;
};
struct Toy : ToyBase {
    int kind() const override { return 2; }
    int value = 0;
};
struct ToyLeaf : Toy {
    int kind() const override { return 3; }
};

// Adapters of the toy that touch no object: a constant and the argument back.
inline int one(Toy *) { return 1; }
inline int same(Toy *, int a) { return a; }

// The object that the last toy member call saw as `this`.
inline const void *&seenThis() {
    static const void *object = nullptr;
    return object;
}

// Two bases, like the pooled document classes: member-function pointers
// of it may carry an adjustment of the object address. (Not polymorphic:
// the sanitizer's dynamic-type check does not follow such adjustments.)
struct FirstPart {
    long first = 11;
};
struct SecondPart {
    int second() const {
        seenThis() = this;
        return static_cast<int>(secondValue);
    }
    long secondValue = 22;
};
struct TwoBases : FirstPart, SecondPart {
    int sum(int a) const {
        seenThis() = this;
        return static_cast<int>(first + secondValue) + a;
    }
};

// A record with its tables in view.
template <class T>
class RecordProbe : public ExternClass<T> {
public:
    using ExternClass<T>::ExternClass;
    using ExternClass<T>::functions;
    using ExternClass<T>::constructors;
    using ExternClass<T>::base_classes;
    using ExternClass<T>::save_constructed_hook;
    using ExternClass<T>::restore_constructed_hook;
    using ExternClass<T>::save_object_hook;
    using ExternClass<T>::restore_object_hook;
    using ExternClass<T>::manage_all;
    using ExternClass<T>::instance_counter;
};

// Deletions of counting adapters since the last reset.
inline int &deletedAdapters() {
    static int count = 0;
    return count;
}

// An adapter of kind A that counts its deletion.
template <class A>
class Counted : public A {
public:
    using A::A;
    ~Counted() override { deletedAdapters()++; }
};

// A method adapter of T from a callable, counting its deletion.
template <class T, class Fn>
ExternClassFunctionBase<T> *countedMethod(Fn function, const char *defaults = nullptr) {
    return new Counted<ExternClassFunctionFor<T, Fn>>(function, defaults);
}

// Runs entry `function` of the record on the object with the arguments
// pushed last to first above a guard, and checks the contract: the top
// ends n - 1 lower (one higher for n = 0), the guard is untouched and the
// popped slots above the result keep their values. Answers the result.
inline std::string callMethod(ExternClassBase &record, void *object, int function,
                              const std::vector<Setter> &arguments, Interpreter *interpreter = nullptr) {
    CallStack stack;
    const int entry = stack.pushArguments(arguments);
    const int n = static_cast<int>(arguments.size());
    std::vector<std::string> before;
    for (int slot = entry - n + 2; slot <= entry; slot++) before.push_back(info((*stack)[slot]));

    record.run_function(object, function, interpreter, *stack);

    EXPECT_EQ(stack->getTop(), entry - n + 1);
    EXPECT_EQ(info((*stack)[0]), "string: \"guard\"");
    for (int slot = entry - n + 2, k = 0; slot <= entry; slot++, k++)
        EXPECT_EQ(info((*stack)[slot]), before[k]) << "popped slot " << slot << " changed";
    return info(stack->top());
}

inline Setter intArgument(int value) {
    return [value](Variable &slot) { slot.setInt(value); };
}

// A name made of a prefix and a number: "m0", "m1", ...
inline std::string numbered(const char *prefix, int number) {
    char name[128];
    snprintf(name, sizeof(name), "%s%d", prefix, number);
    return name;
}

// Arguments 1, 2, ..., n as ints.
inline std::vector<Setter> countingArguments(int n) {
    std::vector<Setter> arguments;
    for (int i = 1; i <= n; i++) arguments.push_back(intArgument(i));
    return arguments;
}

}  // namespace Orvanel::BindingTest
