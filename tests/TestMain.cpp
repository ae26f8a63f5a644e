// Shared main of every GoogleTest executable: the allocator's pools start
// before any test allocates, as they do in the interpreter.
#include <gtest/gtest.h>

#include "core/Memory.h"

int main(int argc, char **argv) {
    Orvanel::Memory::init();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
