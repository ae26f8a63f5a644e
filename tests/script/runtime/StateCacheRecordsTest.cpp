// Byte-exact records of the compiled-state cache in both byte orders: the
// value records, the magic, the source-map runs, array records with their
// map order and foreach positions, and the readers' refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Blob.h"
#include "core/OGUID.h"
#include "script/runtime/Interpreter.h"
#include "script/values/UserArray.h"
#include "tests/script/runtime/support/StateCacheSupport.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {
namespace {

using namespace ScriptTest;
using StateCacheTest::bytesOf;
using StateCacheTest::fill;
using StateCacheTest::hexOf;

// Forty hex digits. A guid is stored as text, so its record holds length 0x29, which is 41 with
// the terminating zero.
const char *const GUID_DIGITS = "0123456789abcdef0123456789abcdef01234567";

Variable guidValue() {
    OGUID guid;
    guid.setString(GUID_DIGITS);
    Variable v;
    v.setGUID(guid);
    return v;
}
// Sets only the first and last of the twelve floats, so a shifted or shortened record shows at
// either end. The ten between must be zero by default, as paletteHex expects.
Variable paletteValue() {
    Palette palette;
    palette.red = 1.0f;
    palette.rose = -2.0f;
    Variable v;
    v.setPalette(palette);
    return v;
}
// Writes the tag and payload directly instead of going through a setter, as there is no real
// object behind the handle.
Variable handleValue(bool extern_) {
    Variable v;
    v.type = extern_ ? Variable::EXTERN_CLASS : Variable::USER_CLASS;
    // 258 is 0x102, so its bytes 02 01 00 00 or 00 00 01 02 reveal the order. The last field does
    // not reach the record, which has three 4-byte numbers after the tag.
    v.payload.handle = Variable::Handle{1, 2, 258, 0};
    return v;
}

// Each byte brings its own leading space, so the result can be joined straight onto "11 29".
std::string digitsHex() {
    std::string hex;
    for (const char *c = GUID_DIGITS; *c; c++) {
        // Room for a space, two hex digits and the terminator.
        char byte[4];
        snprintf(byte, sizeof(byte), " %02x", *c);
        hex += byte;
    }
    return hex;
}

// Twelve floats: 1 (red), ten zeros, -2 (rose), each in the given order.
std::string paletteHex(bool msb) {
    std::string hex;
    for (int i = 0; i < 12; i++) {
        const char *value = i == 0 ? (msb ? " 3f 80 00 00" : " 00 00 80 3f")
                                   : i == 11 ? (msb ? " c0 00 00 00" : " 00 00 00 c0") : " 00 00 00 00";
        hex += value;
    }
    return hex;
}

// A function makes the value, so each byte order starts from a fresh one.
struct ValueRow {
    const char *name;
    Variable (*make)();
    std::string lsb;  // bytes with the order flag 0
    std::string msb;  // bytes with the order flag 1
};

// The first byte is the type tag. A string follows it with a length that counts the terminator, so
// "abc" gives 04 and "" gives 01 00. Those are single bytes, which is why both columns agree for
// text.
std::vector<ValueRow> valueRows() {
    return {
        {"int 7", [] { return I(7); }, "00 07 00 00 00", "00 00 00 00 07"},
        {"int -2", [] { return I(-2); }, "00 fe ff ff ff", "00 ff ff ff fe"},
        {"long", [] { return L(0x0102030405060708LL); }, "01 08 07 06 05 04 03 02 01", "01 01 02 03 04 05 06 07 08"},
        {"float 1", [] { return F(1.0f); }, "02 00 00 80 3f", "02 3f 80 00 00"},
        {"double 2", [] { return D(2.0); }, "03 00 00 00 00 00 00 00 40", "03 40 00 00 00 00 00 00 00"},
        {"vec2", [] { return V2(1.0f, 0.0f); }, "04 00 00 80 3f 00 00 00 00", "04 3f 80 00 00 00 00 00 00"},
        {"ivec3", [] { return IV3(1, 2, 3); }, "0b 01 00 00 00 02 00 00 00 03 00 00 00",
         "0b 00 00 00 01 00 00 00 02 00 00 00 03"},
        {"string abc", [] { return S("abc"); }, "10 04 61 62 63 00", "10 04 61 62 63 00"},
        {"empty string", [] { return S(""); }, "10 01 00", "10 01 00"},
        {"guid", guidValue, "11 29" + digitsHex() + " 00", "11 29" + digitsHex() + " 00"},
        {"palette", paletteValue, "12" + paletteHex(false), "12" + paletteHex(true)},
        {"user object", [] { return handleValue(false); }, "13 01 00 00 00 02 00 00 00 02 01 00 00",
         "13 00 00 00 01 00 00 00 02 00 00 01 02"},
        {"extern object", [] { return handleValue(true); }, "14 01 00 00 00 02 00 00 00 02 01 00 00",
         "14 00 00 00 01 00 00 00 02 00 00 01 02"},
    };
}

// Each record is written exactly, reads back as the same value, and the
// record after it reads correctly too (a payload of the wrong size would
// shift it).
TEST(StateCacheRecords, ValueRecordsAreExactInBothOrdersAndReadBack) {
    // Handles name objects of no table here: their counts stay untouched.
    Interpreter interpreter;
    interpreter.enterContext();
    for (const ValueRow &row : valueRows()) {
        for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
            const Variable value = row.make();
            Blob blob;
            // The order must be set before the first write, and it stays with the blob for the
            // reads below.
            blob.setByteOrder(order);
            value.saveState(&blob);
            EXPECT_EQ(hexOf(bytesOf(blob)), order ? row.msb : row.lsb) << row.name;
            I(99).saveState(&blob);

            blob.seekSet(0);
            Variable read, next;
            read.restoreState(&blob);
            next.restoreState(&blob);
            // The type is compared here and the payload through a second write, which works for
            // handles and vectors alike.
            EXPECT_EQ(read.getType(), value.getType()) << row.name;
            // Written again, the value read gives the same bytes.
            Blob again;
            again.setByteOrder(order);
            read.saveState(&again);
            EXPECT_EQ(hexOf(bytesOf(again)), order ? row.msb : row.lsb) << row.name;
            EXPECT_TRUE(next.compare(I(99))) << row.name;
            EXPECT_FALSE(blob.isError()) << row.name;
            // Both records together must use up the blob exactly, with no byte left over.
            EXPECT_EQ(blob.tell(), static_cast<int64_t>(blob.getSize())) << row.name;
            // Handles were stored without a reference; none to give back here.
            read.setInt(0);
        }
    }
    interpreter.leaveContext();
}

