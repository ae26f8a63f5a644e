// Objects that scripts make and drop: construction into both tables, failed
// constructions that leave no trace, managed objects that die with their
// last reference, deletion by handle across records, clearing, the record's
// own destruction, and an owner that frees objects it handed out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/script/binding/support/ToyObjects.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;
using ScriptTest::messageOf;

namespace {

// `new` runs the adapter, then enters the object as owned and gives it an
// id with no references; the value the machine pushes takes the first.
TEST(ExternObjectLifetime, ConstructEntersBothTablesWithoutAReference) {
    ToyWorld world;
    EXPECT_EQ(world.make(*world.counters, 2, {intArg(1), intArg(2)}), 0);
    auto *object = static_cast<Counter *>(world.counters->get_object(0, 0));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, 12) << "the first script argument is the first parameter";
    EXPECT_EQ(world.counters->find_constructed_object(object), 0);
    EXPECT_EQ(world.counters->references(0), 0);
    EXPECT_FALSE(world.counters->managed(object));
    {
        Variable value = world.handle("Counter", 0);
        EXPECT_EQ(world.counters->references(0), 1);
        Variable copy(value);
        EXPECT_EQ(world.counters->references(0), 2);
    }
    EXPECT_EQ(world.counters->references(0), 0);
    EXPECT_EQ(toysDestroyed().load(), 0) << "an unmanaged object outlives its references";
    EXPECT_EQ(world.make(*world.counters, 1, {intArg(5)}), 1);
    EXPECT_EQ(world.counters->get_instance(1), 1);
}

// A constructor or a conversion that throws, or an allocation that fails,
// leaves both tables as they were, the top lowered by the slots taken, and
// no memory behind.
TEST(ExternObjectLifetime, FailedConstructionLeavesNoTrace) {
    ToyWorld world;
    world.make(*world.fragiles, 0, {intArg(1)});
    const Setter vector = [](Variable &slot) { slot = ScriptTest::V3(1, 2, 3); };
    const struct {
        const char *what;
        ExternClassBase *record;
        int constructor;
        std::vector<Setter> arguments;
        int taken;
        std::string message;
    } rows[] = {
        {"throwing constructor", world.fragiles, 0, {intArg(-4)}, 1, "Fragile::Fragile(): negative value -4\n"},
        {"conversion of the first", world.counters, 2, {vector, intArg(1)}, 1,
         "Variable::getIntSafe(): can't convert vec3 to int\n"},
        {"conversion of the second", world.counters, 2, {intArg(1), vector}, 2,
         "Variable::getIntSafe(): can't convert vec3 to int\n"},
        {"failed allocation", world.fragiles, 0, {intArg(3)}, 1,
         "ExternClass::construct(): can't create object in \"Orvanel::BindingTest::Fragile*\" class\n"},
        {"constructor index", world.fragiles, 1, {}, 0,
         "ExternClass::construct(): bad constructor 1 in \"Orvanel::BindingTest::Fragile*\" class\n"},
    };
    for (const auto &row : rows) {
        Fragile::failAllocations() = std::string(row.what) == "failed allocation";
        const int objectsBefore = row.record->get_num_objects();
        const int blocksBefore = Fragile::live();
        CallStack stack;
        const int entry = stack.pushArguments(row.arguments);
        EXPECT_EQ(messageOf([&] { row.record->construct(row.constructor, world.interpreter.get(), *stack); }),
                  row.message)
            << row.what;
        Fragile::failAllocations() = false;
        EXPECT_EQ(stack->getTop(), entry - row.taken) << row.what;
        EXPECT_EQ(row.record->get_num_objects(), objectsBefore) << row.what;
        EXPECT_EQ(Fragile::live(), blocksBefore) << row.what << ": the memory came back";
    }
    EXPECT_EQ(world.fragiles->constructed_objects.size(), 1);
    EXPECT_EQ(world.counters->constructed_objects.size(), 0);
    EXPECT_EQ(world.fragiles->constructed_map.size(), 1);
    EXPECT_EQ(world.make(*world.fragiles, 0, {intArg(2)}), 1) << "nothing was half registered";
}

