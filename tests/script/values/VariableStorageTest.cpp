// The value's layout, its side storage and the two pools behind it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/values/Variable.h"
#include "support/RuntimeDouble.h"
#include "tests/script/support/ObjectProbe.h"

using namespace Orvanel;
using namespace Orvanel::TestDouble;

// A native class for the object value tests.
struct Thing {
    int value = 5;
};

namespace {

#ifdef ORVANEL_MALLOC_ALLOCATOR
// GTEST_SKIP returns from the enclosing function, so the macro has to stand in the test body
// itself, before any pool call.
#define SKIP_WITHOUT_POOLS() GTEST_SKIP() << "the malloc allocator hands out one block per request"
#else
// With the pools built in nothing is skipped. The tests that follow compare absolute counts of
// live cells and chunks, so a cell still held from elsewhere would shift every number; the
// assertion ends the test at once in that case.
#define SKIP_WITHOUT_POOLS() ASSERT_EQ(Variable::getDataPoolInfo().live, 0) << "a test left cells behind"
#endif

TEST(VariableStorageTest, LayoutIsFortyEightBytesWithTheDocumentedFields) {
    // A wrong size or alignment already stops the build, while the offsets below are checked at
    // run time. The payload takes bytes 16 to 31, the two pointers 32 to 47, which gives 48. A
    // virtual method would put a hidden pointer into the object and move the fields.
    static_assert(sizeof(Variable) == 48);
    static_assert(alignof(Variable) == 16);
    static_assert(!std::is_polymorphic_v<Variable>);
    EXPECT_EQ(offsetof(Variable, type), 0u);
    EXPECT_EQ(offsetof(Variable, scalar), 4u);
    EXPECT_EQ(offsetof(Variable, payload), 16u);
    EXPECT_EQ(offsetof(Variable, data), 32u);
    EXPECT_EQ(offsetof(Variable, string), 40u);
    EXPECT_EQ(sizeof(Variable::Data), 96u);
    EXPECT_EQ(alignof(Variable::Data), 16u);
    EXPECT_EQ(sizeof(VariableText), 64u);  // a short text inside, a long one's block
}

TEST(VariableStorageTest, DefaultValueIsIntZeroWithoutSideStorage) {
    Variable v;
    EXPECT_EQ(v.type, Variable::INT);
    EXPECT_EQ(v.getIntSafe(), 0);
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.string, nullptr);
    EXPECT_EQ(v.getStringSafe(), nullptr);  // the int 0 reads as no text
}

TEST(VariableStorageTest, OneCellServesEveryLaterCellType) {
    SKIP_WITHOUT_POOLS();
    {
        // The inner block ends the value's life before the last check: only its destructor gives
        // the cell back, since neither a smaller type nor an int does so.
        Variable v;
        v.setDMat4(Math::dmat4());
        Variable::Data *cell = v.data;
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(Variable::getDataPoolInfo().live, 1);
        // An int needs no cell, yet the value keeps the one it has. The dvec2 set afterwards
        // therefore finds it in place, and the live count stays at 1 instead of reaching 2.
        v.setInt(7);
        EXPECT_EQ(v.data, cell);
        v.setDVec2(Math::dvec2{{{1.5, 2.5}}});
        EXPECT_EQ(v.data, cell);
        EXPECT_EQ(Variable::getDataPoolInfo().live, 1);
        EXPECT_EQ(v.getDVec2Safe().y, 2.5);
    }
    EXPECT_EQ(Variable::getDataPoolInfo().live, 0);
}

TEST(VariableStorageTest, NewCellIsZeroFilledButAReusedCellIsNot) {
    Variable v;
    Math::dvec4 wide{{{1, 2, 3, 4}}};
    v.setDVec2(Math::dvec2{{{5, 6}}});
    // The cell is read as raw doubles through one pointer taken here. This works only because the
    // later setters write into the same cell. Index 2 is the third double, just past the 16 bytes
    // of a dvec2.
    const double *cell = reinterpret_cast<const double *>(v.data);
    EXPECT_EQ(cell[2], 0.0);  // beyond the dvec2: zero from the fresh fill
    v.setDVec4(wide);
    // Only the first two doubles are written, so the cell goes from 1 2 3 4 to 7 8 3 4. Code that
    // reads a cell must stay within the width of the current type, as zeros beyond it are not
    // guaranteed.
    v.setDVec2(Math::dvec2{{{7, 8}}});
    EXPECT_EQ(cell[0], 7.0);
    EXPECT_EQ(cell[2], 3.0);  // left from the dvec4
}

