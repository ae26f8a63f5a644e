/*
 * Drives Map and Set through random and hand-picked sequences of changes and compares them with
 * std::map or with listed results. The random tests apply each change to both containers;
 * expectSame then walks the two side by side, after checkSubtree has verified the links, counts
 * and balances of the whole tree. The seeds are fixed, so a failing run repeats. Other tests pin
 * down what the comparison cannot show: positions, node identity and ownership, field order, the
 * root left by a removal, and the independence of copies.
 */
#include "core/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/Set.h"
#include "core/String.h"
#include "tests/core/ByteText.h"

using namespace Orvanel;

namespace {

// Checks parent links, balances and subtree counts of the subtree and
// answers its height.
template <class Node>
int checkSubtree(const Node *node, const Node *parent, int &nodes) {
    if (!node) return 0;
    // nodes is one running counter for the whole walk, so its growth since this point is the size
    // of this subtree, the node included. A leaf reached with the counter at 4 leaves it at 5,
    // which gives a count of 1.
    const int before = nodes++;
    EXPECT_EQ(node->parent, parent) << "parent link";
    int smaller = checkSubtree(node->smaller, node, nodes);
    int greater = checkSubtree(node->greater, node, nodes);
    EXPECT_EQ(node->count, nodes - before) << "subtree count";
    // The sign convention is greater minus smaller: a node whose only child is greater records +1.
    EXPECT_EQ(node->balance, greater - smaller) << "recorded balance";
    EXPECT_LE(std::abs(greater - smaller), 1) << "AVL balance";
    return 1 + std::max(smaller, greater);
}

// The tree's shape holds and its in-order walk gives exactly the reference's keys and values.
template <class M, class Reference, class Convert>
void expectSame(const M &map, const Reference &reference, Convert key) {
    int nodes = 0;
    // The null parent needs the node pointer type, because Node is deduced from both arguments and
    // a bare nullptr would not deduce.
    checkSubtree(map.getRoot(), static_cast<decltype(map.getRoot())>(nullptr), nodes);
    ASSERT_EQ(map.size(), static_cast<int>(reference.size()));
    ASSERT_EQ(nodes, map.size());
    auto expected = reference.begin();
    for (auto &node : map) {
        // Checked before expected is dereferenced, so a map that yields too many nodes fails here
        // instead of reading past the reference's end.
        ASSERT_NE(expected, reference.end());
        ASSERT_EQ(key(node.key), expected->first);
        ASSERT_EQ(node.value, expected->second);
        ++expected;
    }
    ASSERT_EQ(expected, reference.end());
}

int plain(int key) { return key; }
using OrvanelTest::text;

TEST(MapTest, RandomOperationsMatchStdMap) {
    struct Case {
        unsigned seed;
        int keyRange;
        int steps;
    };
    // A small key range makes many hits on present keys and removals down to
    // empty; a wide one grows deep trees.
    const Case cases[] = {{1, 12, 3000}, {2, 200, 6000}, {3, 5000, 6000}, {4, 64, 6000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " range " << c.keyRange);
        std::mt19937 random(c.seed);
        Map<int, int> map;
        std::map<int, int> reference;
        for (int step = 0; step < c.steps; step++) {
            // The remainder is taken while the number is still unsigned, then shifted to centre
            // the keys on zero: a range of 12 gives -6 to 5.
            int key = static_cast<int>(random() % c.keyRange) - c.keyRange / 2;
            // Three draws in five append and one removes, so the map tends to fill up; the last
            // one only looks up.
            switch (random() % 5) {
                case 0:
                case 1:
                case 2: {
                    // Presence has to be read before reference[key] is used, since that operator
                    // inserts a missing key. A new node must start at 0 and a present one must
                    // still hold its last value.
                    bool present = reference.count(key) != 0;
                    auto *node = map.append(key);
                    ASSERT_EQ(node->value, present ? reference[key] : 0);
                    node->value = step;
                    reference[key] = step;
                    break;
                }
                case 3: {
                    bool present = reference.erase(key) != 0;
                    ASSERT_EQ(map.remove(key), present);
                    break;
                }
                default: {
                    auto *node = map.find(key);
                    auto found = reference.find(key);
                    ASSERT_EQ(node != nullptr, found != reference.end());
                    if (node) {
                        ASSERT_EQ(node->value, found->second);
                    }
                }
            }
            expectSame(map, reference, plain);
            // A failed ASSERT inside expectSame returns only from that helper, so the test has to
            // stop itself here.
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// Positions follow every change: the node kept from the last lookup by
// position must not survive an insert, a removal, a clear or an assignment,
// wherever the next lookup lands (the kept position itself, its neighbours,
// or anywhere else).
TEST(MapTest, NodeAtPositionFollowsEveryChange) {
    std::mt19937 random(7);
    Map<int, int> map;
    std::map<int, int> reference;
    // Positions outside 0 to size - 1 must answer null; inside, the node must hold the key that
    // many steps into the reference's order.
    auto expectAt = [&](int position) {
        auto *node = map.at(position);
        if (position < 0 || position >= static_cast<int>(reference.size())) {
            ASSERT_EQ(node, nullptr) << "position " << position;
            return;
        }
        ASSERT_NE(node, nullptr) << "position " << position;
        ASSERT_EQ(node->key, std::next(reference.begin(), position)->first) << "position " << position;
    };
    for (int step = 0; step < 4000; step++) {
        const int size = static_cast<int>(reference.size());
        const int kept = size ? static_cast<int>(random() % size) : 0;
        // This lookup comes before the change so that the position just visited is the one the
        // change may make stale.
        expectAt(kept);
        int key = static_cast<int>(random() % 300);
        switch (random() % 6) {
            case 0:
            case 1: map.append(key)->value = key; reference[key] = key; break;
            case 2: ASSERT_EQ(map.remove(key), reference.erase(key) != 0); break;
            case 3:
                // removeNode gives the node to the caller, hence the delete, and the key has to be
                // read before that. On an empty map the lookup answers null and nothing is
                // removed.
                if (auto *node = map.at(kept)) {
                    reference.erase(node->key);
                    delete map.removeNode(node);
                }
                break;
            case 4:
                // Of the 4000 steps, 80 qualify for the assignment and 80 for the clear, and only
                // those that also draw case 4 carry it out. The map thus has time to grow between
                // resets.
                if (step % 50 == 0) {
                    Map<int, int> other;
                    other.append(-1);
                    map = other;
                    // The value is 0 because append(-1) left the new node's value at its default.
                    reference = {{-1, 0}};
                } else if (step % 50 == 1) {
                    map.clear();
                    reference.clear();
                }
                break;
            default: break;
        }
        for (int offset : {-1, 0, 1, 2}) expectAt(kept + offset);
        // The result lies between -1 and size, so the invalid positions on both sides are drawn as
        // well as the valid ones.
        expectAt(static_cast<int>(random() % (reference.size() + 2)) - 1);
        if (testing::Test::HasFatalFailure()) return;
    }
    // One walk forward and one backward by position visit every node in order.
    int position = 0;
    // Compares node addresses, so the lookup must return the very node the iterator stands on and
    // not merely one with an equal key.
    for (auto &node : map) ASSERT_EQ(map.at(position++), &node);
    for (int i = map.size() - 1; i >= 0; i--) expectAt(i);
}

// All bytes of key, NULs included.
String toString(const std::string &key) { return String(key.c_str(), static_cast<int>(key.size())); }

// Order of text keys as the map sees them: the bytes up to the first NUL
// (unsigned), then the length. Without NULs this is plain byte order.
struct TextOrder {
    bool operator()(const std::string &a, const std::string &b) const {
        // strcmp compares bytes as unsigned char and stops at a NUL. So "ab" sorts before "ab\0x"
        // by length alone, while "ab\0x" and "ab\0y" are equal keys.
        int order = strcmp(a.c_str(), b.c_str());
        return order != 0 ? order < 0 : a.size() < b.size();
    }
};

TEST(MapTest, RandomStringKeysMatchStdMap) {
    struct Case {
        unsigned seed;
        std::string letters;
    };
    // Short keys over a few letters, high bytes included: prefixes and unsigned
    // order matter. With a NUL among them, keys share bytes up to a NUL and
    // differ only in length or in bytes behind it.
    const Case cases[] = {{7, std::string("ab\xe9z")}, {8, std::string("a\0\xe9", 3)}, {9, std::string("\0b", 2)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        std::mt19937 random(c.seed);
        Map<String, int> map;
        std::map<std::string, int, TextOrder> reference;
        for (int step = 0; step < 3000; step++) {
            std::string key;
            // Lengths run from 0 to 4, so the empty key occurs too. Two letters make only 1 + 2 +
            // 4 + 8 + 16 = 31 different strings, which makes repeated keys frequent.
            for (int n = random() % 5; n > 0; n--) key += c.letters[random() % c.letters.size()];
            String ours = toString(key);
            switch (random() % 3) {
                case 0:
                    ASSERT_EQ(map.remove(ours), reference.erase(key) != 0);
                    break;
                case 1: {
                    auto *node = map.find(ours);
                    auto found = reference.find(key);
                    ASSERT_EQ(node != nullptr, found != reference.end()) << "lookup of a key of length " << key.size();
                    break;
                }
                default:
                    map.append(ours)->value = step;
                    // When an equal key with other bytes behind its NUL is already present,
                    // std::map keeps the first key's bytes and replaces only the value.
                    reference[key] = step;
            }
            expectSame(map, reference, text);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// Keys equal up to a NUL but of different lengths, in every insertion order:
// each stays findable, and they walk shortest first.
TEST(MapTest, KeysDifferingBehindNul) {
    // Listed in the expected walk order, so each key's index serves both as its value and as its
    // place in the walk. "abc" comes last because 'c' is greater than the NUL the others have or
    // end at.
    std::vector<std::string> keys = {std::string("ab"), std::string("ab\0", 3), std::string("ab\0x", 4),
                                     std::string("ab\0yz", 5), std::string("abc")};
    // next_permutation reaches all 120 orders only when it starts from the ascending one.
    std::vector<int> order = {0, 1, 2, 3, 4};
    do {
        Map<String, int> map;
        for (int i : order) map.append(toString(keys[i]))->value = i;
        for (int i = 0; i < 5; i++) {
            auto *node = map.find(toString(keys[i]));
            ASSERT_NE(node, nullptr) << "key " << i << " lost after inserting in order " << testing::PrintToString(order);
            EXPECT_EQ(node->value, i);
        }
        std::vector<int> walk;
        for (auto &node : map) walk.push_back(node.value);
        EXPECT_EQ(walk, (std::vector<int>{0, 1, 2, 3, 4}));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(MapTest, InsertionPatternsStayBalanced) {
    struct Case {
        const char *name;
        int (*key)(int i, int n);
    };
    const Case cases[] = {
        {"ascending", [](int i, int) { return i + 1; }},
        {"descending", [](int i, int n) { return n - i; }},
        {"zigzag", [](int i, int n) { return i % 2 ? n - i / 2 : i / 2 + 1; }},
        {"inside out", [](int i, int n) { return i % 2 ? n / 2 - i / 2 : n / 2 + 1 + i / 2; }},
    };
    // Each pattern yields every key from 1 to n exactly once; the zigzag, for example, starts 1,
    // 1000, 2, 999. That is why the final walk can simply count up from 1.
    const int n = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Map<int, int> map;
        std::map<int, int> reference;
        for (int i = 0; i < n; i++) {
            int key = c.key(i, n);
            map.append(key)->value = -key;
            reference[key] = -key;
        }
        expectSame(map, reference, plain);
        int nodes = 0;
        // An AVL tree of height h has at least N(h) = N(h-1) + N(h-2) + 1 nodes. This gives 986
        // for height 14 and 1596 for height 15, so 1000 nodes can be at most 14 high.
        EXPECT_LE(checkSubtree(map.getRoot(), static_cast<Map<int, int>::Node *>(nullptr), nodes), 14);
        int expected = 1;
        for (auto &node : map) EXPECT_EQ(node.key, expected++);
    }
}

TEST(MapTest, AppendOfPresentKeyLeavesNodeAlone) {
    Map<int, int> map;
    EXPECT_EQ(map.append(5)->value, 0) << "a new int value starts at 0";
    map.append(5)->value = 55;
    map.append(3)->value = 33;
    auto *node = map.find(5);
    // The same node must come back with its value untouched, so a caller may use append as a
    // lookup that creates what is absent.
    EXPECT_EQ(map.append(5), node);
    EXPECT_EQ(node->value, 55);
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.find(4), nullptr);

    Map<int, String> strings;
    EXPECT_EQ(strings.append(1)->value.size(), 0);
}

// Only the relative order is fixed, not the offsets, so padding between the fields may vary.
TEST(MapTest, NodeFieldOrder) {
    using Node = Map<int, long>::Node;
    EXPECT_LT(offsetof(Node, parent), offsetof(Node, greater));
    EXPECT_LT(offsetof(Node, greater), offsetof(Node, smaller));
    EXPECT_LT(offsetof(Node, smaller), offsetof(Node, balance));
    EXPECT_LT(offsetof(Node, balance), offsetof(Node, key));
    EXPECT_LT(offsetof(Node, key), offsetof(Node, value));
}

// Builds a map by inserting keys in order, removes one, and checks the rest.
struct RemoveCase {
    const char *name;
    std::vector<int> keys;
    int removed;
    // 0 stands for an empty map, so a case must not leave a key of 0 at the root.
    int root;  // root key afterwards
};

// The root key tells which rotation took place. Removing 2 from 4, 2, 7, 5 leaves 4 heavy towards
// 7, which itself leans the other way to 5, so a double rotation lifts 5. In the case that rotates
// twice, removing 1 first lifts 3 above 2 and 4; that side gets one level lower, and a second
// rotation at 5 lifts 8 to the root.
TEST(MapTest, Removal) {
    const RemoveCase cases[] = {
        {"root of two, child greater", {1, 2}, 1, 2},
        {"root of two, child smaller", {2, 1}, 2, 1},
        {"only node", {1}, 1, 0},
        {"leaf", {2, 1, 3}, 3, 2},
        {"two children, successor is the right child", {2, 1, 3}, 2, 3},
        {"two children, successor deeper", {4, 2, 6, 1, 3, 5, 7, 8}, 4, 5},
        {"successor with a right child", {4, 2, 7, 1, 3, 5, 8, 6}, 4, 5},
        {"rotation with a balanced child ends the walk", {4, 2, 6, 5, 7}, 2, 6},
        {"rotation with a leaning child", {4, 2, 6, 1, 5, 7, 8}, 1, 6},
        {"double rotation", {4, 2, 7, 5}, 2, 5},
        {"removal that rotates twice", {5, 2, 8, 1, 3, 7, 9, 4, 6, 10, 11, 12}, 1, 8},
        {"absent key", {1, 2, 3}, 9, 2},
    };
    for (const RemoveCase &c : cases) {
        SCOPED_TRACE(c.name);
        Map<int, int> map;
        std::map<int, int> reference;
        for (int key : c.keys) {
            map.append(key)->value = key * 10;
            reference[key] = key * 10;
        }
        bool present = reference.erase(c.removed) != 0;
        EXPECT_EQ(map.remove(c.removed), present);
        expectSame(map, reference, plain);
        if (c.root)
            EXPECT_EQ(map.getRoot()->key, c.root);
        else
            EXPECT_EQ(map.getRoot(), nullptr);
        // In the two-node cases the survivor is the child that moved up. It must carry a balance
        // of 0, not the +1 or -1 of the root it replaced.
        if (map.size() == 1) {
            EXPECT_EQ(map.getRoot()->balance, 0);
        }
    }
}

TEST(MapTest, RemoveNodeHandsTheNodeBack) {
    Map<int, int> map;
    for (int key : {2, 1, 3}) map.append(key);
    // Key 2 sits at the root with two children, so another node has to take its place. The removed
    // node still has its key, but its links are cleared so that it no longer points into the tree.
    auto *node = map.removeNode(map.find(2));
    EXPECT_EQ(node->key, 2);
    EXPECT_EQ(node->parent, nullptr);
    EXPECT_EQ(node->smaller, nullptr);
    EXPECT_EQ(node->greater, nullptr);
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.find(2), nullptr);
    // The map no longer owns the node, so the caller destroys it.
    delete node;
}

TEST(MapTest, StringKeys) {
    Map<String, int> map;
    const char *keys[] = {"abc", "ab", "b", "\xff", "z", "", "abd"};
    for (int i = 0; i < 7; i++) map.append(String(keys[i]))->value = i;
    std::vector<std::string> order;
    for (auto &node : map) order.push_back(text(node.key));
    // "\xff" comes last only because bytes compare unsigned; as a signed char it would be -1 and
    // sort before "ab".
    EXPECT_EQ(order, (std::vector<std::string>{"", "ab", "abc", "abd", "b", "z", "\xff"}));
    EXPECT_EQ(map.find(String("ab"))->value, 1);
    EXPECT_EQ(map.find(String("a")), nullptr);

    // Equal bytes up to a NUL but different lengths are different keys.
    map.append(String("ab\0x", 4))->value = 20;
    EXPECT_EQ(map.find(String("ab"))->value, 1);
    EXPECT_EQ(map.find(String("ab\0x", 4))->value, 20);
    EXPECT_EQ(map.find(String("ab\0y", 4))->value, 20) << "bytes past the NUL do not count";

    // A key given as an rvalue hands its heap buffer to the node.
    String key("a key long enough for a heap buffer");
    // The address is taken before the move, since key may no longer be read as the old text
    // afterwards.
    const char *buffer = key.get();
    auto *node = map.append(std::move(key));
    EXPECT_EQ(node->key.get(), buffer);
}

TEST(MapTest, PointerKeysOrderByAddress) {
    int cells[5];
    Map<int *, int> map;
    // Elements of one array have rising addresses, so a walk in address order must give the
    // indices 0 to 4 whatever the insertion order.
    for (int i : {3, 0, 4, 1, 2}) map.append(&cells[i])->value = i;
    int expected = 0;
    for (auto &node : map) {
        EXPECT_EQ(node.key, &cells[expected]);
        EXPECT_EQ(node.value, expected++);
    }
}

TEST(MapTest, DeepCopyAndAssignment) {
    Map<String, String> original;
    for (int i = 0; i < 50; i++) original.append(String::format("key %02d", i))->value = String::format("value number %d", i);

    Map<String, String> copy(original);
    ASSERT_EQ(copy.size(), 50);
    // The sizes were asserted equal above, so this second iterator cannot run past the original's
    // end while the copy is walked.
    auto a = original.begin();
    for (auto &node : copy) {
        EXPECT_EQ(node.key, a->key);
        EXPECT_EQ(node.value, a->value);
        EXPECT_NE(node.value.get(), a->value.get()) << "values are copied, not shared";
        EXPECT_EQ(node.balance, a->balance) << "the shape is copied";
        ++a;
    }
    int nodes = 0;
    // Equal balances do not show where the links lead; this walk confirms that each parent link
    // names a node of the copy itself.
    checkSubtree(copy.getRoot(), static_cast<Map<String, String>::Node *>(nullptr), nodes);

    copy.find(String("key 07"))->value = String("changed");
    copy.remove(String("key 08"));
    EXPECT_EQ(original.find(String("key 07"))->value, String("value number 7"));
    EXPECT_NE(original.find(String("key 08")), nullptr);

    Map<String, String> assigned;
    assigned.append(String("stale"));
    assigned = original;
    EXPECT_EQ(assigned.size(), 50);
    EXPECT_EQ(assigned.find(String("stale")), nullptr);
    // Self-assignment must keep the contents: clearing the target before copying would lose all 50
    // nodes.
    assigned = *&assigned;
    EXPECT_EQ(assigned.size(), 50);

    Map<String, String> moved(std::move(assigned));
    EXPECT_EQ(moved.size(), 50);
    // A moved-from map is empty but still usable, and the next assignment moves the nodes back
    // into it.
    EXPECT_EQ(assigned.size(), 0);
    EXPECT_EQ(assigned.getRoot(), nullptr);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.size(), 50);

    Map<String, String> empty;
    copy = empty;
    EXPECT_EQ(copy.size(), 0);
    EXPECT_EQ(copy.first(), nullptr);
}

TEST(MapTest, ClearDestroysEveryNode) {
    Map<int, String> map;
    for (int i = 0; i < 100; i++) map.append(i)->value = String::format("a value long enough for the heap %d", i);
    map.clear();
    EXPECT_EQ(map.size(), 0);
    EXPECT_EQ(map.getRoot(), nullptr);
    EXPECT_EQ(map.begin(), map.end());
    // After a clear the map must accept new keys as a fresh one does.
    map.append(1);
    EXPECT_EQ(map.size(), 1);
}

TEST(SetTest, KeysWithoutValues) {
    Set<int> set;
    // 5 and 1 are given twice, so six calls leave four keys.
    for (int key : {5, 1, 9, 5, 3, 1}) set.append(key);
    EXPECT_EQ(set.size(), 4);
    std::vector<int> keys;
    for (auto &node : set) keys.push_back(node.key);
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 5, 9}));
    EXPECT_NE(set.find(9), nullptr);
    EXPECT_TRUE(set.remove(9));
    EXPECT_FALSE(set.remove(9));
    EXPECT_EQ(set.find(9), nullptr);

    Set<int> copy(set);
    copy.append(2);
    EXPECT_EQ(set.size(), 3);
    EXPECT_EQ(copy.size(), 4);
    set = copy;
    EXPECT_NE(set.find(2), nullptr);
    // The assignment above copied the nodes, so clearing one set leaves the other's four keys in
    // place.
    set.clear();
    EXPECT_EQ(set.size(), 0);
    EXPECT_EQ(copy.size(), 4);
}

}  // namespace
