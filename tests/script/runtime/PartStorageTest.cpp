#include "script/runtime/PartStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using namespace Orvanel;

namespace {

struct Block {
    void *address;
    size_t bytes;
};

void freeAll(std::vector<Block> &blocks) {
    for (const Block &block : blocks) PartStorage::deallocate(block.address, block.bytes);
    blocks.clear();
}

// Blocks of several sizes, small and beyond the pooled limit, are aligned,
// distinct and keep what was written into them while the others are used.
TEST(PartStorageTest, BlocksAreAlignedDistinctAndKeepTheirContents) {
    std::vector<Block> blocks;
    const size_t sizes[] = {16, 48, 64, 160, PartStorage::MAX_POOLED, PartStorage::MAX_POOLED + 16};
    for (int round = 0; round < 50; round++)
        for (size_t bytes : sizes) {
            void *address = PartStorage::allocate(bytes);
            ASSERT_NE(address, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(address) % PartStorage::GRANULE, 0u);
            memset(address, static_cast<int>(blocks.size() & 0xff), bytes);
            blocks.push_back({address, bytes});
        }
    EXPECT_EQ(PartStorage::getNumBlocks(), static_cast<long>(blocks.size()));
    std::set<uintptr_t> starts;
    for (size_t i = 0; i < blocks.size(); i++) {
        const auto *bytes = static_cast<const unsigned char *>(blocks[i].address);
        EXPECT_EQ(bytes[0], i & 0xff);
        EXPECT_EQ(bytes[blocks[i].bytes - 1], i & 0xff);
        starts.insert(reinterpret_cast<uintptr_t>(blocks[i].address));
    }
    EXPECT_EQ(starts.size(), blocks.size());
    freeAll(blocks);
    EXPECT_EQ(PartStorage::getNumBlocks(), 0);
}

#ifndef ORVANEL_MALLOC_ALLOCATOR
// A freed block is the next one of its size; another size does not take it.
TEST(PartStorageTest, AFreedBlockServesTheNextRequestOfItsSize) {
    void *keep = PartStorage::allocate(32);
    void *first = PartStorage::allocate(64);
    PartStorage::deallocate(first, 64);
    void *other = PartStorage::allocate(32);
    EXPECT_NE(other, first);
    EXPECT_EQ(PartStorage::allocate(64), first);
    PartStorage::deallocate(first, 64);
    PartStorage::deallocate(other, 32);
    PartStorage::deallocate(keep, 32);
}

// Storage grows by regions (the later ones huge-page sized) and gives every
// region back when its last block goes; the next block starts afresh.
TEST(PartStorageTest, RegionsGoWhenTheLastBlockGoes) {
    std::vector<Block> blocks;
    for (int i = 0; i < 60000; i++) blocks.push_back({PartStorage::allocate(160), 160});  // about 9.6 MB
    EXPECT_GE(PartStorage::getNumRegions(), 6);
    // Freed in another order than made.
    for (size_t i = 0; i < blocks.size(); i += 2) PartStorage::deallocate(blocks[i].address, 160);
    EXPECT_GT(PartStorage::getNumRegions(), 0);
    for (size_t i = 1; i < blocks.size(); i += 2) PartStorage::deallocate(blocks[i].address, 160);
    EXPECT_EQ(PartStorage::getNumRegions(), 0);
    EXPECT_EQ(PartStorage::getNumBlocks(), 0);
    void *again = PartStorage::allocate(160);
    EXPECT_EQ(PartStorage::getNumRegions(), 1);
    PartStorage::deallocate(again, 160);
    EXPECT_EQ(PartStorage::getNumRegions(), 0);
}
#endif

}  // namespace
