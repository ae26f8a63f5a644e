/*
 * Checks how a Stream turns numbers, arrays, strings and maths values into bytes and back. The
 * tests run on an in-memory subclass that implements the raw read and write, while the formatting
 * under test comes from the base class. Writes append to a byte vector and reads advance a
 * separate position, so one object can take a value, have its bytes compared with hex text and
 * then read the value back. Short inputs and a write limit drive the failure paths, and call
 * counters show how the data was fetched or sent.
 */
#include "core/Stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/HeapFailures.h"
#include "tests/core/ByteText.h"

using namespace Orvanel;

namespace {

using Bytes = std::vector<uint8_t>;

// "01 0a FF" -> {0x01, 0x0A, 0xFF}
Bytes hex(const char *text) {
    // Digits must come in pairs, because each step takes two characters and would otherwise pass
    // the terminator. Empty text gives an empty vector.
    Bytes out;
    for (const char *p = text; *p;) {
        if (*p == ' ') {
            p++;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

using OrvanelTest::bytesOf;

// A stream over a byte vector. Whole elements only; writes stop at limit bytes.
// It counts its calls and remembers the largest read request.
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(Bytes bytes) : data(std::move(bytes)) {}

    int getType() const override { return STREAM_USER; }
    int isOpened() const override { return 1; }
    int isAvailable() const override { return position < data.size(); }

    // Delivers whole elements: with 3 bytes left and a size of 4 it copies nothing and the
    // position stays put. Fewer elements than asked for sets the error flag, which later
    // successful calls leave set.
    size_t read(void *ptr, size_t size, size_t nmemb) override {
        reads++;
        if (size * nmemb > largestRead) largestRead = size * nmemb;
        size_t count = size ? (data.size() - position) / size : 0;
        if (count > nmemb) count = nmemb;
        // Skipped for zero elements, since data() of an empty vector may be null and memcpy needs
        // valid pointers even for no bytes.
        if (count) std::memcpy(ptr, data.data() + position, count * size);
        position += count * size;
        if (count != nmemb) error = 1;
        return count;
    }
    // Appends the whole elements that still fit under the limit: with a limit of 6 and 4 bytes
    // stored, a 4-byte element is refused entirely. The limit must not be below the bytes already
    // stored, or the unsigned subtraction would wrap.
    size_t write(const void *ptr, size_t size, size_t nmemb) override {
        writes++;
        size_t count = size ? (limit - data.size()) / size : 0;
        if (count > nmemb) count = nmemb;
        const uint8_t *bytes = static_cast<const uint8_t *>(ptr);
        data.insert(data.end(), bytes, bytes + count * size);
        if (count != nmemb) error = 1;
        return count;
    }

    Bytes data;
    // Read position, independent of the end where writes append.
    size_t position = 0;
    // The largest value means no limit in practice. Tests lower it before their first write.
    size_t limit = SIZE_MAX;
    int reads = 0;
    int writes = 0;
    size_t largestRead = 0;
};

// One value to write, the bytes expected for a zero and for a nonzero order flag, and a function
// that reads the value back and checks it.
struct OrderCase {
    const char *name;
    std::function<bool(Stream &)> write;
    const char *lsb;
    const char *msb;
    std::function<void(Stream &)> readBack;
};

// Writes in both byte orders, compares the bytes, reads them back.
void checkBothOrders(const std::vector<OrderCase> &cases) {
    for (const OrderCase &c : cases) {
        // 7 shows that any nonzero flag selects the msb bytes and that the flag is returned as it
        // was set, not reduced to 1.
        for (int order : {0, 1, 7}) {
            SCOPED_TRACE(std::string(c.name) + " order " + std::to_string(order));
            MemoryStream stream;
            stream.setByteOrder(order);
            EXPECT_EQ(stream.getByteOrder(), order);
            EXPECT_TRUE(c.write(stream));
            EXPECT_EQ(stream.data, hex(order ? c.msb : c.lsb));
            c.readBack(stream);
            // The reader must consume exactly what the writer produced. A reader that stopped
            // early or late would put later values out of step.
            EXPECT_EQ(stream.position, stream.data.size());
            EXPECT_EQ(stream.isError(), 0);
        }
    }
}

// Copies the bits instead of converting the value, so that NaNs can be compared: a NaN is not
// equal to itself under ==.
uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The reverse copy, which builds a float from an exact bit pattern such as a NaN with a payload.
float bitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

}  // namespace

TEST(StreamTest, ScalarsInBothOrders) {
    // Narrow values are cut to their width and come back without a sign: 0x1FF is stored as FF and
    // read as 255, short -1 is read as 65535, and 0x12345 keeps 0x2345. The 32-bit and 64-bit
    // signed values do come back negative.
    checkBothOrders({
        {"char high bits dropped", [](Stream &s) { return s.writeChar(0x1FF); }, "FF", "FF",
         [](Stream &s) { EXPECT_EQ(s.readChar(), 255); }},
        {"uchar", [](Stream &s) { return s.writeUChar(0x80); }, "80", "80",
         [](Stream &s) { EXPECT_EQ(s.readUChar(), 128); }},
        {"short -1 zero-extended", [](Stream &s) { return s.writeShort(-1); }, "FF FF", "FF FF",
         [](Stream &s) { EXPECT_EQ(s.readShort(), 65535); }},
        {"short", [](Stream &s) { return s.writeShort(0x1234); }, "34 12", "12 34",
         [](Stream &s) { EXPECT_EQ(s.readShort(), 0x1234); }},
        {"ushort low 16 bits", [](Stream &s) { return s.writeUShort(0x12345); }, "45 23", "23 45",
         [](Stream &s) { EXPECT_EQ(s.readUShort(), 0x2345); }},
        {"int", [](Stream &s) { return s.writeInt(0x01020304); }, "04 03 02 01", "01 02 03 04",
         [](Stream &s) { EXPECT_EQ(s.readInt(), 0x01020304); }},
        {"int negative", [](Stream &s) { return s.writeInt(-2); }, "FE FF FF FF", "FF FF FF FE",
         [](Stream &s) { EXPECT_EQ(s.readInt(), -2); }},
        {"uint", [](Stream &s) { return s.writeUInt(0xDEADBEEFu); }, "EF BE AD DE", "DE AD BE EF",
         [](Stream &s) { EXPECT_EQ(s.readUInt(), 0xDEADBEEFu); }},
        {"long", [](Stream &s) { return s.writeLong(0x0102030405060708LL); }, "08 07 06 05 04 03 02 01",
         "01 02 03 04 05 06 07 08", [](Stream &s) { EXPECT_EQ(s.readLong(), 0x0102030405060708LL); }},
        {"long negative", [](Stream &s) { return s.writeLong(-2); }, "FE FF FF FF FF FF FF FF",
         "FF FF FF FF FF FF FF FE", [](Stream &s) { EXPECT_EQ(s.readLong(), -2); }},
        {"float", [](Stream &s) { return s.writeFloat(-2.5f); }, "00 00 20 C0", "C0 20 00 00",
         [](Stream &s) { EXPECT_EQ(s.readFloat(), -2.5f); }},
        {"float NaN payload", [](Stream &s) { return s.writeFloat(bitsFloat(0x7FC12345u)); }, "45 23 C1 7F",
         "7F C1 23 45", [](Stream &s) { EXPECT_EQ(floatBits(s.readFloat()), 0x7FC12345u); }},
        {"double", [](Stream &s) { return s.writeDouble(1.0); }, "00 00 00 00 00 00 F0 3F",
         "3F F0 00 00 00 00 00 00", [](Stream &s) { EXPECT_EQ(s.readDouble(), 1.0); }},
    });
}

TEST(StreamTest, FixedOrderVariantsIgnoreTheFlag) {
    struct Case {
        const char *name;
        std::function<bool(Stream &)> write;
        const char *bytes;
        std::function<void(Stream &)> readBack;
    };
    // Each case has one byte string for both flag settings, because the method name fixes the
    // order: 0xABCD is AB CD through the MSB method even when the flag is 0.
    const Case cases[] = {
        {"short lsb", [](Stream &s) { return s.writeShortLSB(0xABCD); }, "CD AB",
         [](Stream &s) { EXPECT_EQ(s.readShortLSB(), 0xABCD); }},
        {"short msb", [](Stream &s) { return s.writeShortMSB(0xABCD); }, "AB CD",
         [](Stream &s) { EXPECT_EQ(s.readShortMSB(), 0xABCD); }},
        {"int lsb", [](Stream &s) { return s.writeIntLSB(256); }, "00 01 00 00",
         [](Stream &s) { EXPECT_EQ(s.readIntLSB(), 256); }},
        {"int msb", [](Stream &s) { return s.writeIntMSB(256); }, "00 00 01 00",
         [](Stream &s) { EXPECT_EQ(s.readIntMSB(), 256); }},
        {"long lsb", [](Stream &s) { return s.writeLongLSB(1); }, "01 00 00 00 00 00 00 00",
         [](Stream &s) { EXPECT_EQ(s.readLongLSB(), 1); }},
        {"long msb", [](Stream &s) { return s.writeLongMSB(1); }, "00 00 00 00 00 00 00 01",
         [](Stream &s) { EXPECT_EQ(s.readLongMSB(), 1); }},
        {"float lsb", [](Stream &s) { return s.writeFloatLSB(1.0f); }, "00 00 80 3F",
         [](Stream &s) { EXPECT_EQ(s.readFloatLSB(), 1.0f); }},
        {"float msb", [](Stream &s) { return s.writeFloatMSB(1.0f); }, "3F 80 00 00",
         [](Stream &s) { EXPECT_EQ(s.readFloatMSB(), 1.0f); }},
        {"double lsb", [](Stream &s) { return s.writeDoubleLSB(-2.0); }, "00 00 00 00 00 00 00 C0",
         [](Stream &s) { EXPECT_EQ(s.readDoubleLSB(), -2.0); }},
        {"double msb", [](Stream &s) { return s.writeDoubleMSB(-2.0); }, "C0 00 00 00 00 00 00 00",
         [](Stream &s) { EXPECT_EQ(s.readDoubleMSB(), -2.0); }},
    };
    for (const Case &c : cases) {
        for (int order : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " order " + std::to_string(order));
            MemoryStream stream;
            stream.setByteOrder(order);
            EXPECT_TRUE(c.write(stream));
            EXPECT_EQ(stream.data, hex(c.bytes));
            c.readBack(stream);
        }
    }
}

TEST(StreamTest, ReadIntOfOneRecordByOrder) {
    // The same four bytes under both orders. The 1 is the third byte, worth 65536 when the lowest
    // byte comes first and 256 when the highest does. A new stream with no order set reads the
    // lowest byte first.
    MemoryStream lsb(hex("00 00 01 00"));
    EXPECT_EQ(lsb.readInt(), 65536);
    MemoryStream msb(hex("00 00 01 00"));
    msb.setByteOrder(Stream::STREAM_MSB);
    EXPECT_EQ(msb.readInt(), 256);
}

TEST(StreamTest, ShortReadsGiveZeroAndSetTheErrorFlag) {
    MemoryStream empty;
    EXPECT_EQ(empty.readInt(), 0);
    EXPECT_EQ(empty.isError(), 1);
    // Two bytes hold no whole long and no whole double, so both reads give 0 and leave the bytes
    // unread. A result of 0 alone does not tell a failure from a stored zero; the error flag does.
    MemoryStream shortOne(hex("01 02"));
    EXPECT_EQ(shortOne.readLong(), 0);
    EXPECT_EQ(shortOne.readDouble(), 0.0);
    MemoryStream full;
    // The four-byte int is refused as a whole, which leaves room for the single char. That later
    // success does not clear the error flag.
    full.limit = 3;
    EXPECT_FALSE(full.writeInt(1));
    EXPECT_TRUE(full.writeChar(1));
    EXPECT_EQ(full.isError(), 1);
}

TEST(StreamTest, ArraysInBothOrders) {
    // Static, so that the lambdas below can use the arrays without capturing them.
    static const short shorts[] = {1, -2};
    static const int ints[] = {0x01020304, -1};
    static const float floats[] = {1.0f, -2.5f};
    static const double doubles[] = {1.0, -2.0};
    checkBothOrders({
        {"shorts", [](Stream &s) { return s.writeShortArray(shorts, 2); }, "01 00 FE FF", "00 01 FF FE",
         [](Stream &s) {
             short back[2] = {};
             EXPECT_TRUE(s.readShortArray(back, 2));
             EXPECT_EQ(back[0], 1);
             EXPECT_EQ(back[1], -2);
         }},
        {"ints", [](Stream &s) { return s.writeIntArray(ints, 2); }, "04 03 02 01 FF FF FF FF",
         "01 02 03 04 FF FF FF FF",
         [](Stream &s) {
             int back[2] = {};
             EXPECT_TRUE(s.readIntArray(back, 2));
             EXPECT_EQ(back[0], 0x01020304);
             EXPECT_EQ(back[1], -1);
         }},
        {"floats", [](Stream &s) { return s.writeFloatArray(floats, 2); }, "00 00 80 3F 00 00 20 C0",
         "3F 80 00 00 C0 20 00 00",
         [](Stream &s) {
             float back[2] = {};
             EXPECT_TRUE(s.readFloatArray(back, 2));
             EXPECT_EQ(back[0], 1.0f);
             EXPECT_EQ(back[1], -2.5f);
         }},
        {"doubles", [](Stream &s) { return s.writeDoubleArray(doubles, 2); },
         "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 C0", "3F F0 00 00 00 00 00 00 C0 00 00 00 00 00 00 00",
         [](Stream &s) {
             double back[2] = {};
             EXPECT_TRUE(s.readDoubleArray(back, 2));
             EXPECT_EQ(back[0], 1.0);
             EXPECT_EQ(back[1], -2.0);
         }},
    });
}

TEST(StreamTest, FloatArraysKeepEveryBitPattern) {
    // Signalling and quiet NaNs with payloads, negative zero, a denormal.
    const uint32_t patterns[] = {0x7F800001u, 0xFFBFFFFFu, 0x7FC12345u, 0x80000000u, 0x00000001u};
    const int count = sizeof(patterns) / sizeof(patterns[0]);
    float values[count];
    // Copied as bytes, since handling a signalling NaN as a float value can change it into a quiet
    // one on some hardware.
    std::memcpy(values, patterns, sizeof(values));
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        MemoryStream stream;
        stream.setByteOrder(order);
        EXPECT_TRUE(stream.writeFloatArray(values, count));
        ASSERT_EQ(stream.data.size(), sizeof(values));
        uint32_t first;
        std::memcpy(&first, stream.data.data(), 4);
        // The first four bytes are loaded in the order of the host, and the numbers assume a
        // little-endian one: 01 00 80 7F loads as 0x7F800001, and the MSB form 7F 80 00 01 loads
        // as 0x0100807F.
        EXPECT_EQ(first, order ? 0x0100807Fu : 0x7F800001u);
        float back[count];
        EXPECT_TRUE(stream.readFloatArray(back, count));
        // Compares bytes, because == would reject the NaNs and would accept 0.0 in place of -0.0.
        EXPECT_EQ(std::memcmp(back, patterns, sizeof(back)), 0);
        // The same patterns once more through the single-float methods, which must keep the bits
        // as the array methods do.
        for (uint32_t bits : patterns) {
            MemoryStream one;
            one.setByteOrder(order);
            EXPECT_TRUE(one.writeFloat(bitsFloat(bits)));
            EXPECT_EQ(floatBits(one.readFloat()), bits);
        }
    }
}

