// The object sections of the class records in the compiled-state cache:
// exact bytes in both orders for an empty record, a constructed object with
// a hook, markers 1 and 2, free lists in list order and the managed set in
// address order; what a restore brings back; and the refusals of damaged
// sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/Blob.h"
#include "script/binding/ExternClassRecord.h"
#include "script/runtime/Interpreter.h"
#include "tests/script/runtime/support/StateCacheSupport.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {
namespace {

using StateCacheTest::bytesOf;
using StateCacheTest::fill;
using StateCacheTest::hexOf;

// Registered with both hooks, so its objects can be stored: `value` travels through the stream as
// a single int.
struct Note {
    int value = 0;
};
struct Shape {
    int sides = 0;
};
// Derives from Shape so that a Circle can also be handed out through Shape's record while Circle's
// record owns it.
struct Circle : Shape {
    int radius = 0;
};
// Registered without hooks. A record of this type can keep objects in its tables but has no way to
// write their contents or build them again.
struct Plain {
    int unused = 0;
};

// Writes one int and nothing else. restoreNote must read exactly as much, because the slot index
// follows directly in the stream and would otherwise be read from the wrong position.
void saveNote(Stream *stream, Note *note) { stream->writeInt(note->value); }
// Allocates the object that the restored slot will hold. The hook sets only the contents; the
// record puts the object back into its tables.
Note *restoreNote(Stream *stream) {
    Note *note = new Note();
    note->value = stream->readInt();
    return note;
}
// Stores `radius` alone, so `sides` of a restored Circle is 0 again whatever it was before the
// save.
void saveCircle(Stream *stream, Circle *circle) { stream->writeInt(circle->radius); }
Circle *restoreCircle(Stream *stream) {
    Circle *circle = new Circle();
    circle->radius = stream->readInt();
    return circle;
}

// A record with its tables in view.
template <class T>
struct Open : ExternClass<T> {
    using ExternClass<T>::ExternClass;
    using ExternClass<T>::instance_counter;
    using ExternClass<T>::constructed_objects;
    using ExternClass<T>::constructed_free;
    using ExternClass<T>::managed_objects;
    using ExternClass<T>::objects;
    using ExternClass<T>::objects_free;
};

// Hex of int32 values in an order, for building expected bytes.
std::string ints(std::initializer_list<int> values, int order) {
    // The order is set before the first write because it decides how each int is laid out: 0x0102
    // becomes "02 01 00 00" with STREAM_LSB and "00 00 01 02" with STREAM_MSB. The result has no
    // space at either end, so callers add their own around single bytes such as " 01 ".
    Blob blob;
    blob.setByteOrder(order);
    for (int value : values) blob.writeInt(value);
    return hexOf(bytesOf(blob));
}

// An interpreter with four registered records, built anew for each byte order so that slots, ids
// and instance numbers start from 0. The records stay reachable as Open pointers, which lets a
// test read the tables directly; World itself does not delete them.
struct World {
    Interpreter interpreter;
    Open<Note> *notes = new Open<Note>(saveNote, restoreNote);
    Open<Shape> *shapes = new Open<Shape>();
    Open<Circle> *circles = new Open<Circle>(saveCircle, restoreCircle);
    Open<Plain> *plains = new Open<Plain>();
    World() {
        circles->addBaseClass(shapes);
        interpreter.addExternClass("Note", notes);
        interpreter.addExternClass("Shape", shapes);
        interpreter.addExternClass("Circle", circles);
        interpreter.addExternClass("Plain", plains);
        // The context stays entered for the whole life of the World; the destructor leaves it,
        // before the interpreter member is destroyed.
        interpreter.enterContext();
    }
    ~World() { interpreter.leaveContext(); }
    // Looks the index up by pointer type, so expected bytes need not assume the position that
    // registration gave the record.
    int indexOf(ExternClassBase *record) { return interpreter.findExternClass(record->get_pointer_type()); }
};

// Saves into a new Blob and returns the bytes as text. Saving leaves the tables as they are, so a
// test can compare the bytes here and then save the same record again for its restore.
std::string constructedBytes(ExternClassBase *record, int order) {
    Blob blob;
    blob.setByteOrder(order);
    record->save_constructed_objects(&blob);
    return hexOf(bytesOf(blob));
}
// The same for the object section. This one needs the interpreter, since an object owned by
// another record is written with that record's class index.
std::string objectBytes(ExternClassBase *record, Interpreter *interpreter, int order) {
    Blob blob;
    blob.setByteOrder(order);
    record->save_objects(&blob, interpreter);
    return hexOf(bytesOf(blob));
}

TEST(StateCacheExtern, AnEmptyRecordWritesZeroCountsAndRestoresItsInstanceCounter) {
    for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        World world;
        // A value that no object accounts for: if 5 appears in the bytes and after the restore, it
        // was taken from the counter itself and not from the table size.
        world.plains->instance_counter = 5;
        // The three zeros are the counts of slots, free indices and managed objects. The instance
        // counter is not part of this section; it leads the object section below.
        EXPECT_EQ(constructedBytes(world.plains, order), ints({0, 0, 0}, order));
        const std::string objects = objectBytes(world.plains, &world.interpreter, order);
        EXPECT_EQ(objects, ints({5, 0, 0}, order));

        // A record with a counter of its own, so the 5 checked below must have come through the
        // stream.
        Open<Plain> fresh;
        Blob ordered;
        ordered.setByteOrder(order);
        world.plains->save_objects(&ordered, &world.interpreter);
        // Writing left the position at the end of the blob; the restore has to read from the
        // start.
        ordered.seekSet(0);
        fresh.restore_objects(&ordered, &world.interpreter);
        EXPECT_EQ(fresh.instance_counter, 5);
        EXPECT_EQ(fresh.objects.size(), 0);
        EXPECT_EQ(fresh.objects_free.size(), 0);
    }
}

