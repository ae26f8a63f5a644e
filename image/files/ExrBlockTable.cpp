/*
 * Checks the block offset table of an EXR file held in memory against the parsed header. The
 * number of blocks follows from the data window and the compression, then each table entry is
 * followed to its block head, whose line number and length are compared with what that place
 * requires. The first mismatch ends the walk with a message.
 */
#include "image/files/ExrBlockTable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Orvanel {

namespace {

constexpr size_t VERSION_BYTES = 8;     // magic and version, before the header
constexpr size_t BLOCK_HEAD_BYTES = 8;  // line number and data length

// Joins the bytes least significant first, so neither the host's byte order nor the alignment of p
// matters.
int32_t int32At(const unsigned char *p) {
    uint32_t value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return int32_t(value);
}

// The low half passes through uint32_t because a set top bit would otherwise spread ones over the
// high half.
uint64_t uint64At(const unsigned char *p) {
    return uint64_t(uint32_t(int32At(p))) | uint64_t(uint32_t(int32At(p + 4))) << 32;
}

// HALF samples take 2 bytes, the other types 4.
int64_t bytesPerPixel(const EXRHeader &header) {
    int64_t bytes = 0;
    for (int c = 0; c < header.num_channels; c++)
        bytes += header.channels[c].pixel_type == TINYEXR_PIXELTYPE_HALF ? 2 : 4;
    return bytes;
}

// Returns false so that check can report and leave in one statement.
bool fault(char *problem, size_t problemSize, int64_t block, const char *what) {
    snprintf(problem, problemSize, "block %lld %s", (long long)block, what);
    return false;
}

}  // namespace

int ExrBlockTable::linesPerBlock(int compression) {
    switch (compression) {
    case TINYEXR_COMPRESSIONTYPE_ZIP: return 16;
    case TINYEXR_COMPRESSIONTYPE_PIZ: return 32;
    case TINYEXR_COMPRESSIONTYPE_ZFP: return 16;
    default: return 1;
    }
}

bool ExrBlockTable::check(const EXRHeader &header, const unsigned char *data, size_t size, char *problem,
                          size_t problemSize) {
    const EXRBox2i &window = header.data_window;
    int64_t width = int64_t(window.max_x) - window.min_x + 1;
    int64_t height = int64_t(window.max_y) - window.min_y + 1;
    int64_t lines = linesPerBlock(header.compression_type);
    // Rounds up: 100 lines in blocks of 16 give 115 / 16 = 7 blocks, the last with 4 lines.
    int64_t blocks = (height + lines - 1) / lines;
    // A chunk count replaces the library's own block count, and an
    // uncompressed block's row is its place in the table.
    if (header.chunk_count > 0 && header.chunk_count != blocks) {
        snprintf(problem, problemSize, "chunk count %d for %lld blocks", header.chunk_count, (long long)blocks);
        return false;
    }
    uint64_t tableStart = VERSION_BYTES + uint64_t(header.header_len);
    uint64_t tableEnd = tableStart + uint64_t(blocks) * 8;
    if (tableEnd > size) {
        snprintf(problem, problemSize, "offset table past the end of the file");
        return false;
    }
    int64_t lineBytes = width * bytesPerPixel(header);
    for (int64_t i = 0; i < blocks; i++) {
        uint64_t offset = uint64At(data + tableStart + i * 8);
        // The subtraction can't wrap, because size is at least tableEnd, which includes the 8
        // version bytes.
        if (offset < tableEnd || offset > size - BLOCK_HEAD_BYTES) {
            return fault(problem, problemSize, i, "is outside the file's block data");
        }
        const unsigned char *block = data + offset;
        if (int64_t(int32At(block)) != window.min_y + i * lines) {
            return fault(problem, problemSize, i, "is not for the lines of its place in the table");
        }
        // Widened from a signed value, so a length with its top bit set is negative and is
        // refused.
        int64_t length = int32At(block + 4);
        if (length <= 0 || uint64_t(length) > size - offset - BLOCK_HEAD_BYTES) {
            return fault(problem, problemSize, i, "runs past the end of the file");
        }
        int64_t covered = height - i * lines < lines ? height - i * lines : lines;
        // Uncompressed blocks hold one line: 100 pixels of three HALF channels need 600 bytes.
        if (header.compression_type == TINYEXR_COMPRESSIONTYPE_NONE && length < covered * lineBytes) {
            return fault(problem, problemSize, i, "is shorter than its lines need");
        }
    }
    return true;
}

}  // namespace Orvanel
