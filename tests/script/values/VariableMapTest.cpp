// The map of script values with text keys and with int keys: every search,
// insert and removal agrees with a reference map, whether the hash index of
// the keys is built or not, through growth, removals of every pattern,
// copies and moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "script/values/VariableMap.h"

using namespace Orvanel;

namespace {

Variable text(const std::string &bytes) {
    Variable v;
    v.setString(String(bytes.data(), static_cast<int>(bytes.size())));
    return v;
}

// The three kinds of keys the index holds: each makes the key of number i as
// a value and as the reference map's key, and reads a node's key back.
struct TextKeys {
    using Reference = std::string;
    // Short and long, some equal up to a NUL, some sharing long prefixes.
    static std::string referenceOf(int i) {
        switch (i % 4) {
            case 0: return "k" + std::to_string(i);
            case 1: return std::string(40, 'p') + std::to_string(i);
            case 2: return std::string("n\0", 2) + std::string(static_cast<size_t>(i % 7), '\0') + std::to_string(i);
            default: return std::string(static_cast<size_t>(i % 13), 'z');
        }
    }
    static Variable keyOf(int i) { return text(referenceOf(i)); }
    static std::string read(const Variable &key) {
        return std::string(key.string->get(), static_cast<size_t>(key.string->size()));
    }
};

struct IntKeys {
    using Reference = int;
    // Negative and positive, the extremes among them, spread unlike their order.
    static int referenceOf(int i) {
        if (i == 1) return INT32_MIN;
        if (i == 2) return INT32_MAX;
        return static_cast<int>((static_cast<int64_t>(i) * 2654435761) % 2000003) - 1000001;
    }
    static Variable keyOf(int i) {
        Variable v;
        v.setInt(referenceOf(i));
        return v;
    }
    static int read(const Variable &key) { return key.scalar.i; }
};

struct LongKeys {
    using Reference = int64_t;
    // Beyond the ints both ways, the extremes among them, and some that fit an int.
    static int64_t referenceOf(int i) {
        if (i == 1) return INT64_MIN;
        if (i == 2) return INT64_MAX;
        const int64_t spread = (static_cast<int64_t>(i) * 2654435761) % 2000003 - 1000001;
        return i % 5 == 0 ? spread : spread * 10000000019LL;
    }
    static Variable keyOf(int i) {
        Variable v;
        v.setLong(referenceOf(i));
        return v;
    }
    static int64_t read(const Variable &key) { return key.payload.l; }
};

// The map against the reference: size, key order, and a search of every
// key in range, present or not.
template <class Keys>
void expectSame(const VariableMap &map, const std::map<typename Keys::Reference, int> &reference, int keys) {
    ASSERT_EQ(map.size(), static_cast<int>(reference.size()));
    auto expected = reference.begin();
    for (VariableMap::Node *node = map.first(); node; node = map.next(node), ++expected) {
        ASSERT_EQ(Keys::read(node->key), expected->first);
        ASSERT_EQ(node->value.getIntSafe(), expected->second);
    }
    for (int i = 0; i < keys; i++) {
        VariableMap::Node *node = map.find(Keys::keyOf(i));
        auto it = reference.find(Keys::referenceOf(i));
        ASSERT_EQ(node != nullptr, it != reference.end()) << i;
        if (node) {
            ASSERT_EQ(Keys::read(node->key), Keys::referenceOf(i));
            ASSERT_EQ(node->value.getIntSafe(), it->second);
        }
    }
}

template <class Keys>
class KeyKinds : public ::testing::Test {};
using KeyKindList = ::testing::Types<TextKeys, IntKeys, LongKeys>;
TYPED_TEST_SUITE(KeyKinds, KeyKindList);

TYPED_TEST(KeyKinds, AgreeWithAReferenceThroughInsertsRemovalsCopiesAndMoves) {
    using Keys = TypeParam;
    constexpr int KEYS = 3000;
    std::mt19937 random(12345);
    VariableMap map;
    std::map<typename Keys::Reference, int> reference;
    // Rounds of mixed work; each ends with a full comparison.
    for (int round = 0; round < 12; round++) {
        for (int step = 0; step < 4000; step++) {
            int i = static_cast<int>(random() % KEYS);
            int what = static_cast<int>(random() % 10);
            if (what < 5) {
                map.append(Keys::keyOf(i))->value.setInt(round * 100000 + step);
                reference[Keys::referenceOf(i)] = round * 100000 + step;
            } else if (what < 8) {
                EXPECT_EQ(map.remove(Keys::keyOf(i)), reference.erase(Keys::referenceOf(i)) == 1);
            } else {
                VariableMap::Node *node = map.find(Keys::keyOf(i));
                ASSERT_EQ(node != nullptr, reference.count(Keys::referenceOf(i)) == 1);
            }
        }
        expectSame<Keys>(map, reference, KEYS);
        if (round == 4) {
            VariableMap copy(map);
            expectSame<Keys>(copy, reference, KEYS);
            copy.append(Keys::keyOf(KEYS));
            EXPECT_EQ(map.find(Keys::keyOf(KEYS)), nullptr);
            VariableMap assigned;
            assigned.append(Keys::keyOf(KEYS + 1));
            assigned = copy;
            EXPECT_EQ(assigned.find(Keys::keyOf(KEYS + 1)), nullptr);
            EXPECT_NE(assigned.find(Keys::keyOf(KEYS)), nullptr);
        }
        if (round == 7) {
            VariableMap moved(std::move(map));
            expectSame<Keys>(moved, reference, KEYS);
            map = std::move(moved);
            expectSame<Keys>(map, reference, KEYS);
        }
    }
    // Everything out by removeNode, in key order from the middle, then refilled.
    while (map.size() > 0) {
        VariableMap::Node *node = map.at(map.size() / 2);
        reference.erase(Keys::read(node->key));
        delete map.removeNode(node);
        if (map.size() % 97 == 0) expectSame<Keys>(map, reference, KEYS);
    }
    for (int i = 0; i < 50; i++) {
        map.append(Keys::keyOf(i))->value.setInt(i);
        reference[Keys::referenceOf(i)] = i;
    }
    expectSame<Keys>(map, reference, KEYS);
    map.clear();
    reference.clear();
    expectSame<Keys>(map, reference, KEYS);
}

// The height of node's subtree, after checking its parent links, counts
// and balances; -1 as soon as one is wrong.
int checkedHeight(const VariableMap::Node *node, const VariableMap::Node *parent) {
    if (!node) return 0;
    if (node->parent != parent) return -1;
    int smaller = checkedHeight(node->smaller, node);
    int greater = checkedHeight(node->greater, node);
    if (smaller < 0 || greater < 0) return -1;
    int count = 1 + (node->smaller ? node->smaller->count : 0) + (node->greater ? node->greater->count : 0);
    if (node->count != count || node->balance != greater - smaller || greater - smaller > 1 || smaller - greater > 1)
        return -1;
    return 1 + (smaller > greater ? smaller : greater);
}

// Keys added to an indexed map wait unordered until order is read: then
// they join the tree one by one or in one rebuild, by how many they are
// beside it. Either way the tree comes out whole and balanced, every
// position answers, and nodes removed while they waited are gone.
TYPED_TEST(KeyKinds, KeysAddedUnorderedJoinAValidTree) {
    using Keys = TypeParam;
    // Keys in the tree before, keys added after, every how many added is removed again.
    const int cases[][3] = {{0, 2000, 0}, {10, 1, 0}, {1000, 3, 2}, {1000, 100, 7}, {1000, 400, 3}, {300, 3000, 5}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row[0] * 10000 + row[1]);
        VariableMap map;
        std::map<typename Keys::Reference, int> reference;
        int i = 0;
        for (; i < row[0]; i++) {
            map.append(Keys::keyOf(i))->value.setInt(i);
            reference[Keys::referenceOf(i)] = i;
        }
        // A search builds the index; the first walk orders what is there.
        map.find(Keys::keyOf(0));
        ASSERT_EQ(map.first(), map.at(0));
        for (; i < row[0] + row[1]; i++) {
            map.append(Keys::keyOf(i))->value.setInt(i);
            reference[Keys::referenceOf(i)] = i;
            if (row[2] && i % row[2] == 0) {
                // Alternately one just added and one of the tree.
                int gone = (i / row[2]) % 2 ? i : i / 2;
                EXPECT_EQ(map.remove(Keys::keyOf(gone)), reference.erase(Keys::referenceOf(gone)) == 1);
            }
        }
        ASSERT_EQ(map.size(), static_cast<int>(reference.size()));
        ASSERT_GE(checkedHeight(map.getRoot(), nullptr), 0);
        auto expected = reference.begin();
        for (int position = 0; position < map.size(); position++, ++expected)
            ASSERT_EQ(Keys::read(map.at(position)->key), expected->first) << position;
        auto backward = reference.rbegin();
        for (VariableMap::Node *node = map.at(map.size() - 1); node; node = map.previous(node), ++backward)
            ASSERT_EQ(Keys::read(node->key), backward->first);
        expectSame<Keys>(map, reference, row[0] + row[1] + 1);
        // Cleared, and filled again: first fewer keys than start an index, then more.
        map.clear();
        reference.clear();
        for (int k = 0; k < 60; k++) {
            map.append(Keys::keyOf(k))->value.setInt(-k);
            reference[Keys::referenceOf(k)] = -k;
            if (k == 4 || k == 59) expectSame<Keys>(map, reference, 61);
        }
    }
}