TEST(StateCacheExtern, AConstructedObjectWithAHookComesBackWithItsHandle) {
    for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        World world;
        Note *note = new Note();
        // Two different low bytes, so a value written in the wrong byte order would show.
        note->value = 0x0102;
        ASSERT_EQ(world.notes->add_constructed_object(note), 0);
        ASSERT_EQ(world.notes->add_object(note), 0);
        // Raises the reference count of id 0, instance 0 to 1, which makes the saved count
        // distinguishable from the zero fields around it.
        world.notes->retain_object(0, 0, &world.interpreter);

        Blob constructed, objects;
        constructed.setByteOrder(order);
        objects.setByteOrder(order);
        world.notes->save_constructed_objects(&constructed);
        world.notes->save_objects(&objects, &world.interpreter);
        // n, byte 1, the hook's int, the index, no free indices, no managed.
        const std::string slot = ints({1}, order) + " 01 " + ints({0x0102, 0, 0, 0}, order);
        EXPECT_EQ(hexOf(bytesOf(constructed)), slot);
        // counter, n, references, instance, marker 1, index, no free ids.
        const std::string entry = ints({1, 1, 1, 0}, order) + " 01 " + ints({0, 0}, order);
        EXPECT_EQ(hexOf(bytesOf(objects)), entry);

        // Empties both tables, so what the checks below find was put there by the restore.
        world.notes->clear();
        constructed.seekSet(0);
        objects.seekSet(0);
        // The constructed section has to come first: marker 1 in the object section holds just a
        // slot index, which is looked up in the constructed table while the objects are restored.
        world.notes->restore_constructed_objects(&constructed);
        world.notes->restore_objects(&objects, &world.interpreter);
        Note *back = static_cast<Note *>(world.notes->get_object(0, 0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->value, 0x0102);
        // Lookup by address must work for the new object too, in the slot table and in the id
        // table.
        EXPECT_EQ(world.notes->find_constructed_object(back), 0);
        EXPECT_EQ(world.notes->find_object(back), 0);
        EXPECT_EQ(world.notes->instance_counter, 1);
        EXPECT_EQ(world.notes->objects[0].references, 1);
    }
}

