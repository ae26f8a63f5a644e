// Script arrays: the exact sort (seen through the parallel array on equal
// keys), large inputs, and the interpolation rules of "lerp".
#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "support/ArrayFixture.h"

namespace Orvanel {
namespace {

// The sort as described, on int keys through a comparison callback; it
// permutes a payload along and reports whether heap sort took over.
class ModelSort {
public:
    ModelSort(std::vector<int> &keys, std::vector<int> &payload, std::function<bool(int, int)> less)
        : a(keys), p(payload), less(std::move(less)) {}

    // Quicksort over a list of inclusive ranges instead of recursion. Exchanges are made on "not
    // less", so equal keys move too, and the payload records it. Changing the order of comparisons
    // or exchanges therefore changes the expected payloads.
    void sort() {
        int n = static_cast<int>(a.size());
        if (n < 2) return;
        if (n == 2) {
            if (!less(a[0], a[1])) exchange(0, 1);
            return;
        }
        // Counts the binary digits of n: 200 has 8, which gives a depth of 12, and 1000 has 10,
        // which gives 15.
        int bits = 0;
        while ((n >> bits) != 0) bits++;
        int depth = 3 * bits / 2;
        std::vector<std::pair<int, int>> ranges{{0, n - 1}};
        while (!ranges.empty()) {
            auto [lo, hi] = ranges.back();
            ranges.pop_back();
            // The depth drops only when the range just taken was the last one pending, since &&
            // skips the decrement otherwise. At zero nothing else waits, so returning after heap()
            // leaves the whole array sorted.
            if (ranges.empty() && --depth == 0) {
                heap(lo, hi);
                usedHeap = true;
                return;
            }
            // Up to 33 keys (hi - lo of 32) are finished by insertion. The inner loop also passes
            // equal keys, so a run of them is reversed: payload 0 1 2 becomes 2 1 0.
            if (hi - lo < 33) {
                for (int i = lo + 1; i <= hi; i++)
                    for (int j = i; j > lo && !less(a[j - 1], a[j]); j--) exchange(j - 1, j);
                continue;
            }
            // Copied by value, because the exchanges below can move another key into the middle
            // slot.
            int pivot = a[lo + (hi - lo) / 2];
            int i = lo, j = hi;
            while (i <= j) {
                while (less(a[i], pivot)) i++;
                while (less(pivot, a[j])) j--;
                if (i > j) break;
                // With i == j the key equals the pivot. It is exchanged with itself and both
                // indices step past it, so it lands in neither part and the loop can end.
                exchange(i++, j--);
            }
            std::pair<int, int> left{lo, j}, right{i, hi};
            // The longer part is pushed first, so the shorter one is taken next. This keeps the
            // list short and also decides which range is the last one pending, and so when the
            // depth drops.
            bool leftFirst = j - lo >= hi - i;
            for (auto part : leftFirst ? std::array{left, right} : std::array{right, left})
                if (part.second - part.first >= 1) ranges.push_back(part);
        }
    }
    bool usedHeap = false;

private:
    void exchange(int i, int j) {
        std::swap(a[i], a[j]);
        std::swap(p[i], p[j]);
    }
    void heap(int lo, int hi) {
        int count = hi - lo + 1;
        // Two equal keys are exchanged once here. The general path would exchange them twice, in
        // sift() and again with the last slot, and leave the payload as it was.
        if (count == 2) {
            if (!less(a[lo], a[hi])) exchange(lo, hi);
            return;
        }
        // Going from the last parent back to the root means both subtrees are heaps before their
        // parent is sifted. With 200 keys the first parent is 99, whose only child is 199.
        for (int parent = (count - 2) / 2; parent >= 0; parent--) sift(lo, parent, count - 1);
        for (int last = count - 1; last >= 1; last--) {
            exchange(lo, lo + last);
            sift(lo, 0, last - 1);
        }
    }
    // parent, child and last count from lo, and last is inclusive.
    void sift(int lo, int parent, int last) {
        for (int child = 2 * parent + 1; child <= last; child = 2 * child + 1) {
            if (child + 1 <= last && less(a[lo + child], a[lo + child + 1])) child++;
            // Only a strictly smaller child stops the descent; an equal one still moves up, which
            // shows in the payload.
            if (less(a[lo + child], a[lo + parent])) return;
            exchange(lo + parent, lo + child);
            parent = child;
        }
    }
    std::vector<int> &a;
    std::vector<int> &p;
    std::function<bool(int, int)> less;
};

// A worst case for the middle pivot, found by letting the comparisons decide
// the values as they go (unset values are "gas" above all set ones).
std::vector<int> adversary(int n) {
    // n marks an unset value. solid starts at 0 and each step sets one value that was still unset,
    // so set values stay below n.
    std::vector<int> value(n, n), ids(n), payload(n);
    int solid = 0, candidate = -1;
    for (int i = 0; i < n; i++) ids[i] = i;
    auto less = [&](int x, int y) {
        // Later set values are larger than earlier ones, so answers already given stay true. For n
        // = 1000 the first comparison sets the middle key, 499, to 0; that partition then leaves
        // one key on the left and 999 on the right.
        if (value[x] == n && value[y] == n) value[x == candidate ? x : y] = solid++;
        if (value[x] == n)
            candidate = x;
        else if (value[y] == n)
            candidate = y;
        return value[x] < value[y];
    };
    // The sort moves ids while the values are looked up by id, so value stays in input order. The
    // lambda holds value by reference, which lets the copy inside ModelSort fill this vector.
    ModelSort(ids, payload, less).sort();
    return value;
}

class Sort : public ArrayTest {
protected:
    // Sorts keys with the parallel array 0 .. n-1 and answers the permutation.
    std::vector<int> sortedPayload(const std::vector<int> &keys, int &keyID) {
        keyID = intVector(keys);
        std::vector<int> indices(keys.size());
        for (size_t i = 0; i < keys.size(); i++) indices[i] = static_cast<int>(i);
        int payloadID = intVector(indices);
        run(keyID, 30, {I(payloadID)});
        std::vector<int> result;
        for (const Variable &v : array(payloadID).getVector()) result.push_back(v.scalar.i);
        return result;
    }
};

// keys is taken by value, so the caller's input stays unsorted for the comparison with the script
// array.
std::vector<int> modelPayload(std::vector<int> keys, bool *usedHeap = nullptr) {
    std::vector<int> payload(keys.size());
    for (size_t i = 0; i < keys.size(); i++) payload[i] = static_cast<int>(i);
    ModelSort model(keys, payload, [](int x, int y) { return x < y; });
    model.sort();
    if (usedHeap) *usedHeap = model.usedHeap;
    return payload;
}

// The payloads are written out by hand, independent of ModelSort. For keys 3 1 2 the payload 1 2 0
// names the positions the sorted keys came from. Sizes 33 and 34 lie on either side of the
// insertion limit.
TEST_F(Sort, SmallCasesShowTheExchangesOnEqualKeys) {
    struct Case {
        std::vector<int> keys;
        std::vector<int> payload;
    };
    std::vector<int> reversed33, halves34;
    for (int i = 32; i >= 0; i--) reversed33.push_back(i);
    // 34 equal keys: one partition exchanges them pairwise from the ends,
    // then each half is reversed again by insertion.
    for (int i = 17; i < 34; i++) halves34.push_back(i);
    for (int i = 0; i < 17; i++) halves34.push_back(i);
    const Case cases[] = {
        {{5, 5}, {1, 0}},
        {{4, 5}, {0, 1}},
        {{3, 1, 2}, {1, 2, 0}},
        {{1, 1, 1}, {2, 1, 0}},
        {std::vector<int>(33, 7), reversed33},
        {std::vector<int>(34, 7), halves34},
    };
    for (const Case &c : cases) {
        int keys;
        EXPECT_EQ(sortedPayload(c.keys, keys), c.payload) << c.keys.size();
    }
}

TEST_F(Sort, TheExactAlgorithmIsSeenThroughTheParallelArray) {
    std::mt19937 random(12345);
    for (int n : {34, 35, 100, 1000, 5000}) {
        for (int distinct : {1, 2, 5, 50}) {
            std::vector<int> keys(n);
            for (int &key : keys) key = static_cast<int>(random() % distinct);
            int id;
            EXPECT_EQ(sortedPayload(keys, id), modelPayload(keys)) << n << " " << distinct;
        }
    }
}

// Keys made to defeat the middle pivot, coarsened so that equal keys show
// where heap sort took over.
TEST_F(Sort, BadlyPartitionedRangesEndInHeapSort) {
    int heapCases = 0;
    for (int n : {200, 1000}) {
        std::vector<int> worst = adversary(n);
        for (int coarse : {1, 2, 3, 4, 8}) {
            std::vector<int> keys(worst);
            // Integer division keeps the order but merges neighbours: with 4, the values 0 to 3
            // all become 0.
            for (int &key : keys) key /= coarse;
            bool usedHeap = false;
            std::vector<int> expected = modelPayload(keys, &usedHeap);
            heapCases += usedHeap;
            int id;
            EXPECT_EQ(sortedPayload(keys, id), expected) << n << " " << coarse;
            for (int i = 1; i < n; i++) ASSERT_LE(array(id).getVector()[i - 1].scalar.i, array(id).getVector()[i].scalar.i);
        }
    }
    // Without this count the ten comparisons could all pass with heap sort never reached.
    EXPECT_GE(heapCases, 4);
}

TEST_F(Sort, LargeInputsComeOutOrderedWithTheParallelArrayPermuted) {
    std::mt19937 random(99);
    for (int n : {1000, 100000}) {
        std::vector<std::vector<int>> inputs(4, std::vector<int>(n));
        for (int i = 0; i < n; i++) {
            inputs[0][i] = static_cast<int>(random() % 1000000) - 500000;
            inputs[1][i] = i;
            inputs[2][i] = n - i;
            inputs[3][i] = 42;
        }
        for (const std::vector<int> &keys : inputs) {
            int id;
            std::vector<int> payload = sortedPayload(keys, id);
            const Vector<Variable> &sorted = array(id).getVector();
            // n payload entries without a repeat, each pointing at an equal original key, show
            // that nothing was lost or doubled.
            std::vector<bool> seen(n);
            for (int i = 0; i < n; i++) {
                if (i) {
                    ASSERT_LE(sorted[i - 1].scalar.i, sorted[i].scalar.i) << n << " at " << i;
                }
                ASSERT_EQ(keys[payload[i]], sorted[i].scalar.i);
                ASSERT_FALSE(seen[payload[i]]);
                seen[payload[i]] = true;
            }
        }
    }
}

TEST_F(Sort, ValuesOrderByTheirOwnRules) {
    int strings = vectorOf({S("b"), S("B"), S("a"), S("ab")});
    run(strings, 29);
    EXPECT_EQ(content(strings), "'B' 'a' 'ab' 'b'");
    int mixed = vectorOf({I(1), S("a")});
    EXPECT_EQ(runError(mixed, 29), "Variable::operator<(): bad operands int and string\n");
    // The array is its own parallel array here. Exchanging keys and payload separately on the same
    // storage would undo every exchange.
    int self = intVector({3, 1, 2});
    run(self, 30, {I(self)});
    EXPECT_EQ(content(self), "1 2 3");
    int keys = intVector({3, 1, 2});
    int values = intVector({30, 10, 20});
    run(keys, 30, {I(values)});
    EXPECT_EQ(content(keys), "1 2 3");
    EXPECT_EQ(content(values), "10 20 30");
}

using Lerp = ArrayTest;

TEST_F(Lerp, NumbersAndVectorsBlendLinearly) {
    int out = intVector({0});
    int a = intVector({0}), b = intVector({10});
    run(out, 31, {I(a), I(b), F(0.5f)});
    EXPECT_EQ(content(out), "5f");

    // Floats near 1e9 are 64 apart, so the exact half in the result shows that the blend was done
    // in double.
    int da = vectorOf({D(1e9)}), db = vectorOf({D(1e9 + 1)});
    run(out, 31, {I(da), I(db), D(0.5)});
    EXPECT_EQ(array(out).getVector()[0].payload.d, 1e9 + 0.5);

    Math::vec3 p, q;
    p.x = 1, p.y = 2, p.z = 3;
    q.x = 3, q.y = 2, q.z = 1;
    Variable vp, vq;
    vp.setVec3(p);
    vq.setVec3(q);
    int va = vectorOf({vp}), vb = vectorOf({vq});
    run(out, 31, {I(va), I(vb), F(0.25f)});
    const Math::vec3 &r = array(out).getVector()[0].payload.v3;
    EXPECT_EQ(array(out).getVector()[0].getType(), Variable::VEC3);
    EXPECT_FLOAT_EQ(r.x, 1.5f);
    EXPECT_FLOAT_EQ(r.y, 2.0f);
    EXPECT_FLOAT_EQ(r.z, 2.5f);

    // A's first element chooses the rule; other sources are read through copies.
    Variable iv;
    Math::ivec2 ints;
    ints.x = 4, ints.y = 8;
    iv.setIVec2(ints);
    Variable fv;
    Math::vec2 floats;
    floats.x = 0, floats.y = 0;
    fv.setVec2(floats);
    // The vec2 source comes first, so the result is a vec2: half way from 0 0 to 4 8 is 2 4. The
    // ivec2 source must still hold its ints afterwards.
    int fa = vectorOf({fv}), ib = vectorOf({iv});
    run(out, 31, {I(fa), I(ib), F(0.5f)});
    EXPECT_EQ(array(out).getVector()[0].payload.v2.x, 2.0f);
    EXPECT_EQ(array(out).getVector()[0].payload.v2.y, 4.0f);
    EXPECT_EQ(array(ib).getVector()[0].payload.iv2.x, 4);
    EXPECT_EQ(array(ib).getVector()[0].payload.iv2.y, 8);
}

// An int weight of 65536 stands for 1, so 32768 takes 0 and 100 to 50, and -65536 takes 7 and -9
// to 7 + 16 = 23. The float 0.5 counts as 0. The case with 1 << 30 gives 0 because the product,
// 2^46, has only zeros in its low 32 bits.
TEST_F(Lerp, IntVectorsUseA16Dot16Weight) {
    struct Case {
        int ax, bx;
        Variable k;
        int x;
    };
    const Case cases[] = {
        {0, 100, I(32768), 50}, {0, 100, F(0.5f), 0},     {100, 0, I(32768), 50},
        {0, 100, I(65536), 100}, {0, 1 << 30, I(65536), 0}, {7, -9, I(-65536), 23},
    };
    for (const Case &c : cases) {
        Math::ivec2 a, b;
        a.x = a.y = c.ax;
        b.x = b.y = c.bx;
        Variable va, vb;
        va.setIVec2(a);
        vb.setIVec2(b);
        int out = intVector({0}), ia = vectorOf({va}), ib = vectorOf({vb});
        // Arguments are pushed last to first, so the first source ends on top.
        stack.clear();
        stack.push(c.k);
        stack.push(I(ib));
        stack.push(I(ia));
        array(out).runFunction(out, 31, stack);
        EXPECT_EQ(array(out).getVector()[0].getType(), Variable::IVEC2);
        EXPECT_EQ(array(out).getVector()[0].payload.iv2.x, c.x) << c.ax << " " << c.bx;
        EXPECT_EQ(array(out).getVector()[0].payload.iv2.y, c.x);
    }
}

Variable quatValue(float x, float y, float z, float w) {
    Math::quat q;
    q.x = x, q.y = y, q.z = z, q.w = w;
    Variable v;
    v.setQuat(q);
    return v;
}

TEST_F(Lerp, QuaternionsBlendSpherically) {
    // These are the sine and cosine of 45 degrees, the half angle, so b is a quarter turn about z.
    // Half way is then 22.5 degrees, or 0.125 pi, while weights 0 and 1 must return the ends
    // exactly.
    const float s = std::sin(0.25f * 3.14159265f), c = std::cos(0.25f * 3.14159265f);
    int a = vectorOf({quatValue(0, 0, 0, 1)});
    int b = vectorOf({quatValue(0, 0, s, c)});
    int out = intVector({0});
    auto result = [&](float k) {
        run(out, 31, {I(a), I(b), F(k)});
        return array(out).getVector()[0].payload.q;
    };
    Math::quat q = result(0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.z, 0.0f);
    q = result(1.0f);
    EXPECT_EQ(q.z, s);
    EXPECT_EQ(q.w, c);
    q = result(0.5f);
    EXPECT_NEAR(q.z, std::sin(0.125f * 3.14159265f), 1e-6);
    EXPECT_NEAR(q.w, std::cos(0.125f * 3.14159265f), 1e-6);

    // Equal quaternions, and a quaternion against its negation, take the
    // linear weights (the sign flip for the second) and give it back.
    int same = vectorOf({quatValue(0, 0, s, c)});
    run(out, 31, {I(b), I(same), F(0.5f)});
    EXPECT_FLOAT_EQ(array(out).getVector()[0].payload.q.z, s);
    // Both signs describe the same rotation. With the flip the z part is 0.7 * s + 0.3 * s = s;
    // without it 0.4 * s would remain.
    int negated = vectorOf({quatValue(0, 0, -s, -c)});
    run(out, 31, {I(b), I(negated), F(0.3f)});
    EXPECT_FLOAT_EQ(array(out).getVector()[0].payload.q.z, s);
    EXPECT_FLOAT_EQ(array(out).getVector()[0].payload.q.w, c);
    EXPECT_EQ(UserArray::SLERP_LINEAR_LIMIT, 0.999999f);
}

Variable mat4Value(float angle, float scale, float tx) {
    // Only the rotation about z, the scale and the x translation are written; the other cells keep
    // the defaults of mat4, which the tests below need to be those of the identity.
    Math::mat4 m;
    float c = std::cos(angle), s = std::sin(angle);
    m(0, 0) = c * scale, m(1, 0) = s * scale;
    m(0, 1) = -s * scale, m(1, 1) = c * scale;
    m(2, 2) = scale;
    m(0, 3) = tx;
    Variable v;
    v.setMat4(m);
    return v;
}

TEST_F(Lerp, MatricesBlendTranslationRotationAndScale) {
    int out = intVector({0});
    int a = vectorOf({mat4Value(0, 1, 0)}), b = vectorOf({mat4Value(0, 1, 10)});
    run(out, 31, {I(a), I(b), F(0.25f)});
    Math::mat4 m = array(out).getVector()[0].getMat4Safe();
    // The flat index runs down the columns, so the x translation m(0, 3) is element 12: a quarter
    // of 10 is 2.5.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2.5f, 0, 0, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], identity[i], 1e-5) << i;

    // Half way between no rotation at scale 2 and a quarter turn at scale 1.
    int c = vectorOf({mat4Value(0, 2, 0)}), d = vectorOf({mat4Value(3.14159265f / 2, 1, 4)});
    // Expected are scale 1.5, an eighth of a turn and x = 2. Blending cell by cell would give m(0,
    // 0) = 1 instead of 1.5 * cos(45 degrees), about 1.06.
    run(out, 31, {I(c), I(d), F(0.5f)});
    m = array(out).getVector()[0].getMat4Safe();
    Variable expected = mat4Value(3.14159265f / 4, 1.5f, 2);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], expected.getMat4Safe()[i], 1e-4) << i;