TEST(VariableStorageTest, LastCellReleasedFreesEveryChunkAndTheTable) {
    SKIP_WITHOUT_POOLS();
    std::vector<Variable::Data *> cells;
    // At 128 cells a chunk, 300 cells fill two chunks and take 44 cells of a third.
    for (int i = 0; i < 300; i++) cells.push_back(Variable::allocateData());
    Variable::DataPoolInfo info = Variable::getDataPoolInfo();
    EXPECT_EQ(info.chunks, 3);
    EXPECT_EQ(info.capacity, 4);  // 1, 2, 4
    // The chunks go when the live count reaches zero, that is with the last cell of this loop. The
    // table goes with them, and both cache indices return to -1 so that neither names a chunk that
    // is gone.
    for (Variable::Data *cell : cells) Variable::deallocateData(cell);
    info = Variable::getDataPoolInfo();
    EXPECT_EQ(info.chunks, 0);
    EXPECT_EQ(info.capacity, 0);
    EXPECT_EQ(info.live, 0);
    EXPECT_EQ(info.allocationCache, -1);
    EXPECT_EQ(info.releaseCache, -1);

    // The emptied pool has to start over like a new one: the first request builds a table of one
    // entry and one chunk, not the former four entries.
    Variable::Data *fresh = Variable::allocateData();
    info = Variable::getDataPoolInfo();
    EXPECT_EQ(info.chunks, 1);
    EXPECT_EQ(info.capacity, 1);
    Variable::deallocateData(fresh);
}

TEST(VariableStorageTest, ChunkTableGrowsByHalfPlusOne) {
    SKIP_WITHOUT_POOLS();
    std::vector<Variable::Data *> cells;
    // Each growth turns capacity c into c + c / 2 + 1 with integer division, starting at 0: 1, 2,
    // 4, 7, 11. The pair {4, 4} shows a chunk added without growth, and {8, 11} is reached because
    // the eighth chunk no longer fits into 7 entries.
    const std::pair<int, int> chunksToCapacity[] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 7}, {8, 11}};
    for (auto [chunks, capacity] : chunksToCapacity) {
        while (static_cast<int>(cells.size()) < chunks * Variable::CHUNK_CELLS) cells.push_back(Variable::allocateData());
        // The loop above stops at a full last chunk, so the chunk count is exact and the next pair
        // must open a new one with its first cell.
        EXPECT_EQ(Variable::getDataPoolInfo().chunks, chunks);
        EXPECT_EQ(Variable::getDataPoolInfo().capacity, capacity) << chunks << " chunks";
    }
    for (Variable::Data *cell : cells) Variable::deallocateData(cell);
}

