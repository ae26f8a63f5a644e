// Blob: growth, seeks, reads and writes at and beyond the end, byte access,
// and the typed Stream forms through a Blob.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "tests/core/ByteText.h"

using namespace Orvanel;

#if defined(__SANITIZE_ADDRESS__)
// The allocation-failure test asks for more memory than exists; the sanitizer
// must answer null as the system allocator does.
extern "C" inline __attribute__((used, visibility("default"))) const char *__asan_default_options() {
    // The sanitizer's runtime calls this function by name at start-up. Without the option it ends
    // the process on an oversized request instead of returning null.
    return "allocator_may_return_null=1";
}
#endif

namespace {

using OrvanelTest::bytesOf;

// A Blob holding the bytes 0, 1, 2, ... n - 1.
void fill(Blob &blob, int n) {
    for (int i = 0; i < n; i++) {
        uint8_t b = uint8_t(i);
        // A failed assertion returns from fill only, not from the test that called it. The
        // position ends up after the last byte written, which is why tests seek before they read.
        ASSERT_EQ(blob.write(&b, 1, 1), 1u);
    }
}

}  // namespace

TEST(Blob, ConstructionAndIdentity) {
    Blob empty;
    EXPECT_EQ(empty.getSize(), 0u);
    EXPECT_EQ(empty.getCapacity(), 0u);
    EXPECT_EQ(empty.getData(), nullptr);
    EXPECT_EQ(empty.getType(), Stream::STREAM_BLOB);
    EXPECT_EQ(empty.isOpened(), 1);
    EXPECT_EQ(empty.isAvailable(), 0);
    EXPECT_EQ(empty.flush(), 1);

    Blob sized(5);
    EXPECT_EQ(sized.getSize(), 5u);
    EXPECT_EQ(sized.getCapacity(), 5u);
    EXPECT_EQ(sized.tell(), 0);
    EXPECT_EQ(sized.isAvailable(), 1);
}

TEST(Blob, GrowthReserveAllocateResize) {
    Blob blob;
    EXPECT_EQ(blob.write("0123456789", 1, 10), 10u);
    EXPECT_EQ(blob.getSize(), 10u);
    // Growth takes about half as much again: room for 10 bytes becomes 16, and the eleventh byte
    // fits without moving the buffer.
    EXPECT_EQ(blob.getCapacity(), 16u);
    const uint8_t *buffer = blob.getData();
    EXPECT_EQ(blob.write("a", 1, 1), 1u);
    EXPECT_EQ(blob.getData(), buffer);  // no reallocation
    EXPECT_EQ(blob.getSize(), 11u);

    Blob reserved;
    EXPECT_TRUE(reserved.reserve(10));
    EXPECT_EQ(reserved.getCapacity(), 16u);
    EXPECT_EQ(reserved.getSize(), 0u);
    EXPECT_TRUE(reserved.reserve(4));  // never shrinks
    EXPECT_EQ(reserved.getCapacity(), 16u);

    Blob allocated;
    // allocate takes the size as given, 10 and not 16; the smaller request below leaves that room
    // alone.
    EXPECT_TRUE(allocated.allocate(10));
    EXPECT_EQ(allocated.getCapacity(), 10u);
    EXPECT_EQ(allocated.getSize(), 0u);
    EXPECT_TRUE(allocated.allocate(3));
    EXPECT_EQ(allocated.getCapacity(), 10u);

    // resize keeps the leading bytes, the capacity and the position.
    Blob sized;
    fill(sized, 10);
    sized.seekSet(7);
    uint64_t capacity = sized.getCapacity();
    EXPECT_TRUE(sized.resize(4));
    EXPECT_EQ(sized.getSize(), 4u);
    EXPECT_EQ(sized.getCapacity(), capacity);
    // The position 7 now lies beyond the size 4; resize does not pull it back.
    EXPECT_EQ(sized.tell(), 7);
    EXPECT_EQ(bytesOf(sized), (std::vector<uint8_t>{0, 1, 2, 3}));
    // Growing through resize keeps the contents and the position as an offset.
    EXPECT_TRUE(sized.resize(100));
    EXPECT_EQ(sized.getSize(), 100u);
    EXPECT_EQ(sized.getCapacity(), 100u);
    EXPECT_EQ(sized.get(3), 3);
    EXPECT_EQ(sized.tell(), 7);
}