// An object owned by Circle and handed out through Shape is written in
// Shape's table with marker 2: Circle's class index and its slot.
TEST(StateCacheExtern, AnObjectOfAnotherRecordIsNamedByThatRecordsIndex) {
    for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        World world;
        // Fills slot 0 so that the Circle under test gets index 1, which cannot be mistaken for a
        // neighbouring zero field in the expected bytes.
        world.circles->add_constructed_object(new Circle());  // slot 0 stays, slot 1 is ours
        Circle *circle = new Circle();
        circle->radius = 9;
        ASSERT_EQ(world.circles->add_constructed_object(circle), 1);
        // Shape's record gives out an id for an object it did not construct, so on saving it has
        // to name the owner through the interpreter.
        ASSERT_EQ(world.shapes->add_object(circle), 0);
        const int circleIndex = world.indexOf(world.circles);
        // In order: counter 1, one entry, 0 references because nothing retained it, instance 0,
        // marker 2, Circle's class index, slot 1, and no free ids.
        const std::string expected =
            ints({1, 1, 0, 0}, order) + " 02 " + ints({circleIndex, 1, 0}, order);
        EXPECT_EQ(objectBytes(world.shapes, &world.interpreter, order), expected);

        Blob circles, shapes;
        circles.setByteOrder(order);
        shapes.setByteOrder(order);
        world.circles->save_constructed_objects(&circles);
        world.shapes->save_objects(&shapes, &world.interpreter);
        world.shapes->clear();
        world.circles->clear();
        circles.seekSet(0);
        shapes.seekSet(0);
        // Circle's slots must be filled before Shape's table is read, because marker 2 refers to
        // an object in them by index.
        world.circles->restore_constructed_objects(&circles);
        world.shapes->restore_objects(&shapes, &world.interpreter);
        Circle *back = static_cast<Circle *>(world.shapes->get_object(0, 0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->radius, 9);
        // Both tables must lead to the same object; a second Circle with an equal radius would
        // pass the check above but not this one.
        EXPECT_EQ(back, world.circles->get_constructed_object(1));
    }
}

