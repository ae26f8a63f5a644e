#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "core/ChunkSource.h"

namespace ChunkSource = Orvanel::ChunkSource;

namespace {

// More chunks than one slab holds, so that a second slab is cut too.
constexpr int MANY = 20;

TEST(ChunkSource, ChunksAreAlignedDisjointAndWritable) {
    std::vector<uint8_t *> chunks;
    for (int i = 0; i < MANY; i++) {
        auto *chunk = static_cast<uint8_t *>(ChunkSource::take());
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(chunk) % ChunkSource::CHUNK_BYTES, 0u);
        // First and last byte of every chunk are its own.
        chunk[0] = static_cast<uint8_t>(i);
        chunk[ChunkSource::CHUNK_BYTES - 1] = static_cast<uint8_t>(i + 1);
        chunks.push_back(chunk);
    }
    std::set<uint8_t *> distinct(chunks.begin(), chunks.end());
    EXPECT_EQ(distinct.size(), chunks.size());
    for (int i = 0; i < MANY; i++) {
        EXPECT_EQ(chunks[i][0], static_cast<uint8_t>(i));
        EXPECT_EQ(chunks[i][ChunkSource::CHUNK_BYTES - 1], static_cast<uint8_t>(i + 1));
    }
    for (uint8_t *chunk : chunks) ChunkSource::give(chunk);
}

TEST(ChunkSource, AGivenChunkIsTakenAgainAndUsable) {
    auto *first = static_cast<uint8_t *>(ChunkSource::take());
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, ChunkSource::CHUNK_BYTES);
    ChunkSource::give(first);
    auto *again = static_cast<uint8_t *>(ChunkSource::take());
    EXPECT_EQ(again, first);
    // The whole chunk can be written again after its pages went back.
    std::memset(again, 0x5A, ChunkSource::CHUNK_BYTES);
    EXPECT_EQ(again[ChunkSource::CHUNK_BYTES / 2], 0x5A);
    ChunkSource::give(again);
    ChunkSource::give(nullptr);
}

// Chunks given back come out again whether they kept their pages or not:
// more than the few that keep theirs, every one writable from end to end.
TEST(ChunkSource, ManyGivenChunksAreAllTakenAgain) {
    constexpr int COUNT = 200;
    std::set<void *> given;
    std::vector<void *> chunks;
    for (int i = 0; i < COUNT; i++) chunks.push_back(ChunkSource::take());
    for (void *chunk : chunks) {
        ASSERT_NE(chunk, nullptr);
        std::memset(chunk, 0x11, ChunkSource::CHUNK_BYTES);
        given.insert(chunk);
        ChunkSource::give(chunk);
    }
    std::set<void *> taken;
    for (int i = 0; i < COUNT; i++) {
        auto *chunk = static_cast<uint8_t *>(ChunkSource::take());
        ASSERT_NE(chunk, nullptr);
        std::memset(chunk, 0x22, ChunkSource::CHUNK_BYTES);
        taken.insert(chunk);
    }
    EXPECT_EQ(taken, given);
    for (void *chunk : taken) ChunkSource::give(chunk);
}

}  // namespace