// Byte-wise writes grow by half again each time: few reallocations.
TEST(Blob, ByteWiseGrowthIsAmortised) {
    Blob blob;
    int reallocations = 0;
    const uint8_t *buffer = nullptr;
    for (int i = 0; i < 100000; i++) {
        uint8_t b = uint8_t(i * 13);
        blob.write(&b, 1, 1);
        if (blob.getData() != buffer) {
            reallocations++;
            buffer = blob.getData();
        }
    }
    // Growing by 1.5 from one byte passes 100000 after about 29 steps, since 1.5^28 is about 85000
    // and 1.5^29 about 128000. Growth by a small fixed amount would break the limit.
    EXPECT_LT(reallocations, 40);
    for (int i = 0; i < 100000; i += 997) EXPECT_EQ(blob.get(uint64_t(i)), uint8_t(i * 13));
}

TEST(Blob, Seeks) {
    Blob blob;
    fill(blob, 10);
    // seekEnd counts back from the end: with size 10, offset 4 gives 6 and offset -2 gives 12.
    // Results below 0 stop at 0, and results above INT64_MAX stop there; plain arithmetic would
    // overflow for INT64_MAX - 1 + 5 and for negating INT64_MIN. Positions past the end are
    // allowed.
    const struct {
        const char *what;
        int (Blob::*seek)(int64_t);
        int64_t start, offset, expected;
    } cases[] = {
        {"set", &Blob::seekSet, 5, 3, 3},
        {"set below start", &Blob::seekSet, 5, -5, 0},
        {"set beyond end", &Blob::seekSet, 0, 25, 25},
        {"cur forward", &Blob::seekCur, 2, 3, 5},
        {"cur back", &Blob::seekCur, 6, -4, 2},
        {"cur below start", &Blob::seekCur, 6, -100, 0},
        {"end 0", &Blob::seekEnd, 0, 0, 10},
        {"end 4 goes before the end", &Blob::seekEnd, 0, 4, 6},
        {"end beyond start", &Blob::seekEnd, 0, 11, 0},
        {"end negative goes past the end", &Blob::seekEnd, 0, -2, 12},
        // The position stops at the largest offset tell() can answer.
        {"cur beyond the largest offset", &Blob::seekCur, INT64_MAX - 1, 5, INT64_MAX},
        {"end at the most negative offset", &Blob::seekEnd, 0, INT64_MIN, INT64_MAX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        blob.seekSet(c.start);
        EXPECT_EQ((blob.*c.seek)(c.offset), 1);
        EXPECT_EQ(blob.tell(), c.expected);
    }
}

TEST(Blob, ReadAtTheEnd) {
    Blob blob;
    fill(blob, 10);
    EXPECT_EQ(blob.seekEnd(0), 1);
    EXPECT_TRUE(blob.eof());
    EXPECT_FALSE(blob.isAvailable());
    EXPECT_EQ(blob.getc(), -1);
    // A marker value: if it survives, the failed read left the destination alone.
    uint8_t b = 0xAA;
    EXPECT_EQ(blob.read(&b, 1, 1), 0u);
    EXPECT_EQ(b, 0xAA);
    EXPECT_EQ(blob.isError(), 1);
    blob.clear();
    EXPECT_EQ(blob.isError(), 0);
    EXPECT_EQ(blob.getSize(), 0u);
    EXPECT_EQ(blob.tell(), 0);
    EXPECT_GE(blob.getCapacity(), 10u);  // clear keeps the buffer

    // Beyond the end: nothing is read, the error flag is set.
    fill(blob, 10);
    blob.seekSet(20);
    EXPECT_EQ(blob.read(&b, 1, 1), 0u);
    EXPECT_EQ(blob.isError(), 1);
    EXPECT_EQ(blob.tell(), 20);
    EXPECT_EQ(blob.getc(), -1);
}

TEST(Blob, ReadWholeAndPartialElements) {
    Blob blob;
    fill(blob, 10);
    uint8_t buffer[16];
    memset(buffer, 0xEE, sizeof(buffer));
    blob.seekSet(0);
    // The result counts elements while the position counts bytes: 3 elements of 2 bytes move it to
    // 6.
    EXPECT_EQ(blob.read(buffer, 2, 3), 3u);
    EXPECT_EQ(blob.tell(), 6);
    EXPECT_EQ(blob.isError(), 0);
    EXPECT_EQ(buffer[5], 5);

    // Four bytes remain: one whole 3-byte element, the partial one still copied.
    blob.seekSet(6);
    memset(buffer, 0xEE, sizeof(buffer));
    // 6 bytes are wanted and 4 are there, so bytes 6 to 9 are copied and 4 / 3 = 1 whole element
    // is reported. The position moves by all 4 bytes, not by the whole element's 3, and buffer[4]
    // keeps its marker.
    EXPECT_EQ(blob.read(buffer, 3, 2), 1u);
    EXPECT_EQ(blob.isError(), 1);
    EXPECT_EQ(blob.tell(), 10);
    EXPECT_EQ(buffer[3], 9);
    EXPECT_EQ(buffer[4], 0xEE);

    // An element size of 0 moves nothing; an overflowing byte count is refused.
    blob.clear();
    fill(blob, 10);
    EXPECT_EQ(blob.read(buffer, 0, 5), 0u);
    EXPECT_EQ(blob.write(buffer, 0, 5), 0u);
    EXPECT_EQ(blob.getSize(), 10u);
    EXPECT_EQ(blob.isError(), 0);
    // With a 64-bit size_t, (2^63 - 1) * 3 does not fit and would wrap to 2^63 - 3, so the product
    // has to be checked before it is used.
    EXPECT_EQ(blob.read(buffer, SIZE_MAX / 2, 3), 0u);
    EXPECT_EQ(blob.isError(), 1);
    blob.clear();
    EXPECT_EQ(blob.write(buffer, SIZE_MAX / 2, 3), 0u);
    EXPECT_EQ(blob.isError(), 1);
    EXPECT_EQ(blob.getSize(), 0u);
}

TEST(Blob, NullDestinationOnlySkips) {
    Blob blob;
    fill(blob, 10);
    blob.seekSet(2);
    EXPECT_EQ(blob.read(nullptr, 4, 1), 1u);
    EXPECT_EQ(blob.tell(), 6);
    // The position goes from 6 to 56, far past the 10 bytes, with the full count returned and no
    // error.
    EXPECT_EQ(blob.read(nullptr, 1, 50), 50u);  // no bound
    EXPECT_EQ(blob.tell(), 56);
    EXPECT_EQ(blob.isError(), 0);
    // Even here the count is returned as asked, while the position stops at INT64_MAX.
    EXPECT_EQ(blob.read(nullptr, 1, SIZE_MAX), SIZE_MAX);
    EXPECT_EQ(blob.tell(), INT64_MAX);
    EXPECT_EQ(blob.getc(), -1);
}

TEST(Blob, WritesInPlaceAndBeyondTheEnd) {
    Blob blob;
    fill(blob, 10);
    blob.seekSet(3);
    EXPECT_EQ(blob.write("xy", 1, 2), 2u);
    EXPECT_EQ(blob.getSize(), 10u);
    EXPECT_EQ(blob.tell(), 5);
    EXPECT_EQ(bytesOf(blob), (std::vector<uint8_t>{0, 1, 2, 'x', 'y', 5, 6, 7, 8, 9}));

    // Running past the end grows the size to the end of the write.
    blob.seekSet(8);
    EXPECT_EQ(blob.write("abcd", 2, 2), 2u);
    EXPECT_EQ(blob.getSize(), 12u);
    EXPECT_EQ(blob.tell(), 12);

    // A write beyond the end zero-fills the gap.
    Blob gap;
    gap.write("\xff\xff\xff\xff\xff\xff", 1, 6);
    gap.resize(2);  // bytes 2..5 still hold 0xFF behind the size
    gap.seekSet(5);
    EXPECT_EQ(gap.write("z", 1, 1), 1u);
    EXPECT_EQ(gap.getSize(), 6u);
    // Without the zero fill, bytes 2 to 4 would show the old 0xFF left behind by the resize.
    EXPECT_EQ(bytesOf(gap), (std::vector<uint8_t>{0xff, 0xff, 0, 0, 0, 'z'}));
    EXPECT_EQ(gap.isError(), 0);
}

// A Blob may append its own contents, even when the write moves the buffer.
TEST(Blob, WriteFromOwnBuffer) {
    Blob blob;
    // Room for exactly 4 bytes makes the first write fill the buffer, so the second has to grow
    // it.
    blob.allocate(4);
    blob.write("abcd", 1, 4);
    EXPECT_EQ(blob.getCapacity(), 4u);
    // The source lies in the buffer that this write outgrows, so its bytes must be taken before
    // the old buffer goes away.
    EXPECT_EQ(blob.write(blob.getData(), 1, 4), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(blob.getData()), 8), "abcdabcd");
}