// The index tells text keys apart by every byte, at every length its
// comparison and hash read differently (the words of long texts, the half
// words and single bytes of short ones): a key one byte away from a stored
// one, in any position, is absent until it is stored itself, and then each
// is found with its own value.
TEST(VariableMapTest, TextKeysOneByteApartAreToldApartAtEveryLength) {
    constexpr int LONGEST = 40;
    const auto base = [](int length) {
        std::string bytes;
        for (int i = 0; i < length; i++) bytes += static_cast<char>('a' + (i * 7 + length) % 26);
        return bytes;
    };
    const auto variant = [&base](int length, int position, char byte) {
        std::string bytes = base(length);
        bytes[static_cast<size_t>(position)] = byte;
        return bytes;
    };
    VariableMap map;
    for (int length = 0; length <= LONGEST; length++) map.append(text(base(length)))->value.setInt(length);
    for (const char byte : {'\0', '\xff'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(byte)));
        for (int length = 1; length <= LONGEST; length++)
            for (int position = 0; position < length; position++)
                ASSERT_EQ(map.find(text(variant(length, position, byte))), nullptr) << length << " " << position;
        for (int length = 1; length <= LONGEST; length++)
            for (int position = 0; position < length; position++)
                map.append(text(variant(length, position, byte)))->value.setInt(-(length * 100 + position));
        for (int length = 0; length <= LONGEST; length++) {
            ASSERT_EQ(map.find(text(base(length)))->value.getIntSafe(), length);
            for (int position = 0; position < length; position++)
                ASSERT_EQ(map.find(text(variant(length, position, byte)))->value.getIntSafe(),
                          -(length * 100 + position));
        }
    }
}

