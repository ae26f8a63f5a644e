#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <vector>

#include "geometry/QuickSort.h"

using namespace Orvanel;

namespace {

int compareInts(const int &a, const int &b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

std::vector<int> identity(int count) {
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

}  // namespace

// Sizes around the insertion-sort span and the two-element rule, plus larger
// ones through the partitions, with many equal values; the companion must
// follow every swap.
TEST(QuickSort, SortsAndCarriesTheCompanion) {
    uint32_t seed = 7;
    std::vector<int> counts(41);
    std::iota(counts.begin(), counts.end(), 0);
    counts.insert(counts.end(), {100, 1000, 20000});
    for (int count : counts) {
        for (int spread : {3, 1 << 20}) {
            std::vector<int> values(count);
            for (int &v : values) {
                seed = seed * 1103515245u + 12345u;
                v = int((seed >> 8) % unsigned(spread));
            }
            const std::vector<int> original = values;
            std::vector<int> order = identity(count);
            quickSort(values.data(), order.data(), count, compareInts);
            SCOPED_TRACE(testing::Message() << "count " << count << " spread " << spread);
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
            std::vector<int> seen(count, 0);
            for (int i = 0; i < count; i++) {
                ASSERT_EQ(values[i], original[order[i]]);
                seen[order[i]]++;
            }
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), count);
        }
    }
}

// Equal elements are not kept in order; where they end up shows which path
// sorted them. Two are swapped, an insertion-sorted range (up to 33 elements)
// is reversed, and 34 are first split by one partition pass into halves
// that are then reversed each.
TEST(QuickSort, OrderOfEqualElements) {
    auto sortEqual = [](int count) {
        std::vector<int> values(count, 5);
        std::vector<int> order = identity(count);
        quickSort(values.data(), order.data(), count, compareInts);
        return order;
    };
    EXPECT_EQ(sortEqual(2), (std::vector<int>{1, 0}));
    std::vector<int> reversed = identity(33);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(sortEqual(33), reversed);
    std::vector<int> halves = identity(34);
    std::rotate(halves.begin(), halves.begin() + 17, halves.end());
    EXPECT_EQ(sortEqual(34), halves);

    // Without a companion, and with a comparison that only tells "before".
    struct Item {
        int key, tag;
    };
    Item items[] = {{2, 0}, {1, 1}, {2, 2}, {1, 3}};
    quickSort(items, 4, [](const Item &a, const Item &b) { return a.key < b.key ? -1 : 1; });
    const int tags[] = {3, 1, 2, 0};
    for (int i = 0; i < 4; i++) EXPECT_EQ(items[i].tag, tags[i]) << i;
}

// An input built against the partition (each pivot comes out as the smallest
// value still unsorted) would take about n²/2 comparisons; the budget hands
// it to the heap sort after a few lopsided passes.
TEST(QuickSort, LopsidedPartitionsFallBackToHeapSort) {
    const int count = 4000;
    // The adversary gives every item its value only when a comparison needs
    // one, and then makes the item in hand as small as it can.
    const int gas = count;
    std::vector<int> value(count, gas);
    int solid = 0;
    int candidate = 0;
    int64_t comparisons = 0;
    auto adversary = [&](const int &a, const int &b) {
        comparisons++;
        if (value[a] == gas && value[b] == gas) value[a == candidate ? a : b] = solid++;
        if (value[a] == gas) {
            candidate = a;
        } else if (value[b] == gas) {
            candidate = b;
        }
        return value[a] - value[b];
    };
    std::vector<int> items = identity(count);
    quickSort(items.data(), count, adversary);
    for (int i = 1; i < count; i++) ASSERT_LT(value[items[i - 1]], value[items[i]]);
    EXPECT_LT(comparisons, int64_t(count) * 60);

    // The values it settled on, sorted for real, take the same path.
    std::vector<int> input(count);
    for (int i = 0; i < count; i++) input[i] = value[i];
    int64_t replayed = 0;
    std::vector<int> order = identity(count);
    quickSort(input.data(), order.data(), count, [&](const int &a, const int &b) {
        replayed++;
        return compareInts(a, b);
    });
    EXPECT_EQ(replayed, comparisons);
    EXPECT_TRUE(std::is_sorted(input.begin(), input.end()));
    for (int i = 0; i < count; i++) ASSERT_EQ(input[i], value[order[i]]);
}

// Comparisons that are no order: one that never says "before", one that
// says it both ways round (as a NaN difference does) and one that answers
// at random. Each sort ends, inside the array (the sanitizer build checks
// every access of the vector), with the companion still a permutation.
TEST(QuickSort, ComparisonsWithoutAnOrderStayInsideTheRange) {
    uint32_t seed = 11;
    const std::vector<std::function<int(const float &, const float &)>> compares = {
        [](const float &, const float &) { return 1; },
        [](const float &, const float &) { return -1; },
        [&seed](const float &, const float &) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % 3u) - 1;
        },
    };
    for (size_t c = 0; c < compares.size(); c++) {
        for (int count : {2, 3, 33, 34, 100, 5000}) {
            std::vector<float> values(count, std::numeric_limits<float>::quiet_NaN());
            std::vector<int> order = identity(count);
            quickSort(values.data(), order.data(), count, compares[c]);
            std::sort(order.begin(), order.end());
            EXPECT_EQ(order, identity(count)) << "compare " << c << " count " << count;
        }
    }
}