TEST(Blob, GetAndSetBounds) {
    Blob blob;
    fill(blob, 10);
    blob.seekSet(4);
    EXPECT_EQ(blob.get(9), 9);
    blob.set(9, 0x1FF);  // low byte
    EXPECT_EQ(blob.get(9), 0xFF);
    EXPECT_EQ(blob.tell(), 4);
    // Valid offsets are 0 to 9, so 10 is the first bad one. UINT64_MAX would slip through a check
    // that adds 1 to the offset or reads it as signed.
    const struct {
        const char *what;
        bool isGet;
        uint64_t offset;
        const char *message;
    } cases[] = {
        {"get size", true, 10, "Blob::get(): bad blob offset\n"},
        {"get huge", true, UINT64_MAX, "Blob::get(): bad blob offset\n"},
        {"set size", false, 10, "Blob::set(): bad blob offset\n"},
        {"set huge", false, UINT64_MAX, "Blob::set(): bad blob offset\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The Blob throws a plain const char *, not an exception class, so the handler has to
        // catch that type. If nothing is thrown, this stays null and the assertion stops the test
        // before the texts are compared.
        const char *thrown = nullptr;
        try {
            if (c.isGet)
                blob.get(c.offset);
            else
                blob.set(c.offset, 1);
        } catch (const char *text) {
            thrown = text;
        }
        ASSERT_NE(thrown, nullptr);
        EXPECT_STREQ(thrown, c.message);
        EXPECT_EQ(blob.tell(), 4);
        EXPECT_EQ(blob.getSize(), 10u);
    }
}

TEST(Blob, GetcWalksTheBytes) {
    Blob blob;
    blob.write("\x00\x80\xff", 1, 3);
    blob.seekSet(0);
    EXPECT_EQ(blob.getc(), 0);
    // Bytes come back as 0 to 255. If they were signed, 0xFF would be -1 and look like the end.
    EXPECT_EQ(blob.getc(), 0x80);
    EXPECT_EQ(blob.getc(), 0xFF);
    EXPECT_EQ(blob.getc(), -1);
    EXPECT_EQ(blob.tell(), 3);
}

// When memory runs out, allocate and reserve fail and leave the Blob as it
// was; a write that needed the room transfers nothing.
TEST(Blob, AllocationFailureLeavesBlobUnchanged) {
    Blob blob;
    fill(blob, 10);
    const uint8_t *buffer = blob.getData();
    uint64_t capacity = blob.getCapacity();
    const size_t huge = size_t(1) << 50;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(blob.allocate(huge));
    EXPECT_FALSE(blob.reserve(huge));
    EXPECT_FALSE(blob.resize(huge));
    blob.seekSet(int64_t(huge));
    EXPECT_EQ(blob.write("x", 1, 1), 0u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(blob.isError(), 1);
    EXPECT_EQ(blob.getData(), buffer);
    EXPECT_EQ(blob.getCapacity(), capacity);
    EXPECT_EQ(blob.getSize(), 10u);
    EXPECT_EQ(blob.get(9), 9);
}

// A Blob allocates at most MAX_CAPACITY bytes: a write whose end lies past
// it, however far below INT64_MAX, is refused with the Blob's own message
// before the allocator is asked, and leaves the Blob as it was.
TEST(Blob, WritesPastTheLargestCapacityAreRefused) {
    // end is the offset just after the last byte of the write. Two bytes are written, so the write
    // starts at end - 2: in the last case that is MAX_CAPACITY - 1, with only the second byte past
    // the limit.
    const struct {
        const char *what;
        uint64_t end;
    } cases[] = {
        {"end at INT64_MAX", uint64_t(INT64_MAX)},
        {"end at INT64_MAX - 1", uint64_t(INT64_MAX) - 1},
        {"end at 2^62", uint64_t(1) << 62},
        {"end at 2^40", uint64_t(1) << 40},
        {"end one past the largest capacity", Blob::MAX_CAPACITY + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Blob blob;
        fill(blob, 10);
        const uint8_t *buffer = blob.getData();
        const uint64_t capacity = blob.getCapacity();
        const uint64_t at = c.end - 2;
        blob.seekSet(int64_t(at));
        testing::internal::CaptureStderr();
        EXPECT_EQ(blob.write("xy", 1, 2), 0u);
        // stderr must hold this line and nothing else; a message from the allocator would show up
        // here.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Blob::write(): can't write 2 bytes at offset " + std::to_string(at) + "\n");
        EXPECT_EQ(blob.isError(), 1);
        EXPECT_EQ(blob.tell(), int64_t(at));
        EXPECT_EQ(blob.getData(), buffer);
        EXPECT_EQ(blob.getCapacity(), capacity);
        EXPECT_EQ(blob.getSize(), 10u);
        EXPECT_EQ(blob.get(9), 9);
    }
}

// Size changes past the largest capacity answer false without asking the
// allocator; below it, reserve's half again is held at the largest capacity.
TEST(Blob, SizeChangesPastTheLargestCapacityAreRefused) {
    Blob blob;
    fill(blob, 10);
    const uint8_t *buffer = blob.getData();
    const uint64_t capacity = blob.getCapacity();
    // Starts one above the limit and ends at the largest size_t, where adding a half would
    // overflow.
    for (uint64_t n : {Blob::MAX_CAPACITY + 1, uint64_t(1) << 40, uint64_t(INT64_MAX), uint64_t(SIZE_MAX)}) {
        SCOPED_TRACE(n);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(blob.allocate(size_t(n)));
        EXPECT_FALSE(blob.reserve(size_t(n)));
        EXPECT_FALSE(blob.resize(size_t(n)));
        // Unlike a refused write, these refusals print nothing: the caller learns of them from the
        // false result.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(blob.getData(), buffer);
        EXPECT_EQ(blob.getCapacity(), capacity);
        EXPECT_EQ(blob.getSize(), 10u);
    }
    // The request is exactly the largest capacity, which the machine may or
    // may not give: either way the Blob asks no more.
    testing::internal::CaptureStderr();
    // Half again on MAX_CAPACITY - 1 would go well past the limit, so the amount asked for has to
    // be cut to MAX_CAPACITY.
    const bool grown = blob.reserve(size_t(Blob::MAX_CAPACITY) - 1);
    const std::string failure = testing::internal::GetCapturedStderr();
    if (grown) {
        EXPECT_EQ(blob.getCapacity(), Blob::MAX_CAPACITY);
    } else {
        // On failure the message names the amount that was asked for, which proves the cut even
        // when the memory is not there.
        EXPECT_NE(failure.find("Can't allocate " + std::to_string(Blob::MAX_CAPACITY) + " bytes"), std::string::npos)
            << failure;
        EXPECT_EQ(blob.getCapacity(), capacity);
    }
    EXPECT_EQ(blob.getSize(), 10u);
    EXPECT_EQ(blob.get(9), 9);
}

// "01 0a FF" -> bytes.
std::vector<uint8_t> hexBytes(const char *text) {
    std::vector<uint8_t> out;
    for (const char *p = text; *p; p++) {
        if (*p == ' ') continue;
        // Reads the two digits at p; the extra step below and the loop's own step then pass both.
        out.push_back(uint8_t(std::stoul(std::string(p, 2), nullptr, 16)));
        p++;
    }
    return out;
}

// The typed Stream forms through a Blob: the documented byte forms in both
// orders, read back through the same Blob.
TEST(Blob, TypedFormsInBothByteOrders) {
    using Math::mat4;
    // A row writes values, names the bytes expected in either order, and reads the values back.
    // std::function lets lambdas of different types share a field. The && chains stop at the first
    // form that fails to write.
    const struct {
        const char *name;
        std::function<bool(Blob &)> write;
        const char *lsb, *msb;
        std::function<void(Blob &)> readBack;
    } cases[] = {
        {"int", [](Blob &b) { return b.writeInt(0x01020304); }, "04 03 02 01", "01 02 03 04",
         [](Blob &b) { EXPECT_EQ(b.readInt(), 0x01020304); }},
        {"short zero-extended", [](Blob &b) { return b.writeShort(-1); }, "FF FF", "FF FF",
         [](Blob &b) { EXPECT_EQ(b.readShort(), 65535); }},
        {"long", [](Blob &b) { return b.writeLong(-2); }, "FE FF FF FF FF FF FF FF", "FF FF FF FF FF FF FF FE",
         [](Blob &b) { EXPECT_EQ(b.readLong(), -2); }},
        {"float and double", [](Blob &b) { return b.writeFloat(1.0f) && b.writeDouble(-2.0); },
         "00 00 80 3F 00 00 00 00 00 00 00 C0", "3F 80 00 00 C0 00 00 00 00 00 00 00",
         [](Blob &b) {
             EXPECT_EQ(b.readFloat(), 1.0f);
             EXPECT_EQ(b.readDouble(), -2.0);
         }},
        {"empty string", [](Blob &b) { return b.writeString(""); }, "01 00 00 00 00", "00 00 00 01 00",
         [](Blob &b) { EXPECT_STREQ(b.readString().get(), ""); }},
        {"string and string2", [](Blob &b) { return b.writeString("ab") && b.writeString2("ab"); },
         "03 00 00 00 61 62 00 03 61 62 00", "00 00 00 03 61 62 00 03 61 62 00",
         [](Blob &b) {
             // Both lengths are 3, since they count the closing zero. writeString stores it in 4
             // bytes and follows the byte order; writeString2 needs one byte here.
             EXPECT_STREQ(b.readString().get(), "ab");
             EXPECT_STREQ(b.readString2().get(), "ab");
         }},
        {"variable-length integers",
         [](Blob &b) {
             // In the expected bytes 0x80 means that more follow. The first signed byte keeps the
             // sign in 0x40 and six bits of value: -1 is 41. 63 fills those six bits and still
             // takes a second byte, BF 00, as 127 does unsigned, FF 00. The low bits come first
             // whatever the byte order.
             return b.writeInt2(-1) && b.writeInt2(63) && b.writeInt2(2147483647) && b.writeUInt2(127) &&
                    b.writeUInt2(0xFFFFFFFFu);
         },
         "41 BF 00 BF FF FF FF 0F FF 00 FF FF FF FF 0F", "41 BF 00 BF FF FF FF 0F FF 00 FF FF FF FF 0F",
         [](Blob &b) {
             EXPECT_EQ(b.readInt2(), -1);
             EXPECT_EQ(b.readInt2(), 63);
             EXPECT_EQ(b.readInt2(), 2147483647);
             EXPECT_EQ(b.readUInt2(), 127u);
             EXPECT_EQ(b.readUInt2(), 0xFFFFFFFFu);
         }},
        {"arrays",
         [](Blob &b) {
             const short s[2] = {0x0102, -2};
             const int i[2] = {1, 2};
             return b.writeShortArray(s, 2) && b.writeIntArray(i, 2);
         },
         "02 01 FE FF 01 00 00 00 02 00 00 00", "01 02 FF FE 00 00 00 01 00 00 00 02",
         [](Blob &b) {
             short s[2];
             int i[2];
             EXPECT_TRUE(b.readShortArray(s, 2));
             EXPECT_TRUE(b.readIntArray(i, 2));
             EXPECT_EQ(s[0], 0x0102);
             EXPECT_EQ(s[1], -2);
             EXPECT_EQ(i[1], 2);
         }},
        {"char, uchar, ushort and uint",
         [](Blob &b) { return b.writeChar(0x1FF) && b.writeUChar(0x80) && b.writeUShort(0x12345) && b.writeUInt(0xDEADBEEFu); },
         "FF 80 45 23 EF BE AD DE", "FF 80 23 45 DE AD BE EF",
         [](Blob &b) {
             // writeChar(0x1FF) keeps the low byte FF, which reads back as 255 and not -1. 0x12345
             // is cut to its low 16 bits, 0x2345.
             EXPECT_EQ(b.readChar(), 255);
             EXPECT_EQ(b.readUChar(), 128);
             EXPECT_EQ(b.readUShort(), 0x2345);
             EXPECT_EQ(b.readUInt(), 0xDEADBEEFu);
         }},
        {"fixed-order forms ignore the flag",
         [](Blob &b) { return b.writeIntMSB(0x01020304) && b.writeShortLSB(0x0102) && b.writeDoubleMSB(1.0); },
         "01 02 03 04 02 01 3F F0 00 00 00 00 00 00", "01 02 03 04 02 01 3F F0 00 00 00 00 00 00",
         [](Blob &b) {
             EXPECT_EQ(b.readIntMSB(), 0x01020304);
             EXPECT_EQ(b.readShortLSB(), 0x0102);
             EXPECT_EQ(b.readDoubleMSB(), 1.0);
         }},
        {"float and double arrays",
         [](Blob &b) {
             const float f[2] = {1.0f, -2.0f};
             const double d[1] = {1.0};
             return b.writeFloatArray(f, 2) && b.writeDoubleArray(d, 1);
         },
         "00 00 80 3F 00 00 00 C0 00 00 00 00 00 00 F0 3F", "3F 80 00 00 C0 00 00 00 3F F0 00 00 00 00 00 00",
         [](Blob &b) {
             float f[2];
             double d[1];
             EXPECT_TRUE(b.readFloatArray(f, 2));
             EXPECT_TRUE(b.readDoubleArray(d, 1));
             EXPECT_EQ(f[1], -2.0f);
             EXPECT_EQ(d[0], 1.0);
         }},
        {"ivec3 and dvec2",
         [](Blob &b) { return b.writeIVec3({{{1, -1, 256, 5}}}) && b.writeDVec2({{{1.0, -2.0}}}); },
         "01 00 00 00 FF FF FF FF 00 01 00 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 C0",
         "00 00 00 01 FF FF FF FF 00 00 01 00 3F F0 00 00 00 00 00 00 C0 00 00 00 00 00 00 00",
         [](Blob &b) {
             // The fourth initialiser, 5, does not appear in the bytes: 12 are expected for the
             // ivec3, then 16 for the dvec2.
             Math::ivec3 v = b.readIVec3();
             EXPECT_EQ(v.y, -1);
             EXPECT_EQ(v.z, 256);
             EXPECT_EQ(b.readDVec2().y, -2.0);
         }},
        {"vec3 without its padding",
         [](Blob &b) {
             Math::vec3 v;
             // w gets a value that would show in the bytes if it were written; 12 bytes are
             // expected, and reading sets w to 0.
             v.x = 1.0f, v.y = 2.0f, v.z = 3.0f, v.w = 9.0f;
             return b.writeVec3(v);
         },
         "00 00 80 3F 00 00 00 40 00 00 40 40", "3F 80 00 00 40 00 00 00 40 40 00 00",
         [](Blob &b) {
             Math::vec3 v = b.readVec3();
             EXPECT_EQ(v.x, 1.0f);
             EXPECT_EQ(v.z, 3.0f);
             EXPECT_EQ(v.w, 0.0f);
         }},
        {"mat44 keeps rows 0-2",
         [](Blob &b) {
             mat4 m;
             // Numbering the elements makes the omission visible: the bytes hold 0, 1, 2, 4, 5, 6,
             // 8, 9, 10, 12, 13, 14, so indexes 3, 7, 11 and 15 are left out.
             for (int i = 0; i < 16; i++) m[i] = float(i);
             return b.writeMat44(m);
         },
         "00 00 00 00 00 00 80 3F 00 00 00 40 00 00 80 40 00 00 A0 40 00 00 C0 40 "
         "00 00 00 41 00 00 10 41 00 00 20 41 00 00 40 41 00 00 50 41 00 00 60 41",
         "00 00 00 00 3F 80 00 00 40 00 00 00 40 80 00 00 40 A0 00 00 40 C0 00 00 "
         "41 00 00 00 41 10 00 00 41 20 00 00 41 40 00 00 41 50 00 00 41 60 00 00",
         [](Blob &b) {
             // Omitted elements come back with fixed values: index 3 held 3 and returns as 0,
             // index 15 held 15 and returns as 1.
             mat4 m = b.readMat44();
             EXPECT_EQ(m[13], 13.0f);
             EXPECT_EQ(m[3], 0.0f);
             EXPECT_EQ(m[15], 1.0f);
         }},
    };
    for (const auto &c : cases) {
        // 7 is neither constant: an order other than 0 is expected to act as STREAM_MSB, and the
        // choice between msb and lsb below relies on that.
        for (int order : {int(Stream::STREAM_LSB), int(Stream::STREAM_MSB), 7}) {
            SCOPED_TRACE(std::string(c.name) + " order " + std::to_string(order));
            Blob blob;
            blob.setByteOrder(order);
            EXPECT_TRUE(c.write(blob));
            EXPECT_EQ(bytesOf(blob), hexBytes(order ? c.msb : c.lsb));
            blob.seekSet(0);
            c.readBack(blob);
            EXPECT_EQ(uint64_t(blob.tell()), blob.getSize());
            EXPECT_EQ(blob.isError(), 0);
            // With nothing left, readInt gives 0 instead of throwing, so the error flag is what
            // tells it from a stored 0.
            EXPECT_EQ(blob.readInt(), 0);  // a short read at the end
            EXPECT_EQ(blob.isError(), 1);
        }
    }
}

// The byte-wise text readers stop at the end of the Blob.
TEST(Blob, TextReaders) {
    Blob blob;
    blob.puts("ab\r\ncd");
    blob.seekSet(0);
    // The "\r" is dropped and the "\n" kept; the last line has no newline and comes back without
    // one. At the end the reader returns an empty text.
    EXPECT_STREQ(blob.readLine().get(), "ab\n");
    EXPECT_STREQ(blob.readLine().get(), "cd");
    EXPECT_STREQ(blob.readLine().get(), "");

    Blob tokens;
    tokens.puts(" \"a\\\"b\" c");
    tokens.seekSet(0);
    // The leading blank and the outer quotes are gone. The escaped quote does not end the token,
    // and its backslash stays in the result.
    EXPECT_STREQ(tokens.readToken().get(), "a\\\"b");
    EXPECT_STREQ(tokens.readToken().get(), "c");

    // A string record of length 0 throws the constant text.
    Blob bad;
    // Lengths count the closing zero, so even an empty string has length 1, and 0 cannot be a real
    // record.
    bad.writeInt(0);
    bad.seekSet(0);
    const char *thrown = nullptr;
    try {
        bad.readString();
    } catch (const char *text) {
        thrown = text;
    }
    EXPECT_STREQ(thrown, "Stream::readString(): can't read string\n");
}

// Stream-to-stream copies between Blobs, through the local and the heap
// buffer of the copy: whole elements only, the short source flagged.
TEST(Blob, StreamCopiesBetweenBlobs) {
    // The second case runs out after 6000 of 10000 bytes; the third asks for 8000 of 8003, so 3
    // bytes stay behind; the last copies from an empty Blob.
    const struct {
        size_t size, nmemb, available, expected;
    } cases[] = {
        {4, 10, 40, 10},
        {1, 10000, 6000, 6000},
        {8, 1000, 8003, 1000},
        {4, 10, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size * c.nmemb);
        Blob source;
        for (size_t i = 0; i < c.available; i++) {
            uint8_t b = uint8_t(i * 7);
            source.write(&b, 1, 1);
        }
        // Filling left the position at the end, where nothing could be copied.
        source.seekSet(0);
        Blob destination;
        EXPECT_EQ(source.readStream(&destination, c.size, c.nmemb), c.expected);
        const std::vector<uint8_t> copied = bytesOf(destination);
        std::vector<uint8_t> expected = bytesOf(source);
        // Cuts the source to the copied elements: 8000 of the 8003 bytes in the third case.
        expected.resize(c.expected * c.size);
        EXPECT_EQ(copied, expected);

        // The first copy moved the position, so the source is rewound for the same copy started
        // from the receiving side, which must give the same count and bytes.
        source.seekSet(0);
        Blob mirror;
        EXPECT_EQ(mirror.writeStream(&source, c.size, c.nmemb), c.expected);
        EXPECT_EQ(bytesOf(mirror), copied);
    }
}
