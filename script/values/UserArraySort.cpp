// Script arrays: "sort", an in-place introspective quicksort without
// recursion that can carry a parallel vector along.
#include <algorithm>
#include <bit>
#include <utility>

#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"
#include "script/values/NumberArithmetic.h"
#include "script/values/UserArrayCompare.h"

namespace Orvanel {

namespace {

// The vector being sorted, its parallel vector (or null) and the size both
// must keep: a script comparison operator that resizes either ends the sort
// with a message instead of reading beyond the end. Element is Variable, or
// double for packed doubles: those are ordered by the very comparisons and
// exchanges of their Variables, so that equal values told apart by print
// (-0.0 and 0.0) and NaN end where they would.
template <class Element>
class Sorter {
public:
    Sorter(Vector<Element> &values, Vector<Element> *parallel, const char *method)
        : a(values), other(parallel), size(values.size()), method(method) {}

    void run() {
        int n = size;
        if (n < 2) return;
        if (n == 2) {
            // Equal values are exchanged too.
            if (!less(0, 1)) exchange(0, 1);
            return;
        }
        int depth = 3 * std::bit_width(static_cast<unsigned>(n)) / 2;
        struct Range {
            int lo, hi;
        } stack[UserArray::SORT_STACK];
        int top = 0;
        stack[top++] = {0, n - 1};
        while (top > 0) {
            Range range = stack[--top];
            // A range left alone on the stack too often is partitioned badly: heap sort ends it.
            if (top == 0 && --depth == 0) {
                heapSort(range.lo, range.hi);
                return;
            }
            if (range.hi - range.lo < UserArray::SORT_INSERTION_RANGE) {
                insertionSort(range.lo, range.hi);
                continue;
            }
            int i, j;
            partition(range.lo, range.hi, i, j);
            // Only an order that contradicts itself leaves a part as large as
            // the range; heap sort ends such a range in bounded time.
            if (j >= range.hi || i <= range.lo) {
                heapSort(range.lo, range.hi);
                continue;
            }
            Range leftPart{range.lo, j}, rightPart{i, range.hi};
            int leftSize = j - range.lo + 1, rightSize = range.hi - i + 1;
            // The larger part first, so that the smaller is taken next: the
            // stack then never holds more than log2(n) ranges.
            Range first = leftSize >= rightSize ? leftPart : rightPart;
            Range second = leftSize >= rightSize ? rightPart : leftPart;
            for (Range part : {first, second}) {
                if (part.hi - part.lo < 1) continue;
                if (top == UserArray::SORT_STACK)
                    heapSort(part.lo, part.hi);
                else
                    stack[top++] = part;
            }
        }
    }

private:
    void checkSize() {
        if (a.size() != size || (other && other->size() != size))
            throwError("UserArray::%s(): bad array size %d\n", method, a.size());
    }
    bool less(int i, int j) { return ordered(a[i], a[j]); }
    bool lessThanPivot(int i) { return ordered(a[i], pivot); }
    bool pivotLessThan(int j) { return ordered(pivot, a[j]); }
    // Two ints, the commonest pair, order by the plain relation, and two
    // texts by their bytes, without the operator's walk over the type pairs;
    // a script operator may resize the vectors.
    bool ordered(const Variable &left, const Variable &right) {
        if (NumberArithmetic::bothInts(left, right)) return left.scalar.i < right.scalar.i;
        if (left.getType() == Variable::STRING && right.getType() == Variable::STRING)
            return Variable::textOrder(*left.string, *right.string) < 0;
        if (!runsScript(left) && !runsScript(right)) return left < right;
        int result = arrayLess(left, right);
        checkSize();
        return result;
    }
    // Two doubles order as their Variables do.
    static bool ordered(double left, double right) { return left < right; }
    // The parallel vector gets the same exchange.
    void exchange(int i, int j) {
        swapPlaces(a, i, j);
        if (other) swapPlaces(*other, i, j);
    }
    static void swapPlaces(Vector<double> &v, int i, int j) { std::swap(v[i], v[j]); }
    static void swapPlaces(Vector<Variable> &v, int i, int j) {
        if (NumberArithmetic::bothInts(v[i], v[j])) {
            std::swap(v[i].scalar.i, v[j].scalar.i);
            return;
        }
        // Texts and other values of tags that never hold an object trade their bytes.
        if (v[i].getType() <= Variable::PALETTE && v[j].getType() <= Variable::PALETTE) {
            v[i].exchange(v[j]);
            return;
        }
        UserArray::exchange(v[i], v[j]);
    }

    // Each element moves down past every element that is not less than it.
    void insertionSort(int lo, int hi) {
        for (int i = lo + 1; i <= hi; i++)
            for (int j = i; j > lo && !less(j - 1, j); j--) exchange(j - 1, j);
    }

    // Middle pivot; the scans also stop at the range's ends, which only an
    // order that contradicts itself would reach.
    void partition(int lo, int hi, int &i, int &j) {
        pivot = a[lo + (hi - lo) / 2];
        i = lo;
        j = hi;
        while (i <= j) {
            while (i <= hi && lessThanPivot(i)) i++;
            while (j >= lo && pivotLessThan(j)) j--;
            if (i > j) break;
            exchange(i, j);
            i++;
            j--;
        }
    }

    void heapSort(int lo, int hi) {
        int count = hi - lo + 1;
        if (count < 2) return;
        if (count == 2) {
            if (!less(lo, hi)) exchange(lo, hi);
            return;
        }
        for (int parent = (count - 2) / 2; parent >= 0; parent--) siftDown(lo, parent, count - 1);
        for (int last = count - 1; last >= 1; last--) {
            exchange(lo, lo + last);
            siftDown(lo, 0, last - 1);
        }
    }
    void siftDown(int lo, int parent, int last) {
        int child = 2 * parent + 1;
        while (child <= last) {
            if (child + 1 <= last && less(lo + child, lo + child + 1)) child++;
            if (less(lo + child, lo + parent)) return;
            exchange(lo + parent, lo + child);
            parent = child;
            child = 2 * child + 1;
        }
    }

    Vector<Element> &a;
    Vector<Element> *other;
    int size;
    const char *method;
    Element pivot{};
};

}  // namespace

void UserArray::sortVector(Vector<Variable> *parallel, const char *method) {
    Vector<Variable> &vector = unpacked();
    // A vector sorted alongside itself would undo every exchange.
    if (parallel == &vector) parallel = nullptr;
    Sorter<Variable>(vector, parallel, method).run();
}

void UserArray::sort_0() {
    if (type != VECTOR) unknownType("sort_0");
    // Equal ints cannot be told apart: any sort of packed ints orders them
    // as the sort of their Variables does.
    if (packed && kind == Variable::INT) {
        std::sort(ints.begin(), ints.end());
        return;
    }
    if (packed) {
        Sorter<double>(doubles, nullptr, "sort_0").run();
        return;
    }
    sortVector(nullptr, "sort_0");
}

void UserArray::sort_1(int otherID) {
    if (type != VECTOR) unknownType("sort_1");
    Vector<Variable> &other = otherVector(otherID);
    if (other.size() != vectorSize()) throwError("UserArray::sort_1(): bad array size %d\n", other.size());
    sortVector(&other, "sort_1");
}

}  // namespace Orvanel
