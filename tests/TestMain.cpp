// Shared main of every GoogleTest executable: the allocator's pools start
// before any test allocates, as they do in the interpreter. Dates render in
// UTC, and the test data directory is known whether the test runs under
// CTest or by hand (an ORVANEL_TEST_DATA already set wins).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/Memory.h"

int main(int argc, char **argv) {
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("ORVANEL_TEST_DATA", ORVANEL_TEST_DATA_DIR, 0);
    Orvanel::Memory::init();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
