// The engine against a plain recursive backtracking model of the same
// language (bytes, '.', groups, '|', '*', '+', '?'), on random patterns and
// subjects: the match length at every position, and searches that agree
// with trying the matcher at every position.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "documents/RegexprPattern.h"
#include "tests/documents/RegexprTestSupport.h"

using OrvanelTest::Regexpr;

namespace {

enum Kind { EMPTY, BYTE, ANY, SEQUENCE, ALTERNATIVE, STAR, PLUS, OPTIONAL };

struct Node {
    Kind kind = EMPTY;
    char byte = 0;
    std::vector<std::unique_ptr<Node>> parts;  // a sequence's items, both alternatives, or a loop's body
};

// The model's answer: the end of the first match in the engine's order
// (alternatives left to right, loops and '?' greedy), -1 for none. A loop
// round that consumed nothing ends the loop.
class Model {
public:
    explicit Model(const std::string &subject) : subject(subject) {}

    int match(const Node &node, int pos) {
        return run(node, pos, [](int end) { return end; });
    }

private:
    using Next = std::function<int(int)>;

    int run(const Node &node, int pos, const Next &next) {
        const int length = static_cast<int>(subject.size());
        switch (node.kind) {
        case EMPTY: return next(pos);
        case BYTE: return pos < length && subject[pos] == node.byte ? next(pos + 1) : -1;
        case ANY: return pos < length && subject[pos] != '\n' ? next(pos + 1) : -1;
        case SEQUENCE: return sequence(node, 0, pos, next);
        case ALTERNATIVE: {
            const int first = run(*node.parts[0], pos, next);
            return first >= 0 ? first : run(*node.parts[1], pos, next);
        }
        case OPTIONAL: {
            const int taken = run(*node.parts[0], pos, next);
            return taken >= 0 ? taken : next(pos);
        }
        case STAR: {
            const int rounds = round(node, pos, next);
            return rounds >= 0 ? rounds : next(pos);
        }
        case PLUS: return round(node, pos, next);
        }
        return -1;
    }

    int sequence(const Node &node, size_t i, int pos, const Next &next) {
        if (i == node.parts.size()) return next(pos);
        return run(*node.parts[i], pos, [&](int p) { return sequence(node, i + 1, p, next); });
    }

    // One round of the loop's body from pos, then more rounds or the rest.
    int round(const Node &loop, int pos, const Next &next) {
        return run(*loop.parts[0], pos, [&](int p) {
            if (p == pos) return next(p);
            const int more = round(loop, p, next);
            return more >= 0 ? more : next(p);
        });
    }

    const std::string &subject;
};

// Compound operands stand in groups so that the text reads back as the tree.
std::string render(const Node &node) {
    switch (node.kind) {
    case EMPTY: return "";
    case BYTE: return std::string(1, node.byte);
    case ANY: return ".";
    case SEQUENCE: {
        std::string text;
        for (const auto &part : node.parts) {
            const bool group = part->kind == ALTERNATIVE || part->kind == EMPTY;
            text += group ? "(" + render(*part) + ")" : render(*part);
        }
        return text;
    }
    case ALTERNATIVE: return render(*node.parts[0]) + "|" + render(*node.parts[1]);
    case STAR:
    case PLUS:
    case OPTIONAL: {
        const Node &body = *node.parts[0];
        const bool atom = body.kind == BYTE || body.kind == ANY;
        const char *suffix = node.kind == STAR ? "*" : node.kind == PLUS ? "+" : "?";
        return (atom ? render(body) : "(" + render(body) + ")") + suffix;
    }
    }
    return "";
}

std::unique_ptr<Node> randomNode(std::mt19937 &random, int depth) {
    auto node = std::make_unique<Node>();
    const int choice = static_cast<int>(random() % (depth >= 3 ? 4 : 10));
    if (choice <= 1) {
        node->kind = BYTE;
        node->byte = "ab\n"[random() % 3];
    } else if (choice == 2) {
        node->kind = ANY;
    } else if (choice == 3) {
        node->kind = EMPTY;
    } else if (choice <= 5) {
        node->kind = SEQUENCE;
        const int count = 2 + static_cast<int>(random() % 2);
        for (int i = 0; i < count; i++) node->parts.push_back(randomNode(random, depth + 1));
    } else if (choice == 6) {
        node->kind = ALTERNATIVE;
        node->parts.push_back(randomNode(random, depth + 1));
        node->parts.push_back(randomNode(random, depth + 1));
    } else {
        node->kind = choice == 7 ? STAR : choice == 8 ? PLUS : OPTIONAL;
        node->parts.push_back(randomNode(random, depth + 1));
    }
    return node;
}

TEST(RegexprModel, MatchAndSearchAgreeWithBacktracking) {
    std::mt19937 random(2718);
    int compared = 0;
    for (int round = 0; round < 6000; round++) {
        const std::unique_ptr<Node> tree = randomNode(random, 0);
        const std::string pattern = render(*tree);
        Regexpr compiled(pattern);
        if (!compiled.ok()) continue;
        for (int trial = 0; trial < 4; trial++) {
            std::string subject;
            const int length = static_cast<int>(random() % 7);
            for (int i = 0; i < length; i++) subject += "ab\n"[random() % 3];
            Model model(subject);
            std::vector<int> expected(length + 1);
            for (int pos = 0; pos <= length; pos++) {
                const int end = model.match(*tree, pos);
                expected[pos] = end < 0 ? -1 : end - pos;
                ASSERT_EQ(compiled.match(subject, pos), expected[pos])
                    << "pattern '" << pattern << "' subject '" << subject << "' at " << pos;
            }
            for (int start = 0; start <= length; start++) {
                int first = start;
                while (first <= length && expected[first] < 0) first++;
                EXPECT_EQ(compiled.search(subject, start), first > length ? -1 : first)
                    << "pattern '" << pattern << "' subject '" << subject << "' from " << start;
            }
            compared++;
        }
    }
    EXPECT_GT(compared, 16000);
}

// The cases that the random ones stand for: a branch that can begin with a
// newline beside one that takes any other byte, and loops whose body can
// match the empty text.
TEST(RegexprModel, NewlineBranchesAndEmptyRounds) {
    const struct {
        const char *pattern;
        const char *subject;
        int position;
        int length;
    } cases[] = {
        {".|\n", "\n", 0, 1},
        {"(.|\n)x", "\nx", 0, 2},
        {".?\n", "\n", 0, 1},
        {".*\n", "\n", 0, 1},
        {"\n*(.|\n)", "\n", 0, 1},
        {"(|a)+", "a", 0, 0},
        {"(|a)+", "aa", 0, 0},
        {"(a|)+", "aa", 0, 2},
        {"(|a)+b", "ab", 0, 2},
        {"(a*)*b", "aab", 0, 3},
        {"((|a)b)*", "abb", 0, 3},
    };
    for (const auto &c : cases) {
        Regexpr compiled(c.pattern);
        ASSERT_TRUE(compiled.ok()) << c.pattern;
        EXPECT_EQ(compiled.search(c.subject), c.position) << c.pattern;
        EXPECT_EQ(compiled.match(c.subject, c.position), c.length) << c.pattern;
    }
}

}  // namespace