    // A mirrored third column comes back as a negative z scale.
    Math::mat4 mirrored;
    // No rotation can produce a mirror image, so the sign has to survive in the scale.
    mirrored(2, 2) = -1;
    Variable vm;
    vm.setMat4(mirrored);
    int e = vectorOf({vm});
    run(out, 31, {I(e), I(e), F(0.5f)});
    EXPECT_NEAR(array(out).getVector()[0].getMat4Safe()(2, 2), -1.0f, 1e-5);
    EXPECT_NEAR(array(out).getVector()[0].getMat4Safe()(0, 0), 1.0f, 1e-5);
}

TEST_F(Lerp, DoubleMatricesKeepTheirTranslationInDouble) {
    Math::dmat4 a, b;
    // The translation is compared exactly, as a float could not hold the half; the scale, 1 to 3
    // giving 2, only within a tolerance.
    a(0, 3) = 1e9;
    b(0, 3) = 1e9 + 1;
    b(1, 1) = 3;
    Variable va, vb;
    va.setDMat4(a);
    vb.setDMat4(b);
    int out = intVector({0}), ia = vectorOf({va}), ib = vectorOf({vb});
    run(out, 31, {I(ia), I(ib), D(0.5)});
    const Math::dmat4 &m = array(out).getVector()[0].getDMat4Safe();
    EXPECT_EQ(m(0, 3), 1e9 + 0.5);
    EXPECT_NEAR(m(1, 1), 2.0, 1e-5);
    EXPECT_NEAR(m(0, 0), 1.0, 1e-5);
}

TEST_F(Lerp, UnknownTypesAndSizesAreRefused) {
    int out = intVector({0});
    int strings = vectorOf({S("a")});
    EXPECT_EQ(runError(out, 31, {I(strings), I(strings), F(0.5f)}), "UserArray::lerp(): unknown type of argument (string)\n");
    int two = intVector({1, 2}), three = intVector({1, 2, 3});
    EXPECT_EQ(runError(two, 31, {I(three), I(two), F(0.5f)}), "UserArray::lerp(): bad array sizes 3 and 2\n");
    EXPECT_EQ(content(two), "1 2");
    // An empty array has no first element to choose a rule by, and the call must still end without
    // an error.
    int empty = intVector({});
    run(empty, 31, {I(empty), I(empty), F(0.5f)});
    EXPECT_EQ(content(empty), "");
}

}  // namespace
}  // namespace Orvanel
