// The map of script values with text keys: every search, insert and removal
// agrees with a reference map, whether the hash index of the text keys is
// built or not, through growth, removals of every pattern, copies and moves.
#include <gtest/gtest.h>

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

std::string bytesOf(const Variable &key) { return std::string(key.string->get(), static_cast<size_t>(key.string->size())); }

// Keys short and long, some equal up to a NUL, some sharing long prefixes.
std::string keyOf(int i) {
    switch (i % 4) {
        case 0: return "k" + std::to_string(i);
        case 1: return std::string(40, 'p') + std::to_string(i);
        case 2: return std::string("n\0", 2) + std::string(static_cast<size_t>(i % 7), '\0') + std::to_string(i);
        default: return std::string(static_cast<size_t>(i % 13), 'z');
    }
}

// The map against the reference: size, key order, and a search of every
// key in range, present or not.
void expectSame(const VariableMap &map, const std::map<std::string, int> &reference, int keys) {
    ASSERT_EQ(map.size(), static_cast<int>(reference.size()));
    auto expected = reference.begin();
    for (VariableMap::Node *node = map.first(); node; node = VariableMap::next(node), ++expected) {
        ASSERT_EQ(bytesOf(node->key), expected->first);
        ASSERT_EQ(node->value.getIntSafe(), expected->second);
    }
    for (int i = 0; i < keys; i++) {
        VariableMap::Node *node = map.find(text(keyOf(i)));
        auto it = reference.find(keyOf(i));
        ASSERT_EQ(node != nullptr, it != reference.end()) << i;
        if (node) {
            ASSERT_EQ(bytesOf(node->key), keyOf(i));
            ASSERT_EQ(node->value.getIntSafe(), it->second);
        }
    }
}

TEST(VariableMapTest, TextKeysAgreeWithAReferenceThroughInsertsRemovalsCopiesAndMoves) {
    constexpr int KEYS = 3000;
    std::mt19937 random(12345);
    VariableMap map;
    std::map<std::string, int> reference;
    // Rounds of mixed work; each ends with a full comparison.
    for (int round = 0; round < 12; round++) {
        for (int step = 0; step < 4000; step++) {
            int i = static_cast<int>(random() % KEYS);
            int what = static_cast<int>(random() % 10);
            if (what < 5) {
                map.append(text(keyOf(i)))->value.setInt(round * 100000 + step);
                reference[keyOf(i)] = round * 100000 + step;
            } else if (what < 8) {
                EXPECT_EQ(map.remove(text(keyOf(i))), reference.erase(keyOf(i)) == 1);
            } else {
                VariableMap::Node *node = map.find(text(keyOf(i)));
                ASSERT_EQ(node != nullptr, reference.count(keyOf(i)) == 1);
            }
        }
        expectSame(map, reference, KEYS);
        if (round == 4) {
            VariableMap copy(map);
            expectSame(copy, reference, KEYS);
            copy.append(text("only in the copy"));
            EXPECT_EQ(map.find(text("only in the copy")), nullptr);
            VariableMap assigned;
            assigned.append(text("dropped"));
            assigned = copy;
            EXPECT_EQ(assigned.find(text("dropped")), nullptr);
            EXPECT_NE(assigned.find(text("only in the copy")), nullptr);
        }
        if (round == 7) {
            VariableMap moved(std::move(map));
            expectSame(moved, reference, KEYS);
            map = std::move(moved);
            expectSame(map, reference, KEYS);
        }
    }
    // Everything out by removeNode, in key order from the middle, then refilled.
    while (map.size() > 0) {
        VariableMap::Node *node = map.at(map.size() / 2);
        reference.erase(bytesOf(node->key));
        delete map.removeNode(node);
        if (map.size() % 97 == 0) expectSame(map, reference, KEYS);
    }
    for (int i = 0; i < 50; i++) {
        map.append(text(keyOf(i)))->value.setInt(i);
        reference[keyOf(i)] = i;
    }
    expectSame(map, reference, KEYS);
    map.clear();
    reference.clear();
    expectSame(map, reference, KEYS);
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
