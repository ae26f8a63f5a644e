// How the hash index of a map matches a text key: by every byte, at every
// length its word reads split differently, reading nothing past the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "script/values/KeyIndex.h"

using namespace Orvanel;

namespace {

// Texts of each length from 0 to 40 in buffers of exactly that size (an
// over-read shows under the sanitizers), one byte changed at every
// position to values that differ from it in the low bit, the high bit or
// all bits: the texts differ there alone, and match once it is put back.
TEST(KeyIndexTest, SameBytesTellsTextsApartByEveryByteAtEveryLength) {
    constexpr int LONGEST = 40;
    for (int length = 0; length <= LONGEST; length++) {
        SCOPED_TRACE(length);
        std::unique_ptr<char[]> a(new char[static_cast<size_t>(length) + (length == 0)]);
        std::unique_ptr<char[]> b(new char[static_cast<size_t>(length) + (length == 0)]);
        for (int i = 0; i < length; i++) a[i] = b[i] = static_cast<char>('a' + (i * 7 + length) % 26);
        ASSERT_TRUE(KeyIndex::sameBytes(a.get(), b.get(), length));
        for (int position = 0; position < length; position++) {
            const char kept = b[position];
            for (const int flip : {0x01, 0x80, 0xff}) {
                b[position] = static_cast<char>(kept ^ flip);
                ASSERT_FALSE(KeyIndex::sameBytes(a.get(), b.get(), length)) << position << " " << flip;
                ASSERT_FALSE(KeyIndex::sameBytes(b.get(), a.get(), length)) << position << " " << flip;
            }
            b[position] = kept;
            ASSERT_TRUE(KeyIndex::sameBytes(a.get(), b.get(), length)) << position;
        }
    }
}

}  // namespace