// Free lists keep their order, so the next id is the one freed last; slots
// whose objects did not come back stay null and are not free.
TEST(StateCacheExtern, FreeListsComeBackInOrderAndLostObjectsLeaveTheirSlotsTaken) {
    for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        World world;
        Plain *made[4];
        // The loop variable is a reference to the pointer, so `made` keeps the objects. Slot, id
        // and instance number all run from 0 to 3 together.
        for (Plain *&plain : made) {
            plain = new Plain();
            world.plains->add_constructed_object(plain);
            world.plains->add_object(plain);
        }
        // Freeing 2 and then 0 gives the free lists the order 2, 0, which differs from sorted
        // order, so a restore that rebuilt them by scanning the slots upwards would be noticed.
        world.plains->remove_constructed_object(2);
        world.plains->remove_constructed_object(0);
        world.plains->remove_object(2);
        world.plains->remove_object(0);
        // The test deletes the removed objects itself, after both tables have let go of them.
        delete made[2];
        delete made[0];
        // Slots 1 and 3 hold objects the record cannot store (no hook).
        const std::string constructed = ints({4}, order) + " 00 00 00 00 " + ints({2, 2, 0, 0}, order);
        // A freed slot and a live one without a hook both write byte 0, so the bytes 00 00 00 00
        // alone do not tell them apart. The free list that follows, two indices 2 and 0, does.
        EXPECT_EQ(constructedBytes(world.plains, order), constructed);
        // Ids 1 and 3 name owned objects: marker 1 with their slots.
        const std::string objects = ints({4, 4, 0, 0}, order) + " 00 " + ints({0, 1}, order) + " 01 " +
                                    ints({1, 0, 2}, order) + " 00 " + ints({0, 3}, order) + " 01 " +
                                    ints({3, 2, 2, 0}, order);
        // Counter 4 and four entries, each starting with references and instance. Freed ids 0 and
        // 2 keep their instance numbers and have marker 0; ids 1 and 3 have marker 1 and their
        // slot. The free list 2, 0 closes the section.
        EXPECT_EQ(objectBytes(world.plains, &world.interpreter, order), objects);

        Blob constructedBlob, objectBlob;
        constructedBlob.setByteOrder(order);
        objectBlob.setByteOrder(order);
        world.plains->save_constructed_objects(&constructedBlob);
        world.plains->save_objects(&objectBlob, &world.interpreter);
        world.plains->clear();
        constructedBlob.seekSet(0);
        objectBlob.seekSet(0);
        world.plains->restore_constructed_objects(&constructedBlob);
        world.plains->restore_objects(&objectBlob, &world.interpreter);
        ASSERT_EQ(world.plains->constructed_objects.size(), 4);
        // Slots 0 and 2 are null because they were freed, 1 and 3 because their objects could not
        // be stored.
        for (int i = 0; i < 4; i++) EXPECT_EQ(world.plains->constructed_objects[i], nullptr);
        ASSERT_EQ(world.plains->constructed_free.size(), 2);
        EXPECT_EQ(world.plains->constructed_free[0], 2);
        EXPECT_EQ(world.plains->constructed_free[1], 0);
        // Id 1 keeps its instance but has no object, and is not free.
        EXPECT_EQ(world.plains->objects[1].instance, 1);
        // Marker 1 led to slot 1, which came back empty, so the old handle yields null.
        EXPECT_EQ(world.plains->get_object(1, 1), nullptr);
        ASSERT_EQ(world.plains->objects_free.size(), 2);
        Plain *next = new Plain();
        // Index 0 was freed last and is handed out first, from the slot list and from the id list
        // alike.
        EXPECT_EQ(world.plains->add_constructed_object(next), 0);
        EXPECT_EQ(world.plains->add_object(next), 0);
        // The restored counter stands at 4, so reused id 0 gets instance 4 and differs from the
        // handle that had id 0 with instance 0.
        EXPECT_EQ(world.plains->get_instance(0), 4);
    }
}

TEST(StateCacheExtern, TheManagedSetIsWrittenInAddressOrder) {
    for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        World world;
        // The pointer comes first in the pair so that sorting orders the entries by address.
        std::vector<std::pair<Note *, int>> managed;
        for (int i = 0; i < 3; i++) {
            Note *note = new Note();
            note->value = i;
            const int index = world.notes->add_constructed_object(note);
            world.notes->manage_constructed_object(index);
            managed.emplace_back(note, index);
        }
        // Addresses need not rise in the order of allocation, so the expected sequence is worked
        // out at run time.
        std::sort(managed.begin(), managed.end());
        std::string expected = ints({3}, order);
        // Each slot is byte 1, the hook's int and the slot index; the last two are equal because
        // `value` was set to i.
        for (int i = 0; i < 3; i++) expected += " 01 " + ints({i, i}, order);
        expected += " " + ints({0, 3}, order);
        // A managed object is written as byte 1 and its slot index, not as an address, which would
        // mean nothing after a restore.
        for (const auto &entry : managed) expected += " 01 " + ints({entry.second}, order);
        EXPECT_EQ(constructedBytes(world.notes, order), expected);

        Blob blob;
        blob.setByteOrder(order);
        world.notes->save_constructed_objects(&blob);
        world.notes->clear();
        blob.seekSet(0);
        world.notes->restore_constructed_objects(&blob);
        EXPECT_EQ(world.notes->managed_objects.size(), 3);
        for (int i = 0; i < 3; i++) {
            Note *note = static_cast<Note *>(world.notes->get_constructed_object(i));
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->value, i);
            // The set is searched with the new object's address, so the restore must have turned
            // the stored indices into the new pointers.
            EXPECT_NE(world.notes->managed_objects.find(note), nullptr);
        }
    }
}

