#pragma once
// The array sort of the geometry code: a non-recursive quicksort that hands
// short ranges to an insertion sort and falls back to a heap sort when the
// partitions keep coming out lopsided. It is not stable, and equal elements
// come out in an order that depends only on the input, the same on every
// platform; the mesh welds and the curve keys rely on that order.
//
// compare(a, b) answers an int: below 0 when a goes before b. Only the sign
// test "< 0" is ever made, so a comparison may answer 0 or 1 alike for "not
// before". A comparison that is no order at all (one that never answers
// "before", or answers it both ways round, as a NaN difference does) still
// ends inside the array, in some order.
//
// Every swap also swaps the two entries of the companion array, when one is
// given, so a permutation (or any record list) can be carried along.
#include <type_traits>
#include <utility>

namespace Orvanel {

namespace QuickSortDetail {

// The companion of a sort without one.
struct NoCompanion {};

template <class T, class Companion, class Compare>
class Sorter {
public:
    Sorter(T *array, Companion *companion, Compare &compare) : array(array), companion(companion), compare(compare) {}

    void sort(int count) {
        if (count < 2) return;
        if (count == 2) {
            if (compare(array[0], array[1]) >= 0) exchange(0, 1);
            return;
        }
        int budget = 3 * bitLength(count) / 2;
        // Each entry below the top is the larger part of a partition whose
        // smaller part was taken first, so the stack never holds more ranges
        // than the count has bits.
        struct Range {
            int first, last;
        } stack[STACK_SIZE];
        int depth = 0;
        stack[depth++] = {0, count - 1};
        while (depth > 0) {
            const Range range = stack[--depth];
            // A lone range left over again and again means the partitions
            // peel off only a few elements each: stop the quadratic run.
            if (depth == 0 && --budget == 0) {
                heapSort(range.first, range.last);
                return;
            }
            if (range.last - range.first <= INSERTION_SPAN) {
                insertionSort(range.first, range.last);
                continue;
            }
            int i = range.first;
            int j = range.last;
            partition(i, j);
            const Range left = {range.first, j};
            const Range right = {i, range.last};
            const bool leftFirst = j - range.first >= range.last - i;
            const Range &larger = leftFirst ? left : right;
            const Range &smaller = leftFirst ? right : left;
            if (larger.last > larger.first) stack[depth++] = larger;
            if (smaller.last > smaller.first) stack[depth++] = smaller;
        }
    }

private:
    // Ranges of at most this many elements beyond the first are insertion-sorted.
    static constexpr int INSERTION_SPAN = 32;
    static constexpr int STACK_SIZE = 32;

    static int bitLength(int count) {
        int bits = 0;
        for (unsigned value = unsigned(count); value != 0; value >>= 1) bits++;
        return bits;
    }

    void exchange(int a, int b) {
        std::swap(array[a], array[b]);
        if constexpr (!std::is_same_v<Companion, NoCompanion>) std::swap(companion[a], companion[b]);
    }

    // Moves each element towards the front past every predecessor that is
    // not before it, so equal elements change places.
    void insertionSort(int first, int last) {
        for (int k = first + 1; k <= last; k++) {
            for (int m = k; m > first && compare(array[m - 1], array[m]) >= 0; m--) exchange(m - 1, m);
        }
    }

    // Hoare partition around a copy of the middle element; leaves first..j
    // and i..last to sort. Under an order the scans stop at the pivot or at
    // an element already swapped; the bounds at the range's ends only hold
    // back a comparison that answers "before" both ways round.
    void partition(int &i, int &j) {
        const int first = i;
        const int last = j;
        const T pivot = array[i + (j - i) / 2];
        while (i <= j) {
            while (i < last && compare(array[i], pivot) < 0) i++;
            while (j > first && compare(pivot, array[j]) < 0) j--;
            if (i <= j) {
                exchange(i, j);
                i++;
                j--;
            }
        }
    }

    void heapSort(int first, int last) {
        const int count = last - first + 1;
        if (count == 2) {
            if (compare(array[first], array[last]) >= 0) exchange(first, last);
            return;
        }
        for (int p = (count - 2) / 2; p >= 0; p--) siftDown(first, p, count);
        for (int end = count - 1; end >= 1; end--) {
            exchange(first, first + end);
            siftDown(first, 0, end);
        }
    }

    // Sifts heap element p down within the first size elements of the range.
    void siftDown(int first, int p, int size) {
        for (;;) {
            int child = 2 * p + 1;
            if (child >= size) return;
            if (child + 1 < size && compare(array[first + child], array[first + child + 1]) < 0) child++;
            if (compare(array[first + child], array[first + p]) < 0) return;
            exchange(first + p, first + child);
            p = child;
        }
    }

    T *array;
    Companion *companion;
    Compare &compare;
};

}  // namespace QuickSortDetail

template <class T, class Compare>
void quickSort(T *array, int count, Compare compare) {
    QuickSortDetail::Sorter<T, QuickSortDetail::NoCompanion, Compare>(array, nullptr, compare).sort(count);
}

template <class T, class Companion, class Compare>
void quickSort(T *array, Companion *companion, int count, Compare compare) {
    QuickSortDetail::Sorter<T, Companion, Compare>(array, companion, compare).sort(count);
}

}  // namespace Orvanel