TEST(StreamTest, ArrayCallPatterns) {
    static const int ints[] = {1, 2, 3};
    // LSB: one write of the block; MSB: one write per element.
    MemoryStream lsb;
    EXPECT_TRUE(lsb.writeIntArrayLSB(ints, 3));
    EXPECT_EQ(lsb.writes, 1);
    MemoryStream msb;
    EXPECT_TRUE(msb.writeIntArrayMSB(ints, 3));
    EXPECT_EQ(msb.writes, 3);
    EXPECT_EQ(msb.data, hex("00 00 00 01 00 00 00 02 00 00 00 03"));
    // The count of 0 keeps the call from storing anything, which matters because the array behind
    // the cast is const and writing to it would be undefined.
    EXPECT_TRUE(msb.readIntArrayMSB(const_cast<int *>(ints), 0));

    // Counts of 0 or less move nothing and succeed.
    MemoryStream none;
    none.setByteOrder(1);
    EXPECT_TRUE(none.writeIntArray(ints, 0));
    EXPECT_TRUE(none.writeIntArray(ints, -5));
    // Null is accepted here because the count leaves nothing to fetch from it.
    EXPECT_TRUE(none.writeShortArrayLSB(nullptr, -1));
    int sink[1] = {7};
    EXPECT_TRUE(none.readIntArray(sink, -1));
    // Neither the raw write nor the raw read was called, not even with a count of zero.
    EXPECT_EQ(none.writes + none.reads, 0);
    EXPECT_EQ(sink[0], 7);

    // The first element not written ends an MSB write.
    MemoryStream full;
    full.limit = 6;
    // The first element takes 4 of the 6 bytes and the second no longer fits. The third is not
    // tried, which is why two writes are counted and the first element stays in the stream.
    EXPECT_FALSE(full.writeIntArrayMSB(ints, 3));
    EXPECT_EQ(full.data, hex("00 00 00 01"));
    EXPECT_EQ(full.writes, 2);
}

