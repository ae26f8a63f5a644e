// The snapshots of a class's function addresses that its objects share: a
// reported change that left the addresses as they were takes the last one
// again (every optimised compile reports one for every class, so a script
// that compiles expressions in a loop would otherwise grow a snapshot a
// round), while a real change takes a new one and leaves the old in place
// for the objects made from it.
#include <gtest/gtest.h>

#include "core/Vector.h"
#include "script/runtime/FunctionTables.h"

namespace Orvanel::RuntimeTest {
namespace {

Vector<int, int16_t> addressesOf(std::initializer_list<int> values) {
    Vector<int, int16_t> addresses;
    for (int v : values) addresses.append(v);
    return addresses;
}

TEST(FunctionTables, UnchangedAddressesShareTheLastSnapshotAndRealChangesTakeANewOne) {
    FunctionTables tables;
    Vector<int, int16_t> addresses = addressesOf({10, 20, 30});
    int *first = tables.shared(addresses);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, addresses.get());
    EXPECT_EQ(tables.shared(addresses), first);

    for (int round = 0; round < 3; round++) {
        tables.changed();
        EXPECT_EQ(tables.shared(addresses), first) << round;
    }

    addresses[1] = 25;
    tables.changed();
    int *moved = tables.shared(addresses);
    EXPECT_NE(moved, first);
    EXPECT_EQ(moved[1], 25);
    EXPECT_EQ(first[1], 20);  // objects made before keep what they had

    // The same values over a longer table are a change too.
    Vector<int, int16_t> longer = addressesOf({10, 25, 30, 40});
    tables.changed();
    int *grown = tables.shared(longer);
    EXPECT_NE(grown, moved);
    EXPECT_EQ(grown[3], 40);

    Vector<int, int16_t> none;
    FunctionTables empty;
    EXPECT_EQ(empty.shared(none), nullptr);
}

}  // namespace
}  // namespace Orvanel::RuntimeTest