// A managed object dies exactly once, at its last release: its ids go in
// every record that had one and its slot empties. A stale handle's release
// never touches the entry that reused the id.
TEST(ExternObjectLifetime, ManagedObjectDiesWithItsLastReference) {
    ToyWorld world;
    const int id = world.make(*world.boxes, 0);
    void *box = world.boxes->get_object(id, 0);
    ASSERT_TRUE(world.boxes->managed(box));
    // The same object is also known to another record, as after a cast.
    const int foreign = world.counters->add_object(box);
    Variable first = world.handle("Box", id);
    {
        Variable second = world.handle("Box", id);
        EXPECT_EQ(world.boxes->references(id), 2);
    }
    EXPECT_EQ(toysDestroyed().load(), 0);
    first.setInt(0);
    EXPECT_EQ(toysDestroyed().load(), 1);
    EXPECT_EQ(world.boxes->get_object(id, 0), nullptr);
    EXPECT_EQ(world.counters->get_object(foreign, 0), nullptr) << "the id in the other record went too";
    EXPECT_EQ(world.boxes->find_constructed_object(box), -1);
    EXPECT_EQ(world.boxes->constructed_objects[0], nullptr);
    EXPECT_EQ(world.boxes->managed_objects.size(), 0);
    EXPECT_EQ(world.boxes->references(id), 0);

    // The id comes back with a new instance; the old handle's release and
    // delete do nothing to the new object.
    EXPECT_EQ(world.make(*world.boxes, 0), id);
    Variable fresh = world.handle("Box", id);
    Variable stale;
    stale.setExternClass(world.classOf("Box"), id, 0);
    stale.setInt(0);
    world.boxes->release_object(id, 0, world.interpreter.get());
    world.boxes->destructor(id, 0, world.interpreter.get());
    EXPECT_EQ(world.boxes->references(id), 1);
    EXPECT_EQ(toysDestroyed().load(), 1);
    fresh.setInt(0);
    EXPECT_EQ(toysDestroyed().load(), 2);
}

// `delete`: a foreign object gives the record's message and nothing
// changes; a second delete and a stale handle are no-ops; an object with
// ids in two records loses both; an id beyond the table fails.
TEST(ExternObjectLifetime, DestructorDeletesOnlyWhatTheRecordOwns) {
    ToyWorld world;
    Interpreter *interpreter = world.interpreter.get();
    Counter native;
    const int nativeId = world.counters->add_object(&native);
    EXPECT_EQ(messageOf([&] { world.counters->destructor(nativeId, 0, interpreter); }),
              "ExternClass::destructor(): object is not constructed in \"Orvanel::BindingTest::Counter*\" class\n");
    EXPECT_EQ(world.counters->get_object(nativeId, 0), &native);

    const int id = world.make(*world.counters, 0);
    void *object = world.counters->get_object(id, 1);
    // Seen as an Animal too: a delete through that handle is refused, since
    // the Animal record did not make it.
    const int asAnimal = world.animals->add_object(object);
    EXPECT_EQ(messageOf([&] { world.animals->destructor(asAnimal, 0, interpreter); }),
              "ExternClass::destructor(): object is not constructed in \"Orvanel::BindingTest::Animal*\" class\n");
    world.counters->destructor(id, 1, interpreter);
    EXPECT_EQ(toysDestroyed().load(), 1);
    EXPECT_EQ(world.counters->get_object(id, 1), nullptr);
    EXPECT_EQ(world.animals->get_object(asAnimal, 0), nullptr) << "both ids went";
    EXPECT_EQ(world.counters->constructed_free.size(), 1);
    world.counters->destructor(id, 1, interpreter);
    world.counters->destructor(-1, 0, interpreter);
    EXPECT_EQ(toysDestroyed().load(), 1) << "a second delete does nothing";
    EXPECT_EQ(messageOf([&] { world.counters->destructor(7, 0, interpreter); }),
              "ExternClass::get_object(): bad object 7 in \"Orvanel::BindingTest::Counter*\" class\n");
    // Without an Interpreter the record still frees its own id.
    const int alone = world.make(*world.counters, 0);
    world.counters->destructor(alone, world.counters->get_instance(alone), nullptr);
    EXPECT_EQ(toysDestroyed().load(), 2);
    EXPECT_EQ(world.counters->get_object(alone, world.counters->get_instance(alone)), nullptr);
}