TEST(StreamTest, MsbArrayReadReversesUnfilledElementsToo) {
    MemoryStream stream(hex("00 00 00 01"));
    // The array is fetched with one read and then each element asked for is byte-reversed, filled
    // or not. Here 00 00 00 01 fills the first, while the second keeps its old value with the
    // bytes swapped: 0x11223344 becomes 0x44332211. After a failed read the old contents are
    // therefore not preserved.
    int values[2] = {0, 0x11223344};
    EXPECT_FALSE(stream.readIntArrayMSB(values, 2));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 0x44332211);
    EXPECT_EQ(stream.reads, 1);
    EXPECT_EQ(stream.isError(), 1);
    short shorts[2] = {0x0102, 0x0304};
    MemoryStream empty;
    // Even with nothing read, both shorts are reversed.
    EXPECT_FALSE(empty.readShortArrayMSB(shorts, 2));
    EXPECT_EQ(shorts[0], 0x0201);
    EXPECT_EQ(shorts[1], 0x0403);
}

TEST(StreamTest, Int2Forms) {
    struct Case {
        int value;
        const char *bytes;
    };
    // The first byte holds 6 value bits, the sign in 0x40 and a continue mark in 0x80; later bytes
    // hold 7 bits and the mark. Each length ends one value short of what its bits could hold: 62
    // takes one byte, but 63 is written as BF 00, and 8190 takes two bytes, but 8191 three.
    // INT_MIN is stored as sign plus magnitude 2 to the power 31, whose single bit lands in the
    // fifth byte as 0x10.
    const Case cases[] = {
        {0, "00"},
        {-1, "41"},
        {62, "3E"},
        {-62, "7E"},
        {63, "BF 00"},
        {-63, "FF 00"},
        {8190, "BE 7F"},
        {8191, "BF FF 00"},
        {-8191, "FF FF 00"},
        {0xFFFFE, "BE FF 7F"},
        {0xFFFFF, "BF FF FF 00"},
        {0x7FFFFFE, "BE FF FF 7F"},
        {0x7FFFFFF, "BF FF FF FF 00"},
        {INT_MAX, "BF FF FF FF 0F"},
        {-INT_MAX, "FF FF FF FF 0F"},
        {INT_MIN, "C0 80 80 80 10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        for (int order : {0, 1}) {
            MemoryStream stream;
            stream.setByteOrder(order);
            // The byte order flag has no effect here, since the number is already defined byte by
            // byte.
            EXPECT_TRUE(stream.writeInt2(c.value));
            EXPECT_EQ(stream.data, hex(c.bytes));
            // One raw write per byte, and below one raw read per byte, so the reader never takes
            // bytes beyond the number.
            EXPECT_EQ(stream.writes, static_cast<int>(stream.data.size()));
            EXPECT_EQ(stream.readInt2(), c.value);
            EXPECT_EQ(stream.reads, static_cast<int>(stream.data.size()));
        }
    }
}

