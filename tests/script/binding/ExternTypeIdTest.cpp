// Type identities: one number per exact type, given in the order of first
// requests, and one stable name pointer per type.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "script/binding/ExternTypeId.h"

using namespace Orvanel;

namespace {

struct Shape {};
namespace inner {
class Circle {};
}  // namespace inner

// Types that no other code of this program asks for.
template <int N>
struct Fresh {};

TEST(ExternTypeIdentity, FiveFormsOfAClassAreFiveIdentities) {
    const std::vector<ExternTypeId> forms = {ExternTypeId::get<Shape>(), ExternTypeId::get<Shape *>(),
                                             ExternTypeId::get<Shape &>(), ExternTypeId::get<const Shape *>(),
                                             ExternTypeId::get<const Shape &>()};
    std::set<int> ids;
    for (const ExternTypeId &form : forms) ids.insert(form.id);
    EXPECT_EQ(ids.size(), 5u);

    // The reference forms carry the name of the class itself; the pointer
    // forms have names of their own.
    EXPECT_STREQ(forms[2].name(), forms[0].name());
    EXPECT_STREQ(forms[4].name(), forms[0].name());
    EXPECT_STRNE(forms[1].name(), forms[0].name());
    EXPECT_STRNE(forms[3].name(), forms[1].name());
    // Equal names, different ids: not equal.
    EXPECT_NE(forms[2], forms[4]);
}

TEST(ExternTypeIdentity, RepeatedRequestsGiveTheSameIdAndNamePointer) {
    const ExternTypeId first = ExternTypeId::get<inner::Circle *>();
    const ExternTypeId second = ExternTypeId::get<inner::Circle *>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.id, ExternTypeId::get_id<inner::Circle *>());
    EXPECT_EQ(first.name(), second.name());
    EXPECT_EQ(ExternTypeId::get_name<inner::Circle *>(), ExternTypeId::get_name<inner::Circle *>());
}

// Names are readable: the demangled C++ name with its namespaces.
TEST(ExternTypeIdentity, NamesAreTheDemangledTypeNames) {
    const struct {
        const char *name;
        const char *expected;
    } rows[] = {
        {ExternTypeId::get_name<int>(), "int"},
        {ExternTypeId::get_name<void>(), "void"},
        {ExternTypeId::get_name<const char *>(), "char const*"},
        {ExternTypeId::get_name<unsigned long long>(), "unsigned long long"},
        {ExternTypeId::get_name<inner::Circle *>(), "(anonymous namespace)::inner::Circle*"},
        {ExternTypeId::get_name<const inner::Circle &>(), "(anonymous namespace)::inner::Circle"},
        {ExternTypeId::get_name<const inner::Circle *>(), "(anonymous namespace)::inner::Circle const*"},
        // The identity's name is made when asked for, the same text.
        {ExternTypeId::get<inner::Circle *>().name(), "(anonymous namespace)::inner::Circle*"},
        {ExternTypeId::get<const inner::Circle &>().name(), "(anonymous namespace)::inner::Circle"},
        // A name given with the number is answered as it is.
        {ExternTypeId{-1, "Given*"}.name(), "Given*"},
    };
    for (const auto &row : rows) EXPECT_STREQ(row.name, row.expected);
}

TEST(ExternTypeIdentity, NewTypesTakeConsecutiveNumbers) {
    const int first = ExternTypeId::get_id<Fresh<1>>();
    EXPECT_EQ(ExternTypeId::get_id<Fresh<2>>(), first + 1);
    EXPECT_EQ(ExternTypeId::get_id<Fresh<3>>(), first + 2);
    // An old type does not advance the counter.
    EXPECT_EQ(ExternTypeId::get_id<Fresh<1>>(), first);
    EXPECT_EQ(ExternTypeId::get_id<Fresh<4>>(), first + 3);
}

template <int... N>
std::vector<void (*)(std::vector<int> &)> requesters(std::integer_sequence<int, N...>) {
    return {[](std::vector<int> &ids) { ids.push_back(ExternTypeId::get_id<Fresh<1000 + N>>()); }...};
}

// Threads that ask for new types at the same moment still get distinct,
// gap-free numbers, and every thread sees the same number for one type.
TEST(ExternTypeIdentity, ConcurrentFirstRequestsGetDistinctConsecutiveNumbers) {
    constexpr int TYPES = 64;
    constexpr int THREADS = 8;
    const auto askers = requesters(std::make_integer_sequence<int, TYPES>());
    const int before = ExternTypeId::get_id<Fresh<999>>();

    std::atomic<bool> go{false};
    std::vector<std::vector<int>> seen(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            // Each thread walks the types from another starting point.
            for (int i = 0; i < TYPES; i++) askers[(i * 7 + t * 13) % TYPES](seen[t]);
        });
    }
    go = true;
    for (std::thread &thread : threads) thread.join();

    std::vector<int> ids;
    for (int i = 0; i < TYPES; i++) askers[i](ids);
    std::vector<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < TYPES; i++) EXPECT_EQ(sorted[i], before + 1 + i);
    for (int t = 0; t < THREADS; t++) {
        std::vector<int> mine = seen[t];
        std::sort(mine.begin(), mine.end());
        EXPECT_EQ(mine, sorted) << "thread " << t;
    }
    EXPECT_EQ(ExternTypeId::get_id<Fresh<2000>>(), before + 1 + TYPES);
}

}  // namespace