// The 129th cell opens chunk 1, which stays the allocation cache while it has
// room; a cell released in chunk 0 is reused only when the scan from the
// first record reaches chunk 0.
TEST(VariableStorageTest, SecondChunkServesUntilFullThenTheScanFindsTheFirst) {
    SKIP_WITHOUT_POOLS();
    std::vector<Variable::Data *> cells;
    // One cell more than a chunk holds: indices 0 to 127 fill chunk 0, and index 128 is the first
    // cell of chunk 1.
    for (int i = 0; i < 129; i++) cells.push_back(Variable::allocateData());
    EXPECT_EQ(Variable::findDataChunk(cells[0]), 0);
    EXPECT_EQ(Variable::findDataChunk(cells[127]), 0);
    EXPECT_EQ(Variable::findDataChunk(cells[128]), 1);
    EXPECT_EQ(Variable::getDataPoolInfo().allocationCache, 1);
    // Cells of a chunk come out in index order.
    for (int i = 1; i < 128; i++)
        EXPECT_EQ(reinterpret_cast<char *>(cells[i]) - reinterpret_cast<char *>(cells[i - 1]), 96);

    Variable::Data *released = cells[5];
    // The release moves only the release cache to chunk 0. The allocation cache still names chunk
    // 1, which is why the free cell is not handed out yet.
    Variable::deallocateData(released);
    EXPECT_EQ(Variable::getDataPoolInfo().releaseCache, 0);
    // The list holds exactly the live cells at all times, so that the loop at the end releases
    // each of them once.
    cells.erase(cells.begin() + 5);
    // Chunk 1 has one cell in use, so 127 more fill it. None of them may be the cell freed in
    // chunk 0.
    for (int i = 0; i < 127; i++) {
        Variable::Data *cell = Variable::allocateData();
        ASSERT_NE(cell, released);
        EXPECT_EQ(Variable::findDataChunk(cell), 1);
        cells.push_back(cell);
    }
    // Chunk 1 is now full and the scan finds the single free cell in chunk 0. The allocation cache
    // moves there, and no third chunk is opened.
    Variable::Data *reused = Variable::allocateData();
    EXPECT_EQ(reused, released);
    EXPECT_EQ(Variable::getDataPoolInfo().allocationCache, 0);
    EXPECT_EQ(Variable::getDataPoolInfo().chunks, 2);
    cells.push_back(reused);

    // A released cell is the next one its chunk hands out.
    Variable::Data *again = cells[10];
    // This cell lies in chunk 0, which is now the allocation cache and otherwise full, so the next
    // request has no other cell to take from it.
    Variable::deallocateData(again);
    cells.erase(cells.begin() + 10);
    EXPECT_EQ(Variable::allocateData(), again);
    cells.push_back(again);
    for (Variable::Data *cell : cells) Variable::deallocateData(cell);
    EXPECT_EQ(Variable::getDataPoolInfo().chunks, 0);
}

TEST(VariableStorageTest, ReleaseCacheFollowsTheChunkOfTheLastRelease) {
    SKIP_WITHOUT_POOLS();
    std::vector<Variable::Data *> cells;
    for (int i = 0; i < 5 * Variable::CHUNK_CELLS; i++) cells.push_back(Variable::allocateData());
    EXPECT_EQ(Variable::getDataPoolInfo().releaseCache, -1);  // cleared by the last growth
    // Divided by 128 the indices give chunks 0, 4, 2, 1, 3, 0. Each release lands in another chunk
    // than the one before, so a cache left unchanged would fail the check. The index 3 * 128 is
    // the first cell of its chunk and tests the lower bound of the address search.
    const int releaseOrder[] = {0, 4 * 128 + 3, 2 * 128 + 9, 128 + 1, 3 * 128, 1};
    for (int index : releaseOrder) {
        Variable::deallocateData(cells[index]);
        EXPECT_EQ(Variable::getDataPoolInfo().releaseCache, index / 128) << "cell " << index;
        // The null marks the cell as given back, and the final loop passes over it instead of
        // releasing it twice.
        cells[index] = nullptr;
    }
    for (Variable::Data *cell : cells)
        if (cell) Variable::deallocateData(cell);
}

// A long text lives in a block outside the object, which its copies share.
TEST(VariableStorageTest, LongTextMovesToASharedBlockAndTheObjectReturnsToThePool) {
    std::string text(300, 'x');
    VariableText *object;
    {
        Variable v;
        v.setString(text.c_str());
        // The address is remembered beyond the life of the value, to recognise the object when the
        // pool hands it out again.
        object = v.string;
        ASSERT_NE(object, nullptr);
        const char *bytes = v.getStringSafe();
        // The text must start outside the 64 bytes of the object itself, which proves that it
        // lives in a separate block.
        EXPECT_FALSE(bytes >= reinterpret_cast<const char *>(object) &&
                     bytes < reinterpret_cast<const char *>(object) + sizeof(VariableText));
        EXPECT_EQ(std::string(bytes), text);
        // Equal addresses show that the copy shares the block instead of duplicating 300
        // characters. The copy is declared last and so destroyed first, which leaves the object of
        // v as the last one given back.
        Variable copy(v);
        EXPECT_EQ(copy.getStringSafe(), bytes);
    }
#ifndef ORVANEL_MALLOC_ALLOCATOR
    int64_t pooled = Variable::getStringPoolSize();
    EXPECT_GE(pooled, 1);
    Variable next;
    next.setString("short");
    EXPECT_EQ(next.string, object);  // the last object given back is taken first
    // The object comes back without its former block: it reports the inside capacity of 32 again,
    // not room for the 300 characters it held before.
    EXPECT_FALSE(next.string->isAllocated());
    EXPECT_EQ(next.string->getCapacity(), 32);
    EXPECT_EQ(Variable::getStringPoolSize(), pooled - 1);
#endif
}

