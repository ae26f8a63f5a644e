#pragma once
// Toy native classes for the object side of the class records: one that
// counts its destructor calls, one whose record manages every object, a
// base chain Animal <- Dog <- Puppy, one with its own allocation that can
// fail or throw, and an owner that hands out objects it keeps. A world
// registers their records with a real Interpreter and binds the thread, so
// script values count their references as the machine's values do.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "script/binding/ExternClassRecord.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"
#include "tests/script/binding/support/StackCall.h"
#include "tests/script/support/ObjectProbe.h"

namespace Orvanel::BindingTest {

// Destructor calls of the counting toys since the last reset; toys die on
// several threads in the thread test.
inline std::atomic<int> &toysDestroyed() {
    static std::atomic<int> count{0};
    return count;
}

struct Counter {
    Counter() = default;
    explicit Counter(int value) : value(value) {}
    // The first parameter is the first script argument: 1, 2 gives 12.
    Counter(int tens, int ones) : value(tens * 10 + ones) {}
    ~Counter() { toysDestroyed()++; }
    int get() const { return value; }
    int add(int amount) { return value += amount; }
    int value = 0;
};

// Its record is made with the manage-all flag.
struct Box {
    ~Box() { toysDestroyed()++; }
    int size = 3;
};

// The object a toy method last ran on, and which method it was.
struct Seen {
    const void *object = nullptr;
    std::string method;
};
inline Seen &seen() {
    static Seen last;
    return last;
}

struct Animal {
    virtual ~Animal() { toysDestroyed()++; }
    int legs() const {
        seen() = {this, "Animal::legs"};
        return 4;
    }
};
struct Dog : Animal {
    int bark() const {
        seen() = {this, "Dog::bark"};
        return 1;
    }
};
struct Puppy : Dog {
    int age() const {
        seen() = {this, "Puppy::age"};
        return 2;
    }
};

// Its own allocation, counted; it can be told to fail, and its constructor
// throws for a negative value.
struct Fragile {
    explicit Fragile(int value) : value(value) {
        if (value < 0) throwError("Fragile::Fragile(): negative value %d\n", value);
    }
    static void *operator new(std::size_t size) {
        if (failAllocations()) return nullptr;
        live()++;
        return ::operator new(size);
    }
    static void operator delete(void *pointer) {
        live()--;
        ::operator delete(pointer);
    }
    static bool &failAllocations() {
        static bool fail = false;
        return fail;
    }
    // Blocks taken and not given back.
    static int &live() {
        static int count = 0;
        return count;
    }
    int value;
};

// Keeps the dogs it hands out by pointer; frees one when told, forgetting
// its ids first as every such owner must.
struct Kennel {
    ~Kennel() {
        for (Dog *dog : dogs) delete dog;
    }
    Dog *dog(int index) { return dogs[index]; }
    int adopt() {
        dogs.push_back(new Dog());
        return static_cast<int>(dogs.size()) - 1;
    }
    void free(Interpreter *interpreter, int index) {
        removeExternObjectIds(interpreter, dogs[index]);
        delete dogs[index];
        dogs[index] = nullptr;
    }
    std::vector<Dog *> dogs;
};

// The toy records registered with a real Interpreter (which owns them), and
// the thread bound to it for the world's lifetime.
class ToyWorld {
public:
    ToyWorld() : interpreter(std::make_unique<Interpreter>()) {
        counters = new ObjectProbe<Counter>();
        counters->template addConstructor<>();
        counters->template addConstructor<int>();
        counters->template addConstructor<int, int>();
        counters->addFunction("get", &Counter::get);
        counters->addFunction("add", &Counter::add);
        boxes = new ObjectProbe<Box>(nullptr, nullptr, nullptr, nullptr, 1);
        boxes->template addConstructor<>();
        animals = new ObjectProbe<Animal>();
        animals->template addConstructor<>();
        animals->addFunction("legs", &Animal::legs);
        dogs = new ObjectProbe<Dog>();
        dogs->template addConstructor<>();
        dogs->addFunction("bark", &Dog::bark);
        dogs->addBaseClass(animals);
        puppies = new ObjectProbe<Puppy>();
        puppies->template addConstructor<>();
        puppies->addFunction("age", &Puppy::age);
        puppies->addBaseClass(dogs);
        fragiles = new ObjectProbe<Fragile>();
        fragiles->template addConstructor<int>();
        interpreter->addExternClass("Counter", counters);
        interpreter->addExternClass("Box", boxes);
        interpreter->addExternClass("Animal", animals);
        interpreter->addExternClass("Dog", dogs);
        interpreter->addExternClass("Puppy", puppies);
        interpreter->addExternClass("Fragile", fragiles);
        interpreter->enterContext();
        toysDestroyed() = 0;
    }
    ~ToyWorld() {
        interpreter->leaveContext();
        interpreter.reset();
    }

    int classOf(const char *name) { return interpreter->findExternClass(name); }

    // A script `new`: the arguments pushed last to first, then construct.
    // Checks that exactly the arguments were popped.
    int make(ExternClassBase &record, int constructor, const std::vector<Setter> &arguments = {}) {
        CallStack stack;
        const int entry = stack.pushArguments(arguments);
        const int id = record.construct(constructor, interpreter.get(), *stack);
        EXPECT_EQ(stack->getTop(), entry - static_cast<int>(arguments.size()));
        return id;
    }
    // A script value holding the handle, as the machine makes it after `new`.
    Variable handle(const char *className, int id) {
        Variable value;
        value.setExternClass(classOf(className), id, interpreter->getExternClass(classOf(className))->get_instance(id));
        return value;
    }

    std::unique_ptr<Interpreter> interpreter;
    ObjectProbe<Counter> *counters;
    ObjectProbe<Box> *boxes;
    ObjectProbe<Animal> *animals;
    ObjectProbe<Dog> *dogs;
    ObjectProbe<Puppy> *puppies;
    ObjectProbe<Fragile> *fragiles;
};

inline Setter intArg(int value) {
    return [value](Variable &slot) { slot.setInt(value); };
}

}  // namespace Orvanel::BindingTest
