/*
 * Exercises Vector and VectorStack by comparing contents, exact capacities, buffer addresses and
 * thrown messages with values worked out by hand or with std::vector. Many tests fill them with
 * Tracked elements, whose static counters are zeroed before a test and whose live count must be
 * back at zero after it, so a leak or a double destruction fails the test that caused it. The
 * helpers turn a vector into plain int lists that can be compared. Later tests swap in narrow
 * count types and a special allocator to reach size limits and memory layouts that the defaults do
 * not show.
 */
#include "core/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/String.h"

using namespace Orvanel;

namespace {

// Element that counts its constructions, copies and destructions, so that
// every operation can be checked for leaked or doubly destroyed elements.
struct Tracked {
    static inline int live = 0;
    static inline int copies = 0;
    static inline int moves = 0;

    // Two values act as marks: -1 is a default-constructed element and -2 one that has been moved
    // from, so tests should store neither as ordinary data.
    int value = -1;

    Tracked() { live++; }
    Tracked(int value) : value(value) { live++; }
    Tracked(const Tracked &other) : value(other.value) {
        live++;
        copies++;
    }
    // The source stays alive after the move and still has to be destroyed, so live rises here and
    // falls twice later. Writing -2 into it makes visible which slot a value was taken from.
    Tracked(Tracked &&other) : value(other.value) {
        other.value = -2;
        live++;
        moves++;
    }
    Tracked &operator=(const Tracked &other) {
        value = other.value;
        copies++;
        return *this;
    }
    // Both objects already exist, so live does not change. Moving an element onto itself would
    // leave -2 in it, which makes such a slip visible in the compared values.
    Tracked &operator=(Tracked &&other) {
        value = other.value;
        other.value = -2;
        moves++;
        return *this;
    }
    ~Tracked() { live--; }