// One damaged section and the message it must cause. `record` and `message` are functions of the
// World because each run builds its own, and the records exist only there.
struct DamageRow {
    const char *name;
    bool constructed;  // the constructed section, else the object section
    ExternClassBase *(*record)(World &);
    std::vector<int> ints;  // int32 values, with -256 - b for a byte b
    std::string (*message)(World &);
};

std::string cantRestore(const char *operation, ExternClassBase *record) {
    // The class name is taken from the record's type at run time, since its spelling depends on
    // the compiler.
    return std::string("ExternClass::") + operation + "(): can't restore state in \"" +
           record->get_pointer_type().name() + "\" class\n";
}

TEST(StateCacheExtern, DamagedSectionsAreRefusedWithTheOperationsMessage) {
    auto notes = [](World &w) -> ExternClassBase * { return w.notes; };
    auto plains = [](World &w) -> ExternClassBase * { return w.plains; };
    // Each row follows the section layout up to its damage. In the first, one slot has byte 1 and
    // hook value 7, but then index 1 where slot 0 is being read. In "free index of a live slot",
    // slot 0 is restored with value 3 and then listed as free.
    const DamageRow rows[] = {
        {"slot index changed", true, notes, {1, -256 - 1, 7, 1, 0, 0},
         [](World &w) { return cantRestore("restore_constructed_objects", w.notes); }},
        {"slot with data but no hook", true, plains, {1, -256 - 1, 0, 0, 0},
         [](World &w) { return cantRestore("restore_constructed_objects", w.plains); }},
        {"managed index outside", true, plains, {0, 0, 1, -256 - 1, 5},
         [](World &w) {
             // The refusal comes from the lookup that the restore uses: no slots, no free indices,
             // then one managed entry naming slot 5 of an empty table.
             return std::string("ExternClass::get_constructed_object(): bad object 5 in \"") +
                    w.plains->get_pointer_type().name() + "\" class\n";
         }},
        {"huge count", true, plains, {0x7fffffff},
         [](World &w) { return cantRestore("restore_constructed_objects", w.plains); }},
        {"negative count", false, plains, {0, -3},
         [](World &w) { return cantRestore("restore_objects", w.plains); }},
        {"free index of a live slot", true, notes, {1, -256 - 1, 3, 0, 1, 0, 0},
         [](World &w) { return cantRestore("restore_constructed_objects", w.notes); }},
        {"marker 2 naming no record", false, plains, {0, 1, 0, 0, -256 - 2, 999, 0, 0},
         [](World &w) { return cantRestore("restore_objects", w.plains); }},
        {"marker 3 without hooks", false, plains, {0, 1, 0, 0, -256 - 3, 0},
         [](World &w) { return cantRestore("restore_objects", w.plains); }},
        {"marker 1 outside", false, plains, {0, 1, 0, 0, -256 - 1, 4, 0},
         [](World &w) {
             // Marker 1 goes through the same lookup, here with slot 4 of an empty table, so the
             // message names that operation and not restore_objects.
             return std::string("ExternClass::get_constructed_object(): bad object 4 in \"") +
                    w.plains->get_pointer_type().name() + "\" class\n";
         }},
    };
    for (const DamageRow &row : rows) {
        for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
            // A new World for each run, so whatever a refused restore left in the tables cannot
            // affect the next one.
            World world;
            Blob blob;
            blob.setByteOrder(order);
            for (int value : row.ints) {
                // Values from -511 to -256 stand for one byte: -256 - 1 is -257 and is written as
                // byte 1. The -3 of "negative count" lies outside that range and goes out as a
                // full int.
                if (value <= -256 && value > -512)
                    blob.writeUChar(-256 - value);
                else
                    blob.writeInt(value);
            }
            blob.seekSet(0);
            ExternClassBase *record = row.record(world);
            const std::string message = ScriptTest::messageOf([&] {
                if (row.constructed)
                    record->restore_constructed_objects(&blob);
                else
                    record->restore_objects(&blob, &world.interpreter);
            });
            EXPECT_EQ(message, row.message(world)) << row.name;
        }
    }
}

}  // namespace
}  // namespace Orvanel