// An int key among keys of another type is searched in the tree, and found
// by it again once they are gone.
TEST(VariableMapTest, IntKeysBesideOtherNumbersFollowTheTree) {
    VariableMap map;
    for (int i = 0; i < 100; i++) map.append(IntKeys::keyOf(i))->value.setInt(i);
    ASSERT_NE(map.find(IntKeys::keyOf(7)), nullptr);
    Variable wide;
    wide.setLong(int64_t(1) << 40);
    map.append(wide)->value.setInt(-1);
    for (int i = 0; i < 100; i++) ASSERT_EQ(map.find(IntKeys::keyOf(i))->value.getIntSafe(), i);
    map.append(IntKeys::keyOf(100))->value.setInt(100);
    EXPECT_TRUE(map.remove(wide));
    for (int i = 0; i <= 100; i++) ASSERT_EQ(map.find(IntKeys::keyOf(i))->value.getIntSafe(), i);
    EXPECT_EQ(map.find(IntKeys::keyOf(101)), nullptr);
}

// Keys of other types keep the tree's answers: int 1 and float 1.0 are one
// key, and a map of numbers is searched as before.
TEST(VariableMapTest, NumberKeysAreMatchedByTheValueOperators) {
    VariableMap map;
    for (int i = 0; i < 100; i++) map.append([&] { Variable v; v.setInt(i); return v; }())->value.setInt(i * 2);
    Variable one;
    one.setFloat(1.0f);
    ASSERT_NE(map.find(one), nullptr);
    EXPECT_EQ(map.find(one)->value.getIntSafe(), 2);
    map.append(one);
    EXPECT_EQ(map.size(), 100);
    Variable half;
    half.setFloat(1.5f);
    EXPECT_EQ(map.find(half), nullptr);
}

}  // namespace