TEST(StateCacheRecords, UnstorableTagsAndDamagedRecordsAreRefused) {
    Variable error;
    error.type = Variable::ERROR_STRING;
    Blob written;
    // The message prints the tag as the signed number -1, while the stream holds the same value
    // cut to one byte, ff.
    EXPECT_EQ(messageOf([&] { error.saveState(&written); }), "Variable::saveState(): unknown type of variable -1\n");
    // The tag byte is out before the refusal.
    EXPECT_EQ(hexOf(bytesOf(written)), "ff");
    // The tag was set by hand, so it goes back to a plain type before the variable is destroyed.
    error.type = Variable::INT;

    struct Row {
        std::vector<uint8_t> bytes;
        std::string message;  // "(no error)" when the record reads
        const char *text;     // the guid text read, for guid records
    };
    // Length 40 covers 39 digits and the terminator, one digit short of a guid. The record itself
    // is well formed, so it reads without an error, but the guid's text is the bare prefix.
    std::vector<uint8_t> guid39 = {0x11, 40};
    for (int i = 0; i < 39; i++) guid39.push_back('a');
    guid39.push_back(0);
    // A full 40 digits, eight of them upper case. They come back in lower case.
    std::vector<uint8_t> guidUpper = {0x11, 41};
    for (int i = 0; i < 40; i++) guidUpper.push_back(i < 8 ? 'A' : '0');
    guidUpper.push_back(0);
    // Tag 21 is one above 0x14, the highest tag in valueRows. The tag is read unsigned, so the ff
    // of a refused save is reported as 255 and not -1. The string row promises 5 bytes but has
    // one.
    const Row rows[] = {
        {{21, 0, 0, 0, 0}, "Variable::restoreState(): unknown type of variable 21\n", nullptr},
        {{255}, "Variable::restoreState(): unknown type of variable 255\n", nullptr},
        {{0x10, 0x05, 'a'}, "Stream::readString2(): can't read string\n", nullptr},
        {guid39, "(no error)", "guid://"},
        {guidUpper, "(no error)", "guid://aaaaaaaa00000000000000000000000000000000"},
    };
    for (const Row &row : rows) {
        Blob blob;
        fill(blob, row.bytes, Stream::STREAM_LSB);
        Variable read;
        EXPECT_EQ(messageOf([&] { read.restoreState(&blob); }), row.message) << hexOf(row.bytes);
        if (row.text) {
            ASSERT_EQ(read.getType(), Variable::GUID);
            EXPECT_STREQ(read.getGUIDSafe().getFileSystemString(), row.text);
        }
    }
}

