// Method calls that start from a script handle: own and inherited methods
// through the untyped form, the typed form over a base chain, and the
// failures of both forms for stale, null, foreign and out-of-range handles.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/BaseObject.h"
#include "tests/script/binding/support/ToyObjects.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;
using ScriptTest::messageOf;

namespace {

// Calls entry `function` on the handle, untyped or typed; answers the
// result as text and checks that one slot was pushed.
std::string callHandle(ToyWorld &world, ExternClassBase &record, int id, int instance, int function,
                       const ExternTypeId *type = nullptr) {
    CallStack stack;
    stack.pushArguments({});
    if (type)
        record.run_function(id, instance, function, *type, world.interpreter.get(), *stack);
    else
        record.run_function(id, instance, function, world.interpreter.get(), *stack);
    EXPECT_EQ(stack->getTop(), 1);
    return info(stack->top());
}

// The untyped form runs own entries and entries inherited over two levels,
// always on the very object the handle names.
TEST(ExternObjectDispatch, HandleRunsOwnAndInheritedMethods) {
    ToyWorld world;
    const int id = world.make(*world.puppies, 0);
    void *puppy = world.puppies->get_object(id, 0);
    const struct {
        const char *name;
        const char *result;
        const char *method;
    } rows[] = {
        {"age", "int: 2", "Puppy::age"},
        {"bark", "int: 1", "Dog::bark"},
        {"legs", "int: 4", "Animal::legs"},
    };
    for (const auto &row : rows) {
        seen() = {};
        const int function = world.puppies->get_function(row.name, 0);
        EXPECT_EQ(callHandle(world, *world.puppies, id, 0, function), row.result) << row.name;
        EXPECT_EQ(seen().method, row.method);
        EXPECT_EQ(seen().object, puppy);
    }
}

// The typed form looks the object up in the receiving record and runs the
// function index of the record that holds the identity, down the chain
// Puppy <- Dog <- Animal.
TEST(ExternObjectDispatch, TypedCallRunsInTheRecordOfTheIdentity) {
    ToyWorld world;
    const int id = world.make(*world.puppies, 0);
    void *puppy = world.puppies->get_object(id, 0);
    const struct {
        ExternTypeId type;
        ExternClassBase *owner;
        const char *name;
        const char *method;
    } rows[] = {
        {ExternTypeId::get<Animal *>(), world.animals, "legs", "Animal::legs"},
        {ExternTypeId::get<const Animal &>(), world.animals, "legs", "Animal::legs"},
        {ExternTypeId::get<Dog *>(), world.dogs, "bark", "Dog::bark"},
        {ExternTypeId::get<Dog *>(), world.dogs, "legs", "Animal::legs"},
        {ExternTypeId::get<Puppy &>(), world.puppies, "age", "Puppy::age"},
    };
    for (const auto &row : rows) {
        seen() = {};
        EXPECT_EQ(world.puppies->find_class(row.type), row.owner);
        const int function = row.owner->get_function(row.name, 0);
        callHandle(world, *world.puppies, id, 0, function, &row.type);
        EXPECT_EQ(seen().method, row.method) << row.type.name() << " " << row.name;
        EXPECT_EQ(seen().object, puppy);
    }
}

// Every way a handle can fail, in both forms, byte for byte.
TEST(ExternObjectDispatch, FailuresNameTheOperationAndTheClass) {
    ToyWorld world;
    const int id = world.make(*world.dogs, 0);
    world.make(*world.dogs, 0);
    world.dogs->destructor(1, 1, world.interpreter.get());
    const ExternTypeId dogType = ExternTypeId::get<Dog *>();
    const ExternTypeId counterType = ExternTypeId::get<Counter *>();
    const std::string DOG = " in \"Orvanel::BindingTest::Dog*\" class\n";
    const std::string IS_NULL = "ExternClass::run_function(): object is NULL" + DOG;
    const struct {
        const char *what;
        int id;
        int instance;
        const ExternTypeId *type;
        std::string message;
    } rows[] = {
        {"null handle", -1, 0, nullptr, IS_NULL},
        {"null handle, typed", -1, 0, &dogType, IS_NULL},
        {"stale instance", id, 5, nullptr, IS_NULL},
        {"stale instance, typed", id, 5, &dogType, IS_NULL},
        {"freed id", 1, 1, nullptr, IS_NULL},
        {"freed id, typed", 1, 1, &dogType, IS_NULL},
        {"beyond the table", 2, 0, nullptr, "ExternClass::get_class_interface(): bad object 2" + DOG},
        {"beyond the table, typed", 2, 0, &dogType, "ExternClass::get_object(): bad object 2" + DOG},
        {"negative id", -3, 0, nullptr, "ExternClass::get_class_interface(): bad object -3" + DOG},
        {"unrelated identity", id, 0, &counterType,
         "ExternClass::run_function(): can't find \"Orvanel::BindingTest::Counter*\" base class" + DOG},
    };
    for (const auto &row : rows)
        EXPECT_EQ(messageOf([&] { callHandle(world, *world.dogs, row.id, row.instance, 0, row.type); }), row.message)
            << row.what;
    EXPECT_EQ(callHandle(world, *world.dogs, id, 0, 0), "int: 1") << "the lock was given back every time";
    EXPECT_EQ(messageOf([&] { callHandle(world, *world.dogs, id, 0, 12345); }),
              "ExternClass::run_function(): bad function 12345" + DOG);
}

// A watcher whose object has gone makes both forms fail with the name of the
// method; no registration installs one, so the test puts one in place.
TEST(ExternObjectDispatch, WatcherOfAGoneObjectGivesObjectIsDeleted) {
    ToyWorld world;
    const int id = world.make(*world.dogs, 0);
    OrvanelWeakHolder watcher;
    world.dogs->objects[id].interface = &watcher;
    EXPECT_EQ(world.dogs->get_class_interface(id, 0), &watcher);
    EXPECT_EQ(world.dogs->get_class_interface(id, 1), nullptr);
    const ExternTypeId animalType = ExternTypeId::get<Animal *>();
    const std::string DELETED = ", object is deleted in \"Orvanel::BindingTest::Dog*\" class\n";
    EXPECT_EQ(messageOf([&] { callHandle(world, *world.dogs, id, 0, 0); }),
              "ExternClass::run_function(): bark" + DELETED);
    EXPECT_EQ(messageOf([&] { callHandle(world, *world.dogs, id, 0, 0, &animalType); }),
              "ExternClass::run_function(): legs" + DELETED);
    world.dogs->objects[id].interface = nullptr;
    EXPECT_EQ(callHandle(world, *world.dogs, id, 0, 0, &animalType), "int: 4");
}

}  // namespace