// clear deletes the live slots only, drops every id (also of objects it
// does not own) and keeps counting instances.
TEST(ExternObjectLifetime, ClearDeletesLiveSlotsAndKeepsCounting) {
    ToyWorld world;
    Interpreter *interpreter = world.interpreter.get();
    for (int i = 0; i < 3; i++) world.make(*world.counters, 1, {intArg(i)});
    world.counters->destructor(1, 1, interpreter);
    Counter native;
    world.counters->add_object(&native);
    EXPECT_EQ(toysDestroyed().load(), 1);
    world.counters->clear();
    EXPECT_EQ(toysDestroyed().load(), 3) << "indices 0 and 2, not the freed 1 nor the native object";
    EXPECT_EQ(world.counters->get_num_objects(), 0);
    EXPECT_EQ(world.counters->constructed_objects.size(), 0);
    EXPECT_EQ(world.counters->find_object(&native), -1);
    EXPECT_EQ(world.make(*world.counters, 0), 0);
    EXPECT_EQ(world.counters->get_instance(0), 4) << "instances 0 to 3 were handed out before";
    EXPECT_EQ(world.counters->add_constructed_object(&native), 1);
    world.counters->remove_constructed_object(1);
}

// Destroying a record deletes each object it still owns exactly once, and
// nothing it only has an id for.
TEST(ExternObjectLifetime, RecordDestructionDeletesOwnedObjectsOnce) {
    toysDestroyed() = 0;
    Counter native;
    {
        ObjectProbe<Counter> record;
        record.addConstructor<>();
        CallStack stack;
        for (int i = 0; i < 3; i++) record.construct(0, nullptr, *stack);
        record.add_object(&native);
        record.destructor(1, 1, nullptr);
        EXPECT_EQ(toysDestroyed().load(), 1);
    }
    EXPECT_EQ(toysDestroyed().load(), 3);
}

// An owner that frees an object it handed to scripts forgets its ids first:
// the old handle then reads as no object in every record, even when a new
// object takes the same address.
TEST(ExternObjectLifetime, OwnerForgetsObjectsItHandedOut) {
    ToyWorld world;
    Interpreter *interpreter = world.interpreter.get();
    auto *kennels = new ObjectProbe<Kennel>();
    kennels->addFunction("dog", &Kennel::dog);
    interpreter->addExternClass("Kennel", kennels);
    Kennel kennel;
    kennel.adopt();
    kennel.adopt();

    CallStack stack;
    stack.pushArguments({intArg(1)});
    kennels->run_function(&kennel, 0, interpreter, *stack);
    Variable dog(stack->top());
    stack->top().setInt(0);
    ASSERT_EQ(dog.getType(), Variable::EXTERN_CLASS);
    const int id = dog.payload.handle.object;
    const int instance = dog.payload.handle.instance;
    EXPECT_EQ(world.dogs->get_object(id, instance), kennel.dogs[1]);
    const int asAnimal = world.animals->add_object(kennel.dogs[1]);
    EXPECT_EQ(world.dogs->references(id), 1);

    kennel.free(interpreter, 1);
    EXPECT_EQ(world.dogs->get_object(id, instance), nullptr);
    EXPECT_EQ(world.animals->get_object(asAnimal, 0), nullptr);
    EXPECT_EQ(messageOf([&] { world.dogs->run_function(id, instance, 0, interpreter, *stack); }),
              "ExternClass::run_function(): object is NULL in \"Orvanel::BindingTest::Dog*\" class\n");
    // The freed id is reused with a new instance; the old handle stays stale.
    kennel.adopt();
    EXPECT_EQ(world.dogs->add_object(kennel.dogs[2]), id);
    EXPECT_EQ(world.dogs->get_object(id, instance), nullptr);
    dog.setInt(0);
    EXPECT_EQ(world.dogs->references(id), 0);
}

}  // namespace