TEST(VariableStorageTest, StringObjectIsKeptAcrossTypesAndAShortTextGoesBackInside) {
    Variable v;
    v.setString(std::string(1000, 'a').c_str());
    VariableText *object = v.string;
    // Neither the int nor the matrix touches the string object. The value holds on to it while its
    // type is something else, and the next text goes into the same object.
    v.setInt(3);
    v.setDMat4(Math::dmat4());
    v.setString("b");
    EXPECT_EQ(v.string, object);
    EXPECT_FALSE(v.string->isAllocated());
    EXPECT_EQ(v.string->getCapacity(), 32);  // the long text's block is let go
    EXPECT_STREQ(v.getStringSafe(), "b");
}

// Its own text cut to a prefix, inside the value and in a block of its own
// or a shared one.
TEST(VariableStorageTest, OwnTextAssignedShorterKeepsThePrefix) {
    // With an inside capacity of 32, a text of 20 characters stays in the object and one of 1000
    // needs a block.
    for (const int size : {20, 1000}) {
        for (const bool shared : {false, true}) {
            Variable v, other;
            std::string text(static_cast<size_t>(size), 'a');
            text[0] = 'x';
            text[1] = 'y';
            v.setString(text.c_str());
            if (shared) other.set(v);
            // The source pointer lies in the very buffer that the call replaces, so the two
            // characters must be taken before that buffer is overwritten or let go. The length is
            // passed explicitly because the source has no terminator after the prefix.
            v.setString(v.string->get(), 2);
            EXPECT_STREQ(v.getStringSafe(), "xy") << size << " " << shared;
            EXPECT_EQ(v.string->size(), 2);
            if (shared) {
                // Cutting one value must leave the other at its full length, also when both used
                // the same block.
                EXPECT_EQ(other.string->size(), size);
            }
            // The same call once more, now with a length equal to the whole text, so nothing is
            // left to cut.
            v.setString(v.string->get(), 2);
            EXPECT_STREQ(v.getStringSafe(), "xy");
        }
    }
}

TEST(VariableStorageTest, StringPoolKeepsAtMostThirtyTwoMebibytesOfObjects) {
    SKIP_WITHOUT_POOLS();
    const int64_t limit = 32 * 1024 * 1024 / 64;  // 524,288
    std::vector<void *> objects;
    // More objects are requested than the pool can hold, so any left there by earlier tests are
    // used up first and the count starts from zero.
    for (int64_t i = 0; i < limit + 5; i++) objects.push_back(Variable::allocateString());
    // The requested memory is raw, so each object is constructed in place before it is given back.
    // The last five find the pool full and must not raise its count.
    for (void *object : objects) Variable::deallocateString(::new (object) VariableText());
    EXPECT_EQ(Variable::getStringPoolSize(), limit);
    EXPECT_EQ(limit, 524288);
    Variable::deallocateString(nullptr);  // ignored
    EXPECT_EQ(Variable::getStringPoolSize(), limit);
    // Drain the pool again so other tests start near empty.
    for (int64_t i = 0; i < limit; i++) ::operator delete(Variable::allocateString());
    EXPECT_EQ(Variable::getStringPoolSize(), 0);
}

