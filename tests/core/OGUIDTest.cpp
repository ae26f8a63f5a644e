// OGUID: text forms, parsing, SHA-1 derivation and the generator.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/OGUID.h"

using namespace Orvanel;

namespace {

const char *const digits = "0123456789abcdef0123456789abcdef01234567";
const char *const upperDigits = "0123456789ABCDEF0123456789ABCDEF01234567";

void expectEmpty(const OGUID &guid) {
    EXPECT_TRUE(guid.isEmpty());
    EXPECT_FALSE(guid.isValid());
    EXPECT_STREQ(guid.getString(), "");
    EXPECT_STREQ(guid.getFileSystemString(), "guid://");
    for (int i = 0; i < OGUID::WORDS; i++) EXPECT_EQ(guid.getWords()[i], 0u);
}

// Runs one generator step from a known state and answers the words.
OGUID generateFrom(uint64_t s1, uint64_t s2, uint32_t s3) {
    OGUID::GeneratorState saved = OGUID::getGeneratorState();
    OGUID::setGeneratorState({s1, s2, s3});
    OGUID guid;
    guid.generate();
    OGUID::setGeneratorState(saved);
    return guid;
}

}  // namespace

TEST(OGUID, NewAndStaticEmpty) {
    expectEmpty(OGUID());
    expectEmpty(OGUID::empty);
}

TEST(OGUID, SetStringReadsDigitsAndRendersLowerCase) {
    OGUID guid;
    guid.setString(upperDigits);
    EXPECT_TRUE(guid.isValid());
    EXPECT_STREQ(guid.getString(), digits);
    EXPECT_EQ(std::string(guid.getFileSystemString()), std::string("guid://") + digits);
    const uint32_t words[5] = {0x01234567, 0x89abcdef, 0x01234567, 0x89abcdef, 0x01234567};
    for (int i = 0; i < 5; i++) EXPECT_EQ(guid.getWords()[i], words[i]);
}

TEST(OGUID, SetStringRejectsOtherLengths) {
    std::string prefixed = std::string("guid://") + digits;
    std::string d(digits);
    for (std::string text : {d.substr(0, 39), d + "0", prefixed, std::string()}) {
        SCOPED_TRACE(text);
        OGUID guid;
        guid.setString(digits);
        guid.setString(text.c_str());
        expectEmpty(guid);
    }
    OGUID guid;
    guid.setString(digits);
    guid.setString(nullptr);
    expectEmpty(guid);
}

TEST(OGUID, SetFileSystemString) {
    OGUID a, b;
    a.setFileSystemString((std::string("guid://") + upperDigits).c_str());
    b.setString(digits);
    EXPECT_STREQ(a.getFileSystemString(), b.getFileSystemString());

    std::string d(digits);
    for (std::string text : {std::string("GUID://") + digits, std::string("guid:/") + digits + "0",
                             std::string("guid://") + d.substr(0, 39), d, std::string("guid://")}) {
        SCOPED_TRACE(text);
        OGUID guid;
        guid.setString(digits);
        guid.setFileSystemString(text.c_str());
        expectEmpty(guid);
    }
}

// Non-hex characters are skipped and the words are not cleared first: a word
// that gets seven digits keeps the last nibble of its previous value on top.
TEST(OGUID, NonHexCharactersAreSkipped) {
    OGUID guid;
    guid.setString("ffffffffffffffffffffffffffffffffffffffff");
    guid.setString("12345678-0000000-1111111-2222222-3333333");
    EXPECT_STREQ(guid.getString(), "12345678f0000000f1111111f2222222f3333333");
    const uint32_t words[5] = {0x12345678, 0xf0000000, 0xf1111111, 0xf2222222, 0xf3333333};
    for (int i = 0; i < 5; i++) EXPECT_EQ(guid.getWords()[i], words[i]);
}

TEST(OGUID, GenerateFromText) {
    OGUID guid;
    guid.generate("abc");
    EXPECT_STREQ(guid.getString(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(guid.getWords()[0], 0xa9993e36u);
    guid.generate("");
    EXPECT_STREQ(guid.getString(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(OGUID, GenerateGivesDistinctValues) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; i++) {
        OGUID guid;
        guid.generate();
        EXPECT_TRUE(guid.isValid());
        EXPECT_NE(guid.getWords()[4] & 0xFFFF0u, 0u);
        EXPECT_EQ(strlen(guid.getString()), 40u);
        EXPECT_TRUE(seen.insert(guid.getString()).second);
    }
}

// Odd s3 puts s1 into w2/w3 and s2 into w0/w1; even s3 the other way round,
// low half first. From state zero: s1 = 0x14057B7EF767814F, s2 =
// 0x1205DB5EF767894F, s3 = 0x3C6EF35F (odd).
TEST(OGUID, GeneratorWordPlacement) {
    OGUID odd = generateFrom(0, 0, 0);
    const uint32_t oddWords[5] = {0xF767894F, 0x1205DB5E, 0xF767814F, 0x14057B7E, 0x3C6EF35F};
    for (int i = 0; i < 5; i++) EXPECT_EQ(odd.getWords()[i], oddWords[i]) << i;
    EXPECT_STREQ(odd.getString(), "f767894f1205db5ef767814f14057b7e3c6ef35f");

    // s3 = 1 steps to 0x3C88596C (even).
    OGUID even = generateFrom(0, 0, 1);
    const uint32_t evenWords[5] = {0xF767814F, 0x14057B7E, 0xF767894F, 0x1205DB5E, 0x3C88596C};
    for (int i = 0; i < 5; i++) EXPECT_EQ(even.getWords()[i], evenWords[i]) << i;
}

// From s3 = 0x2037CBBE the first step gives 5, whose bits 4-19 are zero, so
// the step repeats and gives 0x3CEDF1A0.
TEST(OGUID, GeneratorSkipsValuesWithoutMiddleBits) {
    OGUID::GeneratorState saved = OGUID::getGeneratorState();
    OGUID::setGeneratorState({0, 0, 0x2037CBBE});
    OGUID guid;
    guid.generate();
    EXPECT_EQ(guid.getWords()[4], 0x3CEDF1A0u);
    EXPECT_EQ(OGUID::getGeneratorState().s3, 0x3CEDF1A0u);
    EXPECT_EQ(guid.getWords()[0], 0xF767814Fu);  // even: s1 first
    OGUID::setGeneratorState(saved);
}

TEST(OGUID, ClearEmpties) {
    OGUID guid;
    guid.generate();
    guid.clear();
    expectEmpty(guid);
}

// The shared generator is advanced under its lock: values drawn from several
// threads at once are all distinct.
TEST(OGUID, ConcurrentGenerateGivesDistinctValues) {
    const int threads = 4, perThread = 2000;
    std::vector<std::vector<std::string>> drawn(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([&drawn, t] {
            for (int i = 0; i < perThread; i++) {
                OGUID guid;
                guid.generate();
                drawn[t].push_back(guid.getString());
            }
        });
    }
    for (auto &worker : workers) worker.join();
    std::set<std::string> seen;
    for (const auto &list : drawn) seen.insert(list.begin(), list.end());
    EXPECT_EQ(seen.size(), size_t(threads * perThread));
}