TEST(StateCacheRecords, MapArraysAreWrittenInKeyOrderAndKeepTheirForeachPositions) {
    Interpreter interpreter;
    interpreter.enterContext();
    UserArray map;
    // With -1 the array takes string keys as a map; the constructor call with 5 below makes a
    // vector of five elements.
    map.constructor(-1);
    // "b" goes in before "a", so writing in insertion order would fail the head check.
    map.set(S("b"), I(2));
    map.set(S("a"), I(1));
    UserArray vector;
    vector.constructor(5);
    for (int i = 0; i < 5; i++) vector.set(I(i), I(10 * i));
    Variable cursor;
    vector.forEachInit(cursor);
    // The init stands at element 0 and each step moves on by one, so three steps reach index 3,
    // the element holding 30.
    for (int i = 0; i < 3; i++) vector.forEachStep(cursor);  // at element 3

    for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        Blob blob;
        blob.setByteOrder(order);
        map.saveState(&blob);
        const std::vector<uint8_t> bytes = bytesOf(blob);
        // kind 2, element type 0, class -1, two entries, "a" first.
        const std::string head = order ? "02 00 ff ff ff ff 00 00 00 02 10 02 61 00" : "02 00 ff ff ff ff 02 00 00 00 10 02 61 00";
        // Only the head is compared, up to the first key. The kind and element type are single
        // bytes; the class and the entry count are 4-byte numbers that follow the order.
        EXPECT_EQ(hexOf(bytes).substr(0, head.size()), head);
        blob.seekSet(0);
        UserArray read;
        read.restoreState(&blob);
        Variable a, b, first;
        read.get(S("a"), a);
        read.get(S("b"), b);
        EXPECT_TRUE(a.compare(I(1)));
        EXPECT_TRUE(b.compare(I(2)));
        ASSERT_EQ(read.forEachKeyInit(first), 1);
        EXPECT_STREQ(first.getStringSafe(), "a");

        Blob vectorBlob;
        vectorBlob.setByteOrder(order);
        vector.saveState(&vectorBlob);
        vectorBlob.seekSet(0);
        UserArray resumed;
        resumed.restoreState(&vectorBlob);
        ASSERT_EQ(resumed.size(), 5);
        // The position belongs to the array and travels in its record; the loop variable does not.
        EXPECT_EQ(resumed.cursorIndex, 3);
        Variable element;
        // Gives the new loop variable the value it would hold at index 3. The next step then moves
        // to index 4 and must yield 40, not restart at 0.
        element.set(resumed.getVector()[3]);
        ASSERT_EQ(resumed.forEachStep(element), 1);
        EXPECT_TRUE(element.compare(I(40)));
    }
    interpreter.leaveContext();
}

TEST(StateCacheRecords, TheBodyOpensWithTheMagicAndEndsWithTheSourceMapRuns) {
    struct Row {
        std::vector<int> sourceMap;
        // The first byte is the number of entries, followed by pairs of run length and value. For
        // 7, 7, 3 that is 03, then 02 07, then 01 03. In 1, 2, 1 the second 1 opens a new run, as
        // only neighbours are joined. The last three zeros are the empty tables after the map.
        std::string tail;  // source map, waits, expressions, expression sources
    };
    const Row rows[] = {
        {{}, "00 00 00 00"},
        {{7, 7, 7}, "03 03 07 00 00 00"},
        {{7, 7, 3}, "03 02 07 01 03 00 00 00"},
        {{1, 2, 1}, "03 01 01 01 02 01 01 00 00 00"},
    };
    for (const Row &row : rows) {
        for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
            Interpreter interpreter;
            // One code word for each source map entry keeps the two tables equally long.
            for (size_t i = 0; i < row.sourceMap.size(); i++) interpreter.code.append(0);
            for (int entry : row.sourceMap) interpreter.sourceMap.append(entry);
            Blob blob;
            blob.setByteOrder(order);
            ASSERT_EQ(interpreter.save_state(&blob), 1);
            const std::string hex = hexOf(bytesOf(blob));
            // Four bytes print as 11 characters with their spaces. The magic is written as one
            // 32-bit number, so its bytes turn round with the order.
            EXPECT_EQ(hex.substr(0, 11), order ? "30 39 32 69" : "69 32 39 30");
            // Compared from the end, since the sections between the magic and the map are not
            // under test. The same tail serves both orders because these small numbers take one
            // byte each.
            EXPECT_EQ(hex.substr(hex.size() - row.tail.size()), row.tail);
        }
    }
}

}  // namespace
}  // namespace Orvanel