TEST(VariableStorageTest, MoveHandsOverSideStorageAndLeavesIntZero) {
    Variable source;
    source.setString("moved text");
    // The value now has both kinds of side storage: the cell of its current type and the string
    // object kept from the text before. The move has to carry over both.
    source.setDVec3(Math::dvec3{{{1, 2, 3, 0}}});
    Variable::Data *cell = source.data;
    VariableText *object = source.string;

    Variable target(std::move(source));
    EXPECT_EQ(target.type, Variable::DVEC3);
    EXPECT_EQ(target.data, cell);
    EXPECT_EQ(target.string, object);
    EXPECT_EQ(target.getDVec3Safe().z, 3.0);
    // The source must give up both pointers, otherwise two destructors would return the same cell
    // and the same string object.
    EXPECT_EQ(source.type, Variable::INT);
    EXPECT_EQ(source.getIntSafe(), 0);
    EXPECT_EQ(source.data, nullptr);
    EXPECT_EQ(source.string, nullptr);

    // The target of the assignment already owns a string object, which has to give way to the
    // incoming one.
    Variable other;
    other.setString("other");
    other = std::move(target);
    EXPECT_EQ(other.type, Variable::DVEC3);
    EXPECT_EQ(other.data, cell);
    EXPECT_EQ(other.string, object);
    EXPECT_EQ(target.type, Variable::INT);
}

TEST(VariableStorageTest, ContainersCopyAndGrowThroughConstructors) {
    Vector<Variable> values;
    for (int i = 0; i < 50; i++) {
        Variable v;
        v.setString(std::to_string(i).c_str());
        // The local value dies at the end of each turn, so the container must hold a copy with
        // storage of its own. Fifty appends also take it through its own growth.
        values.append(v);
    }
    for (int i = 0; i < 50; i++) EXPECT_STREQ(values[i].getStringSafe(), std::to_string(i).c_str());
    Vector<Variable> copy(values);
    // Copies never share a string object, only the block of a long text. The text "7" lies inside
    // the object, so here nothing is shared.
    EXPECT_NE(copy[7].string, values[7].string);
    EXPECT_STREQ(copy[7].getStringSafe(), "7");
}

// Values on several threads take and give back cells and string objects at
// once, through chunk growth and the free-all at the last cell; each thread
// finds its own contents intact.
TEST(VariableStorageTest, ThreadsShareBothPoolsSafely) {
#ifndef ORVANEL_MALLOC_ALLOCATOR
    ASSERT_EQ(Variable::getDataPoolInfo().live, 0) << "a test left cells behind";
#endif
    const int threads = 4;
    std::vector<int> corrupted(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([t, &corrupted] {
            for (int round = 0; round < 200; round++) {
                // One round needs 150 cells, more than the 128 of a chunk, so even a single thread
                // opens a second one. The vector is destroyed at the end of each round and gives
                // everything back while the other threads are working.
                std::vector<Variable> values(150);
                for (int i = 0; i < 150; i++) {
                    Math::dmat4 m;
                    // The number is different for each thread, round and index, so a cell given to
                    // two values shows up. Thread 2, round 5, index 7 writes 2005007.
                    m[11] = t * 1000000.0 + round * 1000 + i;
                    values[i].setDMat4(m);
                    // The lengths run from 0 to 399, so both places for a text occur: index 4
                    // gives 28 characters, which fit inside, and index 5 gives 35, which need a
                    // block.
                    std::string text(static_cast<size_t>((i * 7) % 400), static_cast<char>('a' + t));
                    values[i].setString(text.c_str());
                    // An odd index is reset to the identity matrix, whose element 11 is 0. An even
                    // one becomes an int, which leaves the cell and the number in it as they were.
                    values[i].setType(i % 2 ? Variable::DMAT4 : Variable::INT);
                }
                for (int i = 0; i < 150; i++) {
                    const double *cell = reinterpret_cast<const double *>(values[i].data);
                    double expected = i % 2 ? 0.0 : t * 1000000.0 + round * 1000 + i;
                    // Each thread counts only in its own element of a vector that is not resized,
                    // so no lock is needed. The counts are checked after the join.
                    if (cell[11] != expected || values[i].string->size() != (i * 7) % 400) corrupted[t]++;
                    for (int k = 0; k < values[i].string->size(); k++)
                        if (values[i].string->get()[k] != 'a' + t) corrupted[t]++;
                }
            }
        });
    }
    for (std::thread &worker : workers) worker.join();
    for (int t = 0; t < threads; t++) EXPECT_EQ(corrupted[t], 0) << "thread " << t;
#ifndef ORVANEL_MALLOC_ALLOCATOR
    // By now all values of all threads are destroyed, so the last release must have freed the
    // chunks, whichever thread made it.
    EXPECT_EQ(Variable::getDataPoolInfo().live, 0);
    EXPECT_EQ(Variable::getDataPoolInfo().chunks, 0);
#endif
}

