// Value records byte by byte, in both byte orders, their round trips, and
// what damaged or foreign records give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Blob.h"
#include "corelib/ValueRecords.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::ScriptTest;

namespace {

std::string hexOf(const Blob &blob) {
    std::string text;
    char pair[3];
    for (uint64_t i = 0; i < blob.getSize(); i++) {
        snprintf(pair, sizeof(pair), "%02x", blob.getData()[i]);
        text += pair;
    }
    return text;
}

// The most-significant-first form of a little-endian payload: every element
// of `size` bytes reversed (hex text, two digits a byte).
std::string reversedElements(const std::string &hex, int size) {
    std::string out;
    const size_t step = static_cast<size_t>(size) * 2;
    for (size_t at = 0; at < hex.size(); at += step)
        for (size_t k = step; k > 0; k -= 2) out += hex.substr(at + k - 2, 2);
    return out;
}

Math::mat4 counting4() {
    Math::mat4 m;
    for (int i = 0; i < 16; i++) m.m[i] = static_cast<float>(i);
    return m;
}
Math::dmat4 counting12() {
    Math::dmat4 m;
    for (int i = 0; i < 12; i++) m.m[i] = i;
    return m;
}

struct Record {
    Variable value;
    int elementSize;      // bytes of one payload element
    const char *payload;  // little-endian payload after the tag
};

const std::vector<Record> &records() {
    static const std::vector<Record> table = {
        {I(5), 4, "05000000"},
        {L(0x0102030405060708), 8, "0807060504030201"},
        {F(1.0f), 4, "0000803f"},
        {D(1.0), 8, "000000000000f03f"},
        {V2(1, 2), 4, "0000803f00000040"},
        {V3(1, 2, 3), 4, "0000803f0000004000004040"},
        {V4(1, 2, 3, 4), 4, "0000803f000000400000404000008040"},
        {DV2(1, 2), 8, "000000000000f03f0000000000000040"},
        {DV3(1, 2, 3), 8, "000000000000f03f00000000000000400000000000000840"},
        {DV4(1, 2, 3, 4), 8, "000000000000f03f000000000000004000000000000008400000000000001040"},
        {IV2(1, -1), 4, "01000000ffffffff"},
        {IV3(1, 2, 3), 4, "010000000200000003000000"},
        {IV4(1, 2, 3, -2), 4, "010000000200000003000000feffffff"},
        {M4(counting4()), 4,
         "000000000000803f0000004000004040000080400000a0400000c0400000e040"
         "0000004100001041000020410000304100004041000050410000604100007041"},
        {DM4(counting12()), 8,
         "0000000000000000000000000000f03f00000000000000400000000000000840"
         "0000000000001040000000000000144000000000000018400000000000001c40"
         "0000000000002040000000000000224000000000000024400000000000002640"},
        {Q(1, 2, 3, 4), 4, "0000803f000000400000404000008040"},
        // Length 3 as a one-byte variable-length integer, then "ab" and a zero.
        {S("ab"), 1, "03616200"},
    };
    return table;
}

TEST(ValueRecords, EveryTagIsWrittenByteExactInBothOrders) {
    const std::vector<Record> &table = records();
    ASSERT_EQ(table.size(), 17u);
    for (int order : {int(Stream::STREAM_LSB), int(Stream::STREAM_MSB), 7}) {
        for (size_t tag = 0; tag < table.size(); tag++) {
            const Record &record = table[tag];
            SCOPED_TRACE(std::string(record.value.getTypeName().get()) + " order " + std::to_string(order));
            Blob blob;
            blob.setByteOrder(order);
            EXPECT_EQ(ValueRecords::write(&blob, record.value), 1);
            char tagHex[8];
            snprintf(tagHex, sizeof(tagHex), "%02x", static_cast<unsigned>(tag));
            const std::string payload =
                order == Stream::STREAM_LSB ? record.payload : reversedElements(record.payload, record.elementSize);
            EXPECT_EQ(hexOf(blob), tagHex + payload);

            // And back, whatever the order, as long as both sides agree.
            blob.seekSet(0);
            Variable back;
            EXPECT_TRUE(ValueRecords::read(&blob, back));
            EXPECT_EQ(back.getType(), record.value.getType());
            EXPECT_STREQ(back.getTypeInfo().get(), record.value.getTypeInfo().get());
            EXPECT_FALSE(blob.isAvailable());
            EXPECT_EQ(blob.isError(), 0);
        }
    }
}

// The text's length counts the bytes before its first zero; extreme numbers
// survive the trip.
TEST(ValueRecords, TextsAndExtremeNumbersRoundTrip) {
    const Variable values[] = {S(""), S("a longer text with spaces"), I(INT32_MIN), L(INT64_MIN), D(-0.0),
                               F(3.25e38f), IV4(INT32_MAX, INT32_MIN, 0, -1)};
    for (const Variable &value : values) {
        Blob blob;
        blob.setByteOrder(Stream::STREAM_MSB);
        ASSERT_EQ(ValueRecords::write(&blob, value), 1);
        blob.seekSet(0);
        Variable back;
        ValueRecords::read(&blob, back);
        EXPECT_STREQ(back.getTypeInfo().get(), value.getTypeInfo().get());
    }
    Blob blob;
    ValueRecords::write(&blob, S(""));
    EXPECT_EQ(hexOf(blob), "100100");
}

TEST(ValueRecords, TypesWithoutARecordFailAfterTheirTag) {
    Blob blob;
    EXPECT_EQ(thrown([&] { ValueRecords::write(&blob, G()); }),
              "Stream::writeVariable(): unknown type of argument (guid)\n");
    EXPECT_EQ(hexOf(blob), "11");

    struct Case {
        const char *bytes;
        int size;
        const char *message;
    } cases[] = {
        {"\x11", 1, "Stream::readVariable(): unknown type of variable (17)\n"},
        {"\xff", 1, "Stream::readVariable(): unknown type of variable (-1)\n"},
        {"\x80\x00", 2, "Stream::readVariable(): unknown type of variable (-128)\n"},
        // A text claiming 2 GiB fails without waiting for the bytes.
        {"\x10\xbf\xff\xff\xff\x07" "abc", 9, "Stream::readString2(): can't read string\n"},
        // A text whose last byte is not zero.
        {"\x10\x03" "abc", 5, "Stream::readString2(): can't read string\n"},
        {"\x10\x03" "a", 3, "Stream::readString2(): can't read string\n"},
    };
    for (const Case &c : cases) {
        Blob damaged;
        damaged.write(c.bytes, 1, static_cast<size_t>(c.size));
        damaged.seekSet(0);
        Variable value;
        EXPECT_EQ(thrown([&] { ValueRecords::read(&damaged, value); }), c.message) << c.message;
    }
}

// At the end of the data the tag and the int both read as 0: int 0, the
// error flag set, and the caller learns that no tag came.
TEST(ValueRecords, TheEndOfTheDataReadsAsIntZero) {
    Blob empty;
    Variable value = S("stale");
    EXPECT_FALSE(ValueRecords::read(&empty, value));
    EXPECT_EQ(value.getType(), Variable::INT);
    EXPECT_EQ(value.scalar.i, 0);
    EXPECT_EQ(empty.isError(), 1);

    // A short payload reads what there is and fills the rest with zeros.
    Blob shortRecord;
    shortRecord.write("\x05\x00\x00\x80\x3f", 1, 5);
    shortRecord.seekSet(0);
    EXPECT_TRUE(ValueRecords::read(&shortRecord, value));
    EXPECT_STREQ(value.getTypeInfo().get(), V3(1, 0, 0).getTypeInfo().get());
    EXPECT_EQ(shortRecord.isError(), 1);
}

}  // namespace