    static void reset() { live = copies = moves = 0; }
};

class VectorTest : public testing::Test {
protected:
    void SetUp() override { Tracked::reset(); }
    // Runs after the test body has returned, when its local vectors are already destroyed. A
    // positive count means elements were leaked, a negative one that some were destroyed twice.
    void TearDown() override { EXPECT_EQ(Tracked::live, 0) << "elements leaked or destroyed twice"; }
};

template <class V>
std::vector<int> values(const V &vector) {
    std::vector<int> result;
    for (const auto &element : vector) {
        // The element is a const reference, so decay strips both before the comparison. The choice
        // must be made at compile time: Tracked has no conversion to int, and an ordinary if would
        // have to compile both branches.
        if constexpr (std::is_same_v<std::decay_t<decltype(element)>, Tracked>)
            result.push_back(element.value);
        else
            result.push_back(element);
    }
    return result;
}

// Records a capacity only when an append changed it, so the result is the sequence of growth
// steps. The values appended are 0 to count - 1, which callers can check afterwards.
template <class V>
std::vector<int> capacitiesWhileAppending(V &vector, int count) {
    std::vector<int> capacities;
    for (int i = 0; i < count; i++) {
        int before = vector.getCapacity();
        vector.append(i);
        if (vector.getCapacity() != before) capacities.push_back(vector.getCapacity());
    }
    return capacities;
}

TEST_F(VectorTest, GrowthFollowsThreeHalvesPlusOne) {
    // An append that needs m elements and finds no room grows to m + m/2 + 1, in integer division.
    // The first needs 1 and gets 1 + 0 + 1 = 2, the third needs 3 and gets 3 + 1 + 1 = 5, the
    // sixth gets 6 + 3 + 1 = 10, and the 69th gets 69 + 34 + 1 = 104, enough for the rest of the
    // hundred.
    const std::vector<int> expected = {2, 5, 10, 17, 28, 44, 68, 104};
    Vector<int> ints;
    EXPECT_EQ(ints.get(), nullptr);
    EXPECT_EQ(capacitiesWhileAppending(ints, 100), expected);
    // The second template argument is the type of the counts, not of the elements. With 100
    // elements it stays far below its limit, so growth must not differ from the int version.
    Vector<int, int16_t> shorts;
    EXPECT_EQ(capacitiesWhileAppending(shorts, 100), expected);
    Vector<Tracked> objects;
    EXPECT_EQ(capacitiesWhileAppending(objects, 100), expected);
    std::vector<int> all(100);
    for (int i = 0; i < 100; i++) all[i] = i;
    EXPECT_EQ(values(ints), all);
    EXPECT_EQ(values(objects), all);
}

TEST_F(VectorTest, GrowthMovesElementsAndNeverCopiesThem) {
    Vector<Tracked> vector;
    // Fifty appends pass through several growths, at sizes 1, 3, 6, 11, 18, 29 and 45. Both the
    // temporary argument and the elements in the old buffer have to be moved for copies to stay at
    // zero.
    for (int i = 0; i < 50; i++) vector.append(Tracked(i));
    EXPECT_EQ(Tracked::copies, 0);
    // Fifty live objects means that the temporaries and the moved-from elements left in replaced
    // buffers have all been destroyed.
    EXPECT_EQ(Tracked::live, 50);
    Vector<String> strings;
    strings.append(String("a text long enough for the heap"));
    // The address is that of the characters, not of the String object. It can survive growth only
    // if the text lies outside the object, hence the long text.
    const char *buffer = strings[0].get();
    for (int i = 0; i < 20; i++) strings.append(String("x"));
    EXPECT_EQ(strings[0].get(), buffer) << "a String element hands its heap buffer over when the vector grows";
    EXPECT_STREQ(strings[0].get(), "a text long enough for the heap");
}

TEST_F(VectorTest, AppendingOwnElementWhileGrowing) {
    Vector<String> strings;
    strings.append(String("first element on the heap"));
    // The first append made a capacity of 2, so one slot is free. These checks on size and
    // capacity pin down which of the next appends fits and which one grows; a changed growth rule
    // would otherwise silently leave one path untested.
    ASSERT_EQ(strings.size(), strings.getCapacity() - 1);
    strings.append(strings[0]);  // fits
    ASSERT_EQ(strings.size(), strings.getCapacity());
    strings.append(strings[1]);  // grows: the copy is made before the old buffer goes
    ASSERT_EQ(strings.size(), 3);
    for (const String &s : strings) EXPECT_STREQ(s.get(), "first element on the heap");

    Vector<Tracked> objects;
    objects.append(7);
    objects.append(8);
    // Two elements fill the capacity of 2, so the next append has to grow while its argument still
    // refers to a slot in the old buffer.
    ASSERT_EQ(objects.size(), objects.getCapacity());
    objects.append(std::move(objects[0]));
    // The new element takes its 7 out of slot 0 before the old elements are moved across, so slot
    // 0 arrives as -2. In the opposite order slot 0 would already be emptied and the result would
    // be 7, 8, -2.
    EXPECT_EQ(values(objects), (std::vector<int>{-2, 8, 7}));
}

TEST_F(VectorTest, AppendVector) {
    struct Case {
        int size;
        int other;
        int capacity;  // after appending `other` elements to `size` ones
    };
    // Sizes reached by single appends have capacities 2, 5, 10; a sum beyond
    // the capacity grows to m + m/2 + 1.
    const Case cases[] = {{0, 0, 0}, {0, 3, 5}, {4, 1, 5}, {4, 2, 10}, {9, 9, 28}, {1, 0, 2}};
    // With {4, 2} the four elements have capacity 5 and the sum 6 exceeds it, giving 6 + 3 + 1 =
    // 10. With {4, 1} the sum 5 just fits. With {9, 9} the capacity is 10 and the sum 18 gives 18
    // + 9 + 1 = 28. With {0, 0} no buffer is allocated at all.
    for (const Case &c : cases) {
        Vector<Tracked> vector, other;
        for (int i = 0; i < c.size; i++) vector.append(i);
        // Values from 100 upwards keep the appended elements distinguishable from those the target
        // already holds.
        for (int i = 0; i < c.other; i++) other.append(100 + i);
        vector.appendVector(other);
        std::vector<int> expected;
        for (int i = 0; i < c.size; i++) expected.push_back(i);
        for (int i = 0; i < c.other; i++) expected.push_back(100 + i);
        EXPECT_EQ(values(vector), expected) << c.size << " + " << c.other;
        EXPECT_EQ(vector.getCapacity(), c.capacity) << c.size << " + " << c.other;
        EXPECT_EQ(other.size(), c.other);
    }
}

TEST_F(VectorTest, AppendVectorToItselfDoubles) {
    // Size 1 has capacity 2, so the doubled content fits in place. The other sizes outgrow their
    // buffer, and then the source elements lie in the very buffer that is being replaced. Size 5
    // starts from an exactly full buffer.
    for (int size : {1, 2, 4, 5, 7}) {
        Vector<String> strings;
        for (int i = 0; i < size; i++) strings.append(String::format("element number %d on the heap", i));
        strings.appendVector(strings);
        // The number of elements to append must be fixed before the size changes, because source
        // and target share one count. The second half then repeats the first, so element i equals
        // element i % size.
        ASSERT_EQ(strings.size(), 2 * size);
        for (int i = 0; i < 2 * size; i++)
            EXPECT_EQ(strings[i], String::format("element number %d on the heap", i % size)) << size;
    }
}

TEST_F(VectorTest, CopyConstructionAndAssignment) {
    Vector<Tracked> source;
    for (int i = 0; i < 6; i++) source.append(i);
    Vector<Tracked> copy(source);
    EXPECT_EQ(values(copy), values(source));
    EXPECT_EQ(copy.getCapacity(), 6 + 3 + 1) << "copy construction is appendVector into an empty vector";

    // A capacity below the source's size is replaced by exactly that size.
    Vector<Tracked> small;
    small.append(42);
    // One append gave small a capacity of 2, too little for six elements. Assignment allocates
    // exactly 6, unlike copy construction above, which ends at 10 by the growth rule.
    small = source;
    EXPECT_EQ(values(small), values(source));
    EXPECT_EQ(small.getCapacity(), 6);

    // A large enough buffer is kept.
    Vector<Tracked> large;
    for (int i = 0; i < 20; i++) large.append(i);
    const Tracked *buffer = large.get();
    // Twenty elements shrink to six inside the same buffer. The surplus fourteen have to be
    // destroyed, which the live count at the end of the test confirms.
    large = source;
    EXPECT_EQ(large.get(), buffer);
    EXPECT_EQ(values(large), values(source));

    // Taken after the earlier copies, so that the comparison below sees only what the
    // self-assignment adds. The values are checked too, because clearing the target first would
    // also wipe the source.
    const int copies = Tracked::copies;
    large = *&large;
    EXPECT_EQ(Tracked::copies, copies) << "self-assignment does nothing";
    EXPECT_EQ(values(large), values(source));
}

TEST_F(VectorTest, MoveTakesHeapBufferOver) {
    Vector<Tracked> source;
    for (int i = 0; i < 3; i++) source.append(i);
    const Tracked *buffer = source.get();
    // Three appends leave a capacity of 5. The moved-to vector must report 5 and not 3, since it
    // takes over the whole buffer with its spare slots.
    const int capacity = source.getCapacity();
    Vector<Tracked> moved(std::move(source));
    EXPECT_EQ(moved.get(), buffer);
    EXPECT_EQ(moved.getCapacity(), capacity);
    EXPECT_EQ(values(moved), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(source.get(), nullptr);
    EXPECT_EQ(source.size(), 0);
    EXPECT_EQ(source.getCapacity(), 0);
    source.append(9);  // a moved-from vector is usable
    EXPECT_EQ(values(source), (std::vector<int>{9}));
}

// Inline storage is part of the VectorStack object and cannot be handed over, so its elements are
// moved one by one into a new heap buffer of exactly their number. With no elements no buffer is
// allocated, and get() is null.
TEST_F(VectorTest, MovingInlineStackMakesExactHeapCopy) {
    for (int size : {0, 1, 3}) {
        VectorStack<Tracked, 4> stack;
        for (int i = 0; i < size; i++) stack.append(i);
        Vector<Tracked> moved(std::move(stack));
        EXPECT_EQ(moved.getCapacity(), size);
        EXPECT_EQ(moved.get() == nullptr, size == 0);
        EXPECT_FALSE(moved.isInline());
        EXPECT_EQ(moved.size(), size);
        for (int i = 0; i < size; i++) EXPECT_EQ(moved[i].value, i);
        EXPECT_EQ(stack.size(), 0);
        EXPECT_EQ(stack.get(), stack.inlineStorage()) << "the source keeps its storage";
        EXPECT_EQ(stack.getCapacity(), 4);
        // Equal to size only if the elements left behind in the stack were destroyed as well.
        // Leaving them alive in their moved-from state would give twice that number.
        EXPECT_EQ(Tracked::live, size);

        // The opposite direction, from a plain Vector into a VectorStack. For size 0 the source
        // has a null buffer, which must be accepted too.
        VectorStack<Tracked, 4> other(std::move(moved));
        EXPECT_EQ(other.size(), size);
    }
}

TEST_F(VectorTest, MoveAssignment) {
    Vector<Tracked> target;
    for (int i = 0; i < 5; i++) target.append(i);
    Vector<Tracked> source;
    source.append(10);
    const Tracked *buffer = source.get();
    // The target already owns five elements and a buffer. Those must be released before the
    // source's buffer is taken over, or the live count at the end of the test stays above zero.
    target = std::move(source);
    EXPECT_EQ(target.get(), buffer);
    EXPECT_EQ(values(target), (std::vector<int>{10}));
    EXPECT_EQ(source.get(), nullptr);

    VectorStack<Tracked, 4> stack;
    stack.append(20);
    stack.append(21);
    // A source with inline storage gives up its elements but not its storage, so the stack ends
    // empty and still points at its own slots.
    target = std::move(stack);
    EXPECT_EQ(values(target), (std::vector<int>{20, 21}));
    EXPECT_EQ(stack.size(), 0);
    EXPECT_EQ(stack.get(), stack.inlineStorage());
}

TEST_F(VectorTest, SizedConstruction) {
    Vector<int> none(0);
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(none.getCapacity(), 0);

    Vector<String> strings(5);
    EXPECT_EQ(strings.size(), 5);
    EXPECT_EQ(strings.getCapacity(), 5);
    for (const String &s : strings) EXPECT_EQ(s.size(), 0);

    // Eight elements fill the inline slots exactly, the largest count that needs no heap buffer.
    VectorStack<Tracked, 8> fits(8);
    EXPECT_TRUE(fits.isInline());
    EXPECT_EQ(fits.size(), 8);
    EXPECT_EQ(Tracked::live, 8);
    VectorStack<Tracked, 8> beyond(9);
    EXPECT_FALSE(beyond.isInline());
    // A sized construction allocates exactly what was asked for; the growth rule would have given
    // 9 + 4 + 1 = 14.
    EXPECT_EQ(beyond.getCapacity(), 9);
    // Both stacks are still in scope here: 8 + 9 = 17.
    EXPECT_EQ(Tracked::live, 17);
}

TEST_F(VectorTest, ResizeIsExactAndDestroysTheRest) {
    Vector<Tracked> vector;
    for (int i = 0; i < 4; i++) vector.append(i);  // capacity 5
    vector.resize(5);
    EXPECT_EQ(vector.getCapacity(), 5);
    EXPECT_EQ(vector[4].value, -1) << "a new element is default-constructed";
    // Growing through resize is exact as well, 12 and not 12 + 6 + 1 = 19. The five existing
    // elements are moved over and seven new ones are default-constructed.
    vector.resize(12);
    EXPECT_EQ(vector.getCapacity(), 12);
    EXPECT_EQ(Tracked::live, 12);
    EXPECT_EQ(vector[3].value, 3);
    vector.resize(2);
    EXPECT_EQ(Tracked::live, 2);
    EXPECT_EQ(vector.getCapacity(), 12) << "a shrink frees no storage";
    EXPECT_EQ(values(vector), (std::vector<int>{0, 1}));
    vector.clear();
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(vector.getCapacity(), 12);
    // Errors are thrown as plain const char pointers, so the handlers in these tests catch that
    // type and not std::exception.
    EXPECT_THROW(vector.resize(-1), const char *);
    Vector<int, int16_t> shorts;
    try {
        // 0x8000 is 32768, one more than the largest int16_t, 32767. The size has to be refused
        // before it is narrowed to the count type.
        shorts.resize(0x8000);
        FAIL() << "a 16-bit vector cannot hold 0x8000 elements";
    } catch (const char *message) {
        EXPECT_STREQ(message, "Vector::resize(): bad vector size\n");
    }
    EXPECT_EQ(shorts.size(), 0);
}

// A trim moves the elements into a buffer of exactly their count; an empty
// vector frees its buffer, and inline storage is kept.
TEST_F(VectorTest, TrimMakesCapacityEqualSize) {
    Vector<Tracked> vector;
    for (int i = 0; i < 7; i++) vector.append(i);
    // Seven appends give a capacity of 10. Shrinking to 3 keeps that buffer and leaves slack for
    // the trim to remove; the assertion below makes sure there is some.
    vector.resize(3);
    ASSERT_GT(vector.getCapacity(), 3);
    const int copies = Tracked::copies;
    vector.trim();
    EXPECT_EQ(vector.getCapacity(), 3);
    EXPECT_EQ(values(vector), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Tracked::copies, copies) << "elements move, never copied";
    EXPECT_EQ(Tracked::live, 3);
    // Size and capacity are equal now, so a second trim has nothing to gain and must not
    // reallocate. An unchanged address proves that.
    const Tracked *exact = vector.get();
    vector.trim();
    EXPECT_EQ(vector.get(), exact) << "an exact buffer is kept";
    vector.clear();
    vector.trim();
    EXPECT_EQ(vector.getCapacity(), 0);
    EXPECT_EQ(vector.get(), nullptr);
    vector.append(9);
    EXPECT_EQ(values(vector), (std::vector<int>{9}));
    vector.clear();

    // One element in eight inline slots has slack too, but inline storage cannot shrink, and
    // moving to the heap would only cost memory.
    VectorStack<int, 8> stack;
    stack.append(1);
    stack.trim();
    EXPECT_TRUE(stack.isInline());
    EXPECT_EQ(stack.getCapacity(), 8);
}

TEST_F(VectorTest, InsertAndRemoveMatchReference) {
    struct Step {
        bool insert;
        int index;
    };
    // Inserts at the front, middle and end, with and without growth, and removals likewise.
    // Plain ints take the byte moves, Tracked values their moves one by one.
    const Step steps[] = {{true, 0}, {true, 0}, {true, 2}, {true, 1}, {true, 4}, {true, 0}, {true, 3},
                          {false, 0}, {false, 5}, {false, 2}, {true, 4}, {true, 2}, {false, 0}, {false, 4}};
    // The steps build on one another: an index is valid only for the size reached so far. Seven
    // inserts lead to size 7, so after the removal at 0 the removal at 5 takes the last of six
    // elements. Reordering or dropping a step can make a later index invalid.
    Vector<Tracked> vector;
    Vector<int> plain;
    std::vector<int> reference;
    int next = 0;
    for (const Step &step : steps) {
        if (step.insert) {
            vector.insert(step.index, Tracked(next));
            plain.insert(step.index, next);
            // The counter advances here, in the last of the three inserts, so that all three
            // containers receive the same value.
            reference.insert(reference.begin() + step.index, next++);
        } else {
            vector.remove(step.index);
            plain.remove(step.index);
            reference.erase(reference.begin() + step.index);
        }
        ASSERT_EQ(values(vector), reference);
        ASSERT_EQ(values(plain), reference);
        // The temporary passed to insert is gone by now and the plain ints are not counted, so the
        // live objects are exactly the elements of the Tracked vector.
        ASSERT_EQ(Tracked::live, static_cast<int>(reference.size()));
    }
}

TEST_F(VectorTest, InsertOwnElement) {
    Vector<String> strings;
    strings.append(String("zero is a long text"));
    strings.append(String("one is a long text"));
    ASSERT_EQ(strings.size(), strings.getCapacity());
    strings.insert(0, strings[1]);  // grows
    // The strings are now one, zero, one, and the argument refers to slot 2. Opening a gap at
    // index 1 shifts that element to slot 3 and puts "zero" into slot 2, so an insert that read
    // its argument after the shift would store the wrong text.
    strings.insert(1, strings[2]);  // fits, and the source shifts
    const char *expected[] = {"one is a long text", "one is a long text", "zero is a long text", "one is a long text"};
    ASSERT_EQ(strings.size(), 4);
    for (int i = 0; i < 4; i++) EXPECT_STREQ(strings[i].get(), expected[i]);
    // The first insert needed 3 elements and grew to 3 + 1 + 1 = 5; the second fits into that.
    EXPECT_EQ(strings.getCapacity(), 5);
}

TEST_F(VectorTest, IntStack) {
    Vector<int> stack;
    for (int i = 1; i <= 10; i++) stack.push(i * i);
    // Elements come back last in, first out, starting with 100. Popping frees no storage, so the
    // capacity of 10 reached by the pushes remains.
    for (int i = 10; i >= 1; i--) EXPECT_EQ(stack.pop(), i * i);
    EXPECT_EQ(stack.size(), 0);
    EXPECT_EQ(stack.getCapacity(), 10);
}

TEST_F(VectorTest, Swap) {
    Vector<Tracked> a, b;
    a.append(1);
    for (int i = 0; i < 3; i++) b.append(10 + i);
    // With two heap buffers a swap only has to exchange pointers and counts, so each address must
    // turn up on the other side.
    const Tracked *bufferA = a.get(), *bufferB = b.get();
    a.swap(b);
    EXPECT_EQ(a.get(), bufferB);
    EXPECT_EQ(b.get(), bufferA);
    EXPECT_EQ(values(a), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(values(b), (std::vector<int>{1}));

    // Inline storage stays with its VectorStack: the other side never points into it.
    auto stack = std::make_unique<VectorStack<Tracked, 4>>();
    stack->append(5);
    stack->append(6);
    // Here one side owns a heap buffer and the other uses inline slots. Exchanging pointers alone
    // would leave a pointing into the stack object.
    a.swap(*stack);
    EXPECT_EQ(values(a), (std::vector<int>{5, 6}));
    EXPECT_EQ(values(*stack), (std::vector<int>{10, 11, 12}));
    // Destroys the stack while a lives on. If a still referred to the inline slots, the append and
    // the comparison below would use freed memory.
    stack.reset();
    a.append(7);
    EXPECT_EQ(values(a), (std::vector<int>{5, 6, 7}));
}

TEST_F(VectorTest, StackStorageAndSpill) {
    VectorStack<int, 128> stack;
    EXPECT_EQ(stack.getCapacity(), 128);
    EXPECT_TRUE(stack.isInline());
    for (int i = 0; i < 128; i++) stack.append(i);
    EXPECT_TRUE(stack.isInline());
    EXPECT_EQ(stack.get(), stack.inlineStorage());
    // The 129th element no longer fits inline, so all elements move to the heap. The usual rule
    // sets the new capacity: 129 + 64 + 1 = 194.
    stack.append(128);
    EXPECT_FALSE(stack.isInline());
    EXPECT_EQ(stack.getCapacity(), 129 + 64 + 1);
    for (int i = 0; i < 129; i++) ASSERT_EQ(stack[i], i);

    // Copy construction of a stack stays inline while it fits.
    VectorStack<int, 128> small;
    small.append(3);
    VectorStack<int, 128> copy(small);
    EXPECT_TRUE(copy.isInline());
    EXPECT_EQ(values(copy), (std::vector<int>{3}));
}

// The storage lies right behind the Vector header, rounded up to T's alignment.
template <class T, int N, class Count>
void expectStorageBehindHeader() {
    VectorStack<T, N, Count> stack;
    using Header = Vector<T, Count>;
    // Rounds the header size up to the next multiple of the alignment. With an alignment of 16, a
    // header of 16 bytes gives (16 + 15) / 16 * 16 = 16, while one of 17 bytes would give 32.
    size_t offset = (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);
    EXPECT_EQ(reinterpret_cast<char *>(stack.inlineStorage()), reinterpret_cast<char *>(&stack) + offset);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack.inlineStorage()) % alignof(T), 0u);
}

// An alignment this large can exceed that of the header's own members, which is where the rounding
// of the storage offset matters.
struct alignas(16) Wide {
    float v[4];
};

TEST_F(VectorTest, StorageAddress) {
    // The alignment of char is 1, so nothing is rounded and the storage must start exactly at the
    // end of the header, whatever the width of the count.
    expectStorageBehindHeader<char, 3, int8_t>();
    expectStorageBehindHeader<char, 3, int16_t>();
    expectStorageBehindHeader<char, 3, int>();
    expectStorageBehindHeader<int, 128, int>();
    expectStorageBehindHeader<Wide, 2, int16_t>();
    expectStorageBehindHeader<double, 8, int>();
}

// Allocation policy that hands out the bytes right behind a vector placed at
// the start of an arena: a plain Vector whose heap buffer lies where inline
// storage would be must still free it.
struct AdjacentAllocator {
    alignas(16) static inline unsigned char arena[256];
    static inline int allocations = 0;
    static inline int releases = 0;
    // Returns the same address whatever the size, so it can serve just one live buffer at a time.
    // The offset 16 must equal the size of the vector placed in front, which the test asserts at
    // compile time.
    static void *allocate(size_t) {
        allocations++;
        return arena + 16;
    }
    static void deallocate(void *ptr) {
        // Null is not counted, so releases counts real buffers and can be compared with
        // allocations.
        if (ptr) releases++;
    }
};

TEST_F(VectorTest, HeapBufferRightBehindPlainVectorIsFreed) {
    using Adjacent = Vector<int, int, AdjacentAllocator>;
    static_assert(sizeof(Adjacent) == 16);
    // Placement new puts the vector into the arena without allocating, so it must not be deleted.
    // The destructor is called by hand further down, and that call is what has to release the
    // buffer.
    auto *vector = new (AdjacentAllocator::arena) Adjacent;
    vector->append(1);
    // Makes sure the buffer really begins where inline slots would. A vector that recognised
    // inline storage by its address alone would take this heap buffer for its own slots and skip
    // the release.
    ASSERT_EQ(reinterpret_cast<unsigned char *>(vector->get()), AdjacentAllocator::arena + sizeof(Adjacent));
    vector->~Adjacent();
    EXPECT_EQ(AdjacentAllocator::allocations, 1);
    EXPECT_EQ(AdjacentAllocator::releases, 1);
}

// A vector with a short count stops at its largest count (0x7FFF for 16 bits,
// 0x7F for 8 bits): the operation that would pass it throws its message and
// leaves the vector as it was.
template <class Count>
void expectCountLimit(int limit) {
    using Short = Vector<char, Count>;
    ASSERT_EQ(Short::MAX_SIZE, limit);
    Short vector;
    int largest = 0;
    for (int i = 0; i < limit; i++) {
        // The cast wraps the larger values, and the final check applies the same cast, so contents
        // can be compared even with 32767 elements.
        vector.append(static_cast<char>(i));
        largest = std::max(largest, vector.getCapacity());
    }
    // The last growth is cut off at the limit. With 8 bits the 105th element would ask for 105 +
    // 52 + 1 = 158 and gets 127 instead.
    EXPECT_EQ(largest, limit);
    ASSERT_EQ(vector.size(), limit);
    const char *buffer = vector.get();

    struct Case {
        const char *message;
        // A plain function pointer is enough because the lambdas below capture nothing and receive
        // the full vector as their argument.
        void (*operation)(Short &);
    };
    const Case cases[] = {
        {"Vector::append(): vector is full\n", [](Short &v) { v.append('x'); }},
        {"Vector::append(): vector is full\n", [](Short &v) { v.push('x'); }},
        {"Vector::insert(): vector is full\n", [](Short &v) { v.insert(0, 'x'); }},
        {"Vector::appendVector(): vector is full\n",
         [](Short &v) {
             // A vector with one element, so that the sum is just one above the limit.
             Short one;
             one.append('x');
             v.appendVector(one);
         }},
        {"Vector::resize(): bad vector size\n", [](Short &v) { v.resize(v.size() + 1); }},
    };
    for (const Case &c : cases) {
        try {
            c.operation(vector);
            ADD_FAILURE() << "no throw: " << c.message;
        } catch (const char *message) {
            EXPECT_STREQ(message, c.message);
        }
        // The same vector serves all cases, so a refused operation must change neither size nor
        // buffer; otherwise the next case would no longer start from a full vector.
        EXPECT_EQ(vector.size(), limit);
        EXPECT_EQ(vector.get(), buffer);
    }
    for (int i = 0; i < limit; i++) ASSERT_EQ(vector[i], static_cast<char>(i));

    // Room left below the limit still works, growth capped at the limit.
    Short near;
    // With 8 bits this holds 125 elements in an exact buffer. The append needs 126, the rule asks
    // for 126 + 63 + 1 = 190, and the capacity is capped at 127.
    near.resize(limit - 2);
    near.append('a');
    EXPECT_EQ(near.getCapacity(), limit);
    Short half;
    // With 8 bits this is 64, and doubling gives 128, one too many. The 63 used further down
    // double to 126, which fits.
    half.resize((limit + 1) / 2);
    EXPECT_THROW(half.appendVector(half), const char *);
    EXPECT_EQ(half.size(), (limit + 1) / 2);
    half.resize(limit / 2);
    half.appendVector(half);
    EXPECT_EQ(half.size(), limit - 1);
}

TEST_F(VectorTest, ShortCountLimit) {
    {
        // The trace lasts until the end of its block, so failures name the count type they belong
        // to.
        SCOPED_TRACE("16-bit count");
        expectCountLimit<int16_t>(0x7FFF);
    }
    {
        SCOPED_TRACE("8-bit count");
        expectCountLimit<int8_t>(0x7F);
    }
}

// An 8-bit count grows by the same rule up to its cap, inline storage included.
TEST_F(VectorTest, ByteCountGrowthAndStack) {
    Vector<int, int8_t> bytes;
    // The steps up to 104 match the wider counts. The 105th element would ask for 158, but the
    // capacity stops at 127, which is also the number of elements appended.
    EXPECT_EQ(capacitiesWhileAppending(bytes, 127), (std::vector<int>{2, 5, 10, 17, 28, 44, 68, 104, 127}));
    VectorStack<Tracked, 4, int8_t> stack;
    for (int i = 0; i < 4; i++) stack.append(i);
    EXPECT_TRUE(stack.isInline());
    EXPECT_EQ(stack.getCapacity(), 4);
    stack.append(4);
    EXPECT_FALSE(stack.isInline());
    // Four elements fit inline; the fifth spills to the heap with 5 + 2 + 1 = 8.
    EXPECT_EQ(stack.getCapacity(), 5 + 2 + 1);
    EXPECT_EQ(values(stack), (std::vector<int>{0, 1, 2, 3, 4}));
    // After the spill the stack owns a heap buffer, so this move starts from a heap-backed
    // VectorStack, unlike the earlier one from inline slots.
    Vector<Tracked, int8_t> moved(std::move(stack));
    EXPECT_EQ(moved.size(), 5);
    EXPECT_EQ(stack.size(), 0);
}

}  // namespace