#if !defined(__SANITIZE_ADDRESS__)
// Caps the process's address space a few MiB above its current size, so the
// next large requests fail.
void limitAddressSpace() {
    // The first number in statm is the total size of the process in pages. If it can't be read,
    // the count stays 0 and the cap is just 8 MiB.
    long pages = 0;
    if (FILE *statm = fopen("/proc/self/statm", "r")) {
        if (fscanf(statm, "%ld", &pages) != 1) pages = 0;
        fclose(statm);
    }
    // Pages are counted as 4096 bytes, and 8 MiB are added: 10000 pages give 40960000 + 8388608 =
    // 49348608 bytes.
    rlim_t bytes = static_cast<rlim_t>(pages) * 4096 + (8u << 20);
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

// A null block from the allocator is never written through: after the
// allocator's own message the process ends with the pool's.
TEST(VariableStorageDeathTest, ExhaustedMemoryEndsTheProcessInsteadOfWritingThroughNull) {
    // In this style the child process runs the test binary anew instead of going on from a bare
    // fork. The memory cap is set inside that child, so the test process keeps its own limits.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The loop has no exit of its own; only the end of the process stops it. The pattern escapes
    // the parentheses because it is a regular expression.
    EXPECT_DEATH(
        {
            limitAddressSpace();
            for (;;) Variable::allocateData();
        },
        "Variable::allocateData\\(\\): can't allocate");
    // A string object is one block of the allocator's 64-byte pool, which
    // ends the process itself when it can get no more chunks.
    EXPECT_DEATH(
        {
            limitAddressSpace();
            for (;;) Variable::allocateString();
        },
        "not enough memory for internal memory allocator");
}
#endif

TEST(VariableStorageTest, ObjectValueOnAThreadWithoutInterpreterStillFreesItsStorage) {
    TestInterpreter interpreter;
    auto *probe = new ObjectProbe<Thing>();
    // The number of classes before the registration is the index that the new class receives, so
    // it must be read first.
    const int classIndex = interpreter.getNumExternClasses();
    interpreter.addExternClass("Thing", probe);
    ObjectProbe<Thing> &record = *probe;
    Thing object;
    int id = record.add_object(&object);
    // The count is compared with its earlier value rather than with zero, so cells held elsewhere
    // don't matter.
    int liveBefore = Variable::getDataPoolInfo().live;
    {
        Variable v;
        {
            // The binding ends before the value does, so the value's destructor runs on a thread
            // with no interpreter bound. By then the value has a cell, a string object and one
            // reference to the native object.
            Binding binding(&interpreter);
            v.setDMat4(Math::dmat4());
            v.setString("text");
            v.setExternClass(classIndex, id, record.get_instance(id));
            EXPECT_EQ(record.references(id), 1);
        }
    }
    EXPECT_EQ(record.references(id), 1);  // nothing released without an Interpreter
    EXPECT_EQ(Variable::getDataPoolInfo().live, liveBefore);
}

TEST(VariableStorageTest, DestructorPrintsAFailedReleaseInsteadOfThrowing) {
    TestInterpreter interpreter;
    Binding binding(&interpreter);
    TestUserClass userClass(1 << 18);
    interpreter.addUserClass(&userClass, "", "Node");
    auto [index, generation] = userClass.createObject();
    testing::internal::CaptureStderr();
    {
        Variable v;
        v.setUserClass(userClass.classID, index, generation);
        // The value still holds its reference while the counter is forced to 0, so the release in
        // the destructor takes it below zero and fails. An exception leaving a destructor would
        // end the process, hence the message on stderr instead.
        userClass.objects[index]->references = 0;  // an owner lost count
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "UserClass::releaseObject(): reference counter is negative\n");
}

}  // namespace