TEST(StreamTest, Int2ReaderAcceptsLongerFormsAndStopsAtTheEnd) {
    struct Case {
        const char *bytes;
        int value;
    };
    // The reader takes forms the writer would not produce: 80 00 is 0 with an unneeded second
    // byte. It stops after five bytes even if the fifth has the continue mark: E1 gives its low
    // five bits, 1, placed at bit 27. A lone BF gives 63, as the missing byte reads as 0 and so
    // also ends the number.
    const Case cases[] = {
        {"80 00", 0},
        {"C1 00", -1},
        {"81 80 80 80 00", 1},
        {"80 80 80 80 E1", 1 << 27},  // bits 5-7 of the fifth byte ignored
        {"BF", 63},                   // a byte read at the end is 0
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        MemoryStream stream(hex(c.bytes));
        EXPECT_EQ(stream.readInt2(), c.value);
    }
}

TEST(StreamTest, UInt2Forms) {
    struct Case {
        unsigned value;
        const char *bytes;
    };
    // Without a sign bit the first byte holds 7 value bits, so the lengths change at 127, 16383,
    // 0x1FFFFF and 0xFFFFFFF. Again the largest value of each length moves to the next one: 126 is
    // 7E, but 127 is FF 00. In 0x80000000 the single bit 31 becomes bit 3 of the fifth byte, 08.
    const Case cases[] = {
        {0, "00"},
        {126, "7E"},
        {127, "FF 00"},
        {16382, "FE 7F"},
        {16383, "FF FF 00"},
        {0x1FFFFE, "FE FF 7F"},
        {0x1FFFFF, "FF FF FF 00"},
        {0xFFFFFFE, "FE FF FF 7F"},
        {0xFFFFFFF, "FF FF FF FF 00"},
        {0x80000000u, "80 80 80 80 08"},
        {0xFFFFFFFFu, "FF FF FF FF 0F"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        MemoryStream stream;
        stream.setByteOrder(1);
        EXPECT_TRUE(stream.writeUInt2(c.value));
        EXPECT_EQ(stream.data, hex(c.bytes));
        EXPECT_EQ(stream.readUInt2(), c.value);
    }
    struct ReadCase {
        const char *bytes;
        unsigned value;
    };
    // These are inputs the writer would not produce: padded forms, a fifth byte with excess bits,
    // and a number cut off after its first byte, where the missing byte counts as 0.
    const ReadCase longer[] = {
        {"80 00", 0},
        {"81 80 80 80 00", 1},
        {"FF FF FF FF FF", 0xFFFFFFFFu},  // the fifth byte gives bits 28-31 only
        {"FF", 127},
    };
    for (const ReadCase &c : longer) {
        SCOPED_TRACE(c.bytes);
        MemoryStream stream(hex(c.bytes));
        EXPECT_EQ(stream.readUInt2(), c.value);
    }
}

TEST(StreamTest, VariableLengthWritersStopAtTheFirstFailedByte) {
    MemoryStream stream;
    stream.limit = 2;
    // 8191 needs BF FF 00. The third byte is refused, and the two already written stay in the
    // stream, so a failed write can leave part of a number behind.
    EXPECT_FALSE(stream.writeInt2(8191));
    EXPECT_EQ(stream.data, hex("BF FF"));
    MemoryStream fits;
    fits.limit = 2;
    // 63 needs exactly the two bytes BF 00, so reaching the limit is not a failure.
    EXPECT_TRUE(fits.writeInt2(63));
    MemoryStream unsignedStream;
    unsignedStream.limit = 1;
    EXPECT_FALSE(unsignedStream.writeUInt2(127));
    // The first write stored FF and the second, for 00, was tried and refused.
    EXPECT_EQ(unsignedStream.writes, 2);
}

TEST(StreamTest, StringRecords) {
    // A record is a length, the characters and a closing zero, with the zero counted: "ab" has
    // length 3. Null is written like the empty string, as length 1 and a single zero. The first
    // form stores the length as an int in the stream's order, the second as an Int2 that is the
    // same in both orders. Passing a String writes its full size, so a zero inside it survives.
    checkBothOrders({
        {"empty", [](Stream &s) { return s.writeString(""); }, "01 00 00 00 00", "00 00 00 01 00",
         [](Stream &s) { EXPECT_EQ(s.readString().size(), 0); }},
        {"null", [](Stream &s) { return s.writeString(nullptr); }, "01 00 00 00 00", "00 00 00 01 00",
         [](Stream &s) { EXPECT_EQ(s.readString().size(), 0); }},
        {"text", [](Stream &s) { return s.writeString("ab"); }, "03 00 00 00 61 62 00", "00 00 00 03 61 62 00",
         [](Stream &s) { EXPECT_STREQ(s.readString().get(), "ab"); }},
        {"int2 empty", [](Stream &s) { return s.writeString2(""); }, "01 00", "01 00",
         [](Stream &s) { EXPECT_EQ(s.readString2().size(), 0); }},
        {"int2 null", [](Stream &s) { return s.writeString2(nullptr); }, "01 00", "01 00",
         [](Stream &s) { EXPECT_EQ(s.readString2().size(), 0); }},
        {"int2 text", [](Stream &s) { return s.writeString2("ab"); }, "03 61 62 00", "03 61 62 00",
         [](Stream &s) { EXPECT_STREQ(s.readString2().get(), "ab"); }},
        {"int2 String with a zero", [](Stream &s) { return s.writeString2(String("a\0b", 3)); }, "04 61 00 62 00",
         "04 61 00 62 00",
         [](Stream &s) {
             StringStack<1024> text = s.readString2();
             ASSERT_EQ(text.size(), 3);
             // Four bytes are compared, which covers the three characters and the terminator
             // behind them.
             EXPECT_EQ(std::memcmp(text.get(), "a\0b", 4), 0);
         }},
        {"int2 empty String", [](Stream &s) { return s.writeString2(String()); }, "01 00", "01 00",
         [](Stream &s) { EXPECT_EQ(s.readString2().size(), 0); }},
    });
    // 62 characters make a length of 63, the first two-byte Int2.
    std::string longer(62, 'x');
    MemoryStream stream;
    EXPECT_TRUE(stream.writeString2(longer.c_str()));
    // Two length bytes, then 62 characters and the closing zero.
    ASSERT_EQ(stream.data.size(), 2u + 63u);
    EXPECT_EQ(stream.data[0], 0xBF);
    EXPECT_EQ(stream.data[1], 0x00);
}

TEST(StreamTest, StringReadersKeepEmbeddedZeros) {
    // Two records of the same text lie back to back, one with an int length and one with an Int2
    // length. The second can be read correctly only if the first reader stops right after its
    // closing zero.
    MemoryStream stream(hex("04 00 00 00 61 00 62 00 04 61 00 62 00"));
    StringStack<1024> first = stream.readString();
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(std::memcmp(first.get(), "a\0b", 4), 0);
    StringStack<1024> second = stream.readString2();
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(std::memcmp(second.get(), "a\0b", 4), 0);
}

TEST(StreamTest, StringRoundTripsAcrossChunkSizes) {
    // The sizes lie around 1024, 16384 and 65536. The closing zero adds one byte to the body, so
    // 1023 characters make a body of 1024 bytes, and 65535 make 65536.
    for (int size : {1, 1023, 1024, 16383, 16384, 65535, 65536, 65537, 200000}) {
        SCOPED_TRACE(size);
        std::string value(size, ' ');
        // The period of 26 does not divide those sizes, so a chunk that was repeated, dropped or
        // put in the wrong place would change the text.
        for (int i = 0; i < size; i++) value[i] = static_cast<char>('a' + i % 26);
        MemoryStream stream;
        stream.setByteOrder(1);
        EXPECT_TRUE(stream.writeString(value.c_str()));
        EXPECT_TRUE(stream.writeString2(value.c_str()));
        StringStack<1024> first = stream.readString();
        StringStack<1024> second = stream.readString2();
        EXPECT_EQ(std::string(first.get(), first.size()), value);
        EXPECT_EQ(std::string(second.get(), second.size()), value);
        EXPECT_EQ(stream.position, stream.data.size());
    }
}

TEST(StreamTest, BadStringRecordsThrowTheConstantText) {
    struct Case {
        const char *name;
        const char *bytes;
        bool int2;
    };
    // A valid length is at least 1, because the closing zero is counted; 0 and negative lengths
    // are therefore refused. An Int2 of 41 is -1. Other rows claim more bytes than follow, such as
    // 5 with 3 left, or end in 62 where the zero should be. With no input at all the length reads
    // as 0 and is refused for that reason.
    const Case cases[] = {
        {"zero length", "00 00 00 00", false},
        {"negative length", "FF FF FF FF 00", false},
        {"last byte not zero", "02 00 00 00 61 62", false},
        {"short body", "05 00 00 00 61 62 00", false},
        {"nothing at all", "", false},
        {"huge length, few bytes", "FF FF FF 7F 61 62 63", false},
        {"int2 zero length", "00", true},
        {"int2 negative length", "41 00", true},
        {"int2 last byte not zero", "02 61 62", true},
        {"int2 short body", "05 61 00", true},
        {"int2 huge length", "BF FF FF FF 0F 61 62", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(hex(c.bytes));
        const char *thrown = nullptr;
        try {
            if (c.int2)
                stream.readString2();
            else
                stream.readString();
        } catch (const char *message) {
            thrown = message;
        }
        ASSERT_NE(thrown, nullptr);
        EXPECT_STREQ(thrown, c.int2 ? "Stream::readString2(): can't read string\n"
                                    : "Stream::readString(): can't read string\n");
        // A claimed length is never fetched, nor allocated, at once.
        EXPECT_LE(stream.largestRead, 65536u);
    }
}

TEST(StreamTest, ReadLine) {
    // The carriage return is dropped and the newline kept. The last line has no newline because
    // the input ends, and from then on each call gives an empty string, so a blank line ("\n") and
    // the end can be told apart.
    MemoryStream stream(bytesOf("ab\r\ncd"));
    EXPECT_STREQ(stream.readLine().get(), "ab\n");
    EXPECT_STREQ(stream.readLine().get(), "cd");
    EXPECT_STREQ(stream.readLine().get(), "");
    // Reading one byte at a time keeps the stream right behind the newline, ready for another kind
    // of read.
    EXPECT_EQ(stream.largestRead, 1u);

    MemoryStream crOnly(bytesOf("a\r\rb\nrest"));
    char buffer[16];
    // Carriage returns are dropped wherever they stand. The result counts the newline but not the
    // terminator: "ab\n" gives 3.
    EXPECT_EQ(crOnly.readLine(buffer, sizeof(buffer)), 3);
    EXPECT_STREQ(buffer, "ab\n");
    EXPECT_EQ(crOnly.readLine(buffer, sizeof(buffer)), 4);
    EXPECT_STREQ(buffer, "rest");
    EXPECT_EQ(crOnly.readLine(buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(StreamTest, ReadLineIntoABufferLeavesTheRestOfALongLine) {
    MemoryStream stream(bytesOf("abcdef\nz"));
    char buffer[3];
    // Room for three bytes means two characters and the terminator. The rest of the line is not
    // skipped, so the next call continues at c.
    EXPECT_EQ(stream.readLine(buffer, 3), 2);
    EXPECT_STREQ(buffer, "ab");
    char one[1] = {'x'};
    // With room for the terminator alone, the buffer becomes an empty string and nothing is
    // consumed: the following read still starts at c. A result of 0 here does not mean the end of
    // the stream.
    EXPECT_EQ(stream.readLine(one, 1), 0);
    EXPECT_EQ(one[0], 0);
    char rest[16];
    EXPECT_EQ(stream.readLine(rest, sizeof(rest)), 5);
    EXPECT_STREQ(rest, "cdef\n");
}

TEST(StreamTest, LongLinesAndTokensGrowPastTheInlineBuffer) {
    // 5000 characters do not fit in the 1024 of the returned string type, so it has to grow. The
    // line ends at a newline, the token at the end of the stream.
    std::string line(5000, 'q');
    MemoryStream stream(bytesOf(line + "\n" + line));
    EXPECT_EQ(std::string(stream.readLine().get()), line + "\n");
    EXPECT_EQ(std::string(stream.readToken().get()), line);
}

TEST(StreamTest, ReadToken) {
    // The stream holds a quoted token with an escaped quote inside. The backslash keeps that quote
    // from closing the token and is itself left in the result, while the enclosing quotes are
    // removed.
    MemoryStream stream(bytesOf(" \"a\\\"b\" c"));
    StringStack<1024> quoted = stream.readToken();
    EXPECT_STREQ(quoted.get(), "a\\\"b");
    EXPECT_STREQ(stream.readToken().get(), "c");
    EXPECT_STREQ(stream.readToken().get(), "");

    MemoryStream blanks(bytesOf("\t\n\r x  y\"z"));
    // Tabs, newlines, carriage returns and spaces before a token are skipped. A quote that does
    // not start the token is an ordinary character, as in y"z.
    EXPECT_STREQ(blanks.readToken().get(), "x");
    EXPECT_STREQ(blanks.readToken().get(), "y\"z");

    // The blank that ends a token is consumed, the next byte is not.
    MemoryStream consumed(bytesOf("ab  cd"));
    EXPECT_STREQ(consumed.readToken().get(), "ab");
    EXPECT_EQ(consumed.readChar(), ' ');

    MemoryStream open(bytesOf("\"abc def"));
    // Without a closing quote the token runs to the end of the stream, blanks included.
    EXPECT_STREQ(open.readToken().get(), "abc def");
    EXPECT_EQ(open.largestRead, 1u);
}

TEST(StreamTest, ReadTokenIntoABuffer) {
    MemoryStream stream(bytesOf(" \"a\\\"b\" cdefg h"));
    char buffer[16];
    // The four characters are a, the backslash, the quote and b. The enclosing quotes are not
    // counted.
    EXPECT_EQ(stream.readToken(buffer, sizeof(buffer)), 4);
    EXPECT_STREQ(buffer, "a\\\"b");
    char small[3];
    // A full buffer ends the token early without losing a character: cdefg comes back as cd, and
    // the next call goes on with efg as if it were a token of its own.
    EXPECT_EQ(stream.readToken(small, sizeof(small)), 2);
    EXPECT_STREQ(small, "cd");
    EXPECT_EQ(stream.readToken(buffer, sizeof(buffer)), 3);
    EXPECT_STREQ(buffer, "efg");

    // Below two bytes of room nothing is read.
    char one[1] = {'x'};
    int reads = stream.reads;
    EXPECT_EQ(stream.readToken(one, 1), 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(stream.reads, reads);
    EXPECT_EQ(stream.readToken(buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "h");
}

TEST(StreamTest, GetsPutsPrintf) {
    MemoryStream source(hex("61 62 00 63 0A"));
    // Reads to the end of the stream and stops neither at the zero nor at the newline, so size()
    // must be used for the length instead of the terminator.
    StringStack<1024> all = source.gets();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(std::memcmp(all.get(), "ab\0c\n", 5), 0);
    EXPECT_EQ(source.gets().size(), 0);

    MemoryStream out;
    EXPECT_TRUE(out.puts("hello"));
    EXPECT_TRUE(out.puts(""));
    EXPECT_TRUE(out.printf(" %d-%s %.2f", 5, "x", 1.5));
    // puts adds neither a newline nor a zero, so the printf text follows directly.
    EXPECT_EQ(out.data, bytesOf("hello 5-x 1.50"));

    MemoryStream full;
    full.limit = 3;
    // Only three bytes fit, so neither the text nor the formatted output can be written in full,
    // and both calls report failure.
    EXPECT_FALSE(full.puts("abcd"));
    EXPECT_FALSE(full.printf("%s", "abcd"));
}

TEST(StreamTest, PrintfKeepsAtMost4095Bytes) {
    std::string big(5000, 'a');
    MemoryStream out;
    // The call still answers true when the text was cut, so the return value does not show that
    // 905 of the 5000 characters are missing.
    EXPECT_TRUE(out.printf("%s", big.c_str()));
    EXPECT_EQ(out.data.size(), 4095u);
    EXPECT_EQ(out.writes, 1);
}

TEST(StreamTest, StreamToStreamCopiesOnBothBufferPaths) {
    struct Case {
        size_t size;
        size_t nmemb;
        size_t available;
        size_t expected;
    };
    // The results count elements, not bytes. In the third row 10000 single bytes are asked for and
    // 6000 exist, so 6000 are copied; in the fourth, 3 of the 8003 bytes are left over.
    const Case cases[] = {
        {4, 10, 40, 10},       // local buffer
        {4, 1024, 4096, 1024}, // exactly the local buffer
        {1, 10000, 6000, 6000},// heap buffer, short source
        {8, 1000, 8003, 1000}, // heap buffer, whole elements only
        {4, 10, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size * c.nmemb);
        Bytes bytes(c.available);
        for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 7);
        MemoryStream source(bytes);
        MemoryStream destination;
        EXPECT_EQ(source.readStream(&destination, c.size, c.nmemb), c.expected);
        EXPECT_EQ(destination.data, Bytes(bytes.begin(), bytes.begin() + c.expected * c.size));
        // What was read goes out in a single write, and with nothing read there is no write call.
        EXPECT_EQ(destination.writes, c.expected ? 1 : 0);

        // The copy is repeated from the receiving side. It needs a fresh source, since the first
        // one has already been read. Both directions must give the same count and bytes.
        MemoryStream mirrorSource(bytes);
        MemoryStream mirror;
        EXPECT_EQ(mirror.writeStream(&mirrorSource, c.size, c.nmemb), c.expected);
        EXPECT_EQ(mirror.data, destination.data);
    }
}

TEST(StreamTest, StreamCopyAnswersElementsReadNotWritten) {
    MemoryStream source(Bytes(40, 1));
    MemoryStream destination;
    destination.limit = 8;
    // The destination takes two of the ten elements, yet the answer is 10. The loss shows in the
    // destination's error flag, which a caller has to check as well.
    EXPECT_EQ(source.readStream(&destination, 4, 10), 10u);
    EXPECT_EQ(destination.data.size(), 8u);
    EXPECT_EQ(destination.isError(), 1);
}

TEST(StreamTest, StreamCopyRefusesAnOverflowingByteCount) {
    MemoryStream source(Bytes(40, 1));
    MemoryStream destination;
    // SIZE_MAX / 2 times 3 does not fit in size_t and would wrap to a smaller number. The copy is
    // refused before the first read, and the error flag is set on the stream whose method was
    // called: the source here, the destination below.
    EXPECT_EQ(source.readStream(&destination, SIZE_MAX / 2, 3), 0u);
    EXPECT_EQ(source.isError(), 1);
    EXPECT_EQ(source.reads, 0);
    EXPECT_EQ(destination.writeStream(&source, 3, SIZE_MAX / 2), 0u);
    EXPECT_EQ(destination.isError(), 1);
    // A null destination copies nothing and answers 0.
    EXPECT_EQ(source.readStream(nullptr, 1, 1), 0u);
}

TEST(StreamTest, StreamCopyWithoutItsHeapBufferMovesNothing) {
    // No overflow, but far more than any heap gives.
    const size_t huge = size_t(1) << 60;
    MemoryStream source(Bytes(40, 1));
    MemoryStream destination;
    EXPECT_EQ(source.readStream(&destination, 1, huge), 0u);
    EXPECT_EQ(source.isError(), 1);
    // 16 times a sixteenth gives the same byte count from the other side, this time with an
    // element size above 1.
    EXPECT_EQ(destination.writeStream(&source, 16, huge / 16), 0u);
    EXPECT_EQ(destination.isError(), 1);
    // The buffer is needed before the first read, so a failed allocation loses no source data: the
    // position is still 0.
    EXPECT_EQ(source.reads + destination.writes, 0);
    EXPECT_EQ(source.position, 0u);
}

TEST(StreamTest, MathValuesInBothOrders) {
    // The three-component types have a fourth slot that is not stored: a vec3 takes 12 bytes, and
    // its w goes out as 99 but comes back as 0. The order flag reverses the bytes within each
    // component and leaves the components in x, y, z, w sequence. A quat stores all four.
    checkBothOrders({
        {"vec2", [](Stream &s) { return s.writeVec2({{{1.0f, -2.0f}}}); }, "00 00 80 3F 00 00 00 C0",
         "3F 80 00 00 C0 00 00 00",
         [](Stream &s) {
             Math::vec2 v = s.readVec2();
             EXPECT_EQ(v.x, 1.0f);
             EXPECT_EQ(v.y, -2.0f);
         }},
        {"vec3 without its padding slot", [](Stream &s) { return s.writeVec3({{{1.0f, 2.0f, 3.0f, 99.0f}}}); },
         "00 00 80 3F 00 00 00 40 00 00 40 40", "3F 80 00 00 40 00 00 00 40 40 00 00",
         [](Stream &s) {
             Math::vec3 v = s.readVec3();
             EXPECT_EQ(v.x, 1.0f);
             EXPECT_EQ(v.z, 3.0f);
             EXPECT_EQ(v.w, 0.0f);
         }},
        {"ivec3", [](Stream &s) { return s.writeIVec3({{{1, -1, 256, 5}}}); },
         "01 00 00 00 FF FF FF FF 00 01 00 00", "00 00 00 01 FF FF FF FF 00 00 01 00",
         [](Stream &s) {
             Math::ivec3 v = s.readIVec3();
             EXPECT_EQ(v.x, 1);
             EXPECT_EQ(v.y, -1);
             EXPECT_EQ(v.z, 256);
             EXPECT_EQ(v.w, 0);
         }},
        {"dvec2", [](Stream &s) { return s.writeDVec2({{{1.0, -2.0}}}); },
         "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 C0", "3F F0 00 00 00 00 00 00 C0 00 00 00 00 00 00 00",
         [](Stream &s) {
             Math::dvec2 v = s.readDVec2();
             EXPECT_EQ(v.x, 1.0);
             EXPECT_EQ(v.y, -2.0);
         }},
        {"quat", [](Stream &s) { return s.writeQuat({{{0.0f, 0.0f, 1.0f, -2.0f}}}); },
         "00 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 C0", "00 00 00 00 00 00 00 00 3F 80 00 00 C0 00 00 00",
         [](Stream &s) {
             Math::quat q = s.readQuat();
             EXPECT_EQ(q.z, 1.0f);
             EXPECT_EQ(q.w, -2.0f);
         }},
    });
}

TEST(StreamTest, MathValueSizesAndRoundTrips) {
    struct Case {
        const char *name;
        size_t bytes;
        std::function<bool(Stream &)> write;
        std::function<bool(Stream &)> readMatches;
    };
    // The sizes follow from the stored elements: a mat4 has 16 floats or 64 bytes, a dmat4 12
    // doubles or 96 bytes, a palette 12 floats or 48 bytes, and a dvec3 drops its fourth slot for
    // 24 bytes. The element values differ from each other, so a swapped pair fails the test.
    const Case cases[] = {
        {"vec4", 16, [](Stream &s) { return s.writeVec4({{{1, 2, 3, 4}}}); },
         [](Stream &s) { Math::vec4 v = s.readVec4(); return v.x == 1 && v.y == 2 && v.z == 3 && v.w == 4; }},
        {"dvec3", 24, [](Stream &s) { return s.writeDVec3({{{1, 2, 3, 9}}}); },
         [](Stream &s) { Math::dvec3 v = s.readDVec3(); return v.x == 1 && v.y == 2 && v.z == 3 && v.w == 0; }},
        {"dvec4", 32, [](Stream &s) { return s.writeDVec4({{{1, 2, 3, 4}}}); },
         [](Stream &s) { Math::dvec4 v = s.readDVec4(); return v.x == 1 && v.y == 2 && v.z == 3 && v.w == 4; }},
        {"ivec2", 8, [](Stream &s) { return s.writeIVec2({{{-7, 7}}}); },
         [](Stream &s) { Math::ivec2 v = s.readIVec2(); return v.x == -7 && v.y == 7; }},
        {"ivec4", 16, [](Stream &s) { return s.writeIVec4({{{1, 2, 3, 4}}}); },
         [](Stream &s) { Math::ivec4 v = s.readIVec4(); return v.x == 1 && v.y == 2 && v.z == 3 && v.w == 4; }},
        {"mat4", 64,
         [](Stream &s) {
             Math::mat4 m;
             for (int i = 0; i < 16; i++) m.m[i] = static_cast<float>(i);
             return s.writeMat4(m);
         },
         [](Stream &s) {
             Math::mat4 m = s.readMat4();
             for (int i = 0; i < 16; i++)
                 if (m.m[i] != static_cast<float>(i)) return false;
             return true;
         }},
        {"dmat4", 96,
         [](Stream &s) {
             Math::dmat4 m;
             // Multiples of 0.5 are exact in binary, so the comparison with != below is reliable.
             for (int i = 0; i < 12; i++) m.m[i] = i * 0.5;
             return s.writeDMat4(m);
         },
         [](Stream &s) {
             Math::dmat4 m = s.readDMat4();
             for (int i = 0; i < 12; i++)
                 if (m.m[i] != i * 0.5) return false;
             return true;
         }},
        {"palette", 48,
         [](Stream &s) {
             Math::Palette p;
             for (int i = 0; i < 12; i++) p.v[i] = static_cast<float>(i + 1);
             return s.writePalette(p);
         },
         [](Stream &s) {
             Math::Palette p = s.readPalette();
             // The named members overlay the array: red is the first element, orange the second
             // and rose the twelfth.
             return p.red == 1 && p.orange == 2 && p.rose == 12;
         }},
    };
    for (const Case &c : cases) {
        for (int order : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " order " + std::to_string(order));
            MemoryStream stream;
            stream.setByteOrder(order);
            EXPECT_TRUE(c.write(stream));
            EXPECT_EQ(stream.data.size(), c.bytes);
            EXPECT_TRUE(c.readMatches(stream));
            // The reader has to consume the same number of bytes as the writer stored.
            EXPECT_EQ(stream.position, c.bytes);
        }
    }
}

TEST(StreamTest, Mat44StoresRowsZeroToTwoAndForcesTheBottomRow) {
    Math::mat4 m;
    // Element 4 * c + r is column c, row r. The bottom row is therefore 4, 8, 12 and 16, the
    // values that must be absent from the stream.
    for (int i = 0; i < 16; i++) m.m[i] = static_cast<float>(i + 1);
    MemoryStream stream;
    stream.setByteOrder(1);
    EXPECT_TRUE(stream.writeMat44(m));
    ASSERT_EQ(stream.data.size(), 48u);
    // The elements are checked through a second stream over a copy of the bytes, which leaves the
    // first one at its start for readMat44 below.
    MemoryStream elements(stream.data);
    elements.setByteOrder(1);
    // Four columns of three rows each, giving 12 floats or 48 bytes.
    const float stored[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    for (float expected : stored) EXPECT_EQ(elements.readFloat(), expected);

    Math::mat4 back = stream.readMat44();
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 3; r++) EXPECT_EQ(back.m[4 * c + r], m.m[4 * c + r]);
    // The reader sets the bottom row to 0, 0, 0, 1 whatever the original held, so a matrix with
    // another bottom row does not survive this form.
    EXPECT_EQ(back.m[3], 0.0f);
    EXPECT_EQ(back.m[7], 0.0f);
    EXPECT_EQ(back.m[11], 0.0f);
    EXPECT_EQ(back.m[15], 1.0f);
}

TEST(StreamTest, MathReadersStartFromTheirInitialValues) {
    MemoryStream empty;
    // With no data the quaternion keeps its starting value, w of 1 and the rest 0, so a failed
    // read looks like a valid result except for the error flag.
    Math::quat q = empty.readQuat();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    Math::mat4 m = empty.readMat4();
    Math::mat4 m44 = empty.readMat44();
    for (int i = 0; i < 16; i++) {
        // Indexes 0, 5, 10 and 15 are the diagonal, so both matrix readers start from the
        // identity.
        float expected = i % 5 == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(m.m[i], expected);
        EXPECT_EQ(m44.m[i], expected);
    }
    Math::dmat4 d = empty.readDMat4();
    // The diagonal is at 0, 4 and 8 here, because this matrix stores three values per column.
    for (int i = 0; i < 12; i++) EXPECT_EQ(d.m[i], i == 0 || i == 4 || i == 8 ? 1.0 : 0.0);
    Math::vec3 v = empty.readVec3();
    EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0f);
    Math::Palette p = empty.readPalette();
    EXPECT_EQ(p.rose, 0.0f);
    EXPECT_EQ(empty.isError(), 1);
}

namespace {

// Reports its destruction through a flag owned by the test. The flag must outlive the stream, as
// the destructor writes to it.
class CountedStream : public MemoryStream {
public:
    explicit CountedStream(bool *deleted) : deleted(deleted) {}
    ~CountedStream() override { *deleted = true; }
    bool *deleted;
};

}  // namespace

TEST(StreamTest, ReleaseDeletesOnlyAStreamWithoutAnId) {
    bool deleted = false;
    Stream *loose = new CountedStream(&deleted);
    // Nobody has asked this stream for an id, so release() destroys it and the pointer must not be
    // used afterwards.
    loose->release();
    EXPECT_TRUE(deleted);

    deleted = false;
    Stream *held = new CountedStream(&deleted);
    // Asking for the id makes the object findable by that id, and release() then leaves it alive.
    // Someone else must delete it, as the test does below.
    int id = held->getID();
    held->release();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(OrvanelBaseObject::getObject(id), held);
    EXPECT_EQ(held->getWeakHolder(), nullptr);
    delete held;
    EXPECT_TRUE(deleted);
    // Deleting the stream also removes it from the lookup, so an old id gives null and not a
    // dangling pointer.
    EXPECT_EQ(OrvanelBaseObject::getObject(id), nullptr);
}
