// Every free-function adapter type that the libraries register, made from
// the native function type alone. Building this file proves that each
// parameter and result type of those functions has its conversion.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <typeindex>
#include <vector>

#include "core/String.h"
#include "core/math/Math.h"
#include "script/binding/ExternFunction.h"
#include "script/values/Variable.h"

using namespace Orvanel;

namespace {

using Math::mat4;
using Math::vec3;
using Math::vec4;
using V = const Variable &;

// Carries a list of function types in its template arguments and holds no data. Passing an empty
// value of it lets the makers below deduce the pack Fn and expand over it.
template <class... Fn>
struct Functions {};

// Native functions that return their result.
using ValueFunctions = Functions<void (*)(const char *, V), long long (*)(), StringStack<256> (*)(const char *),
                                 StringStack<256> (*)(const char *, long long), void (*)(int), const char *(*)(),
                                 int (*)(const char *), int (*)(), const char *(*)(int)>;

// Native functions that set the result slot themselves.
template <class... Args>
using Ret = void (*)(Variable &, Args...);
using ResultSlotFunctions =
    Functions<Ret<V>, Ret<float, float>, Ret<float, float, float>, Ret<V, float>, Ret<float, float, float, float>,
              Ret<double, double>, Ret<double, double, double>, Ret<V, double>, Ret<double, double, double, double>,
              Ret<int, int>, Ret<int, int, int>, Ret<int, int, int, int>, Ret<V, V>, Ret<V, V, V, V>, Ret<V, V, V>,
              Ret<V, int>, Ret<const char *>, Ret<const char *, int>, Ret<int>, Ret<>, Ret<const char *, const char *>,
              Ret<const char *, long long>, Ret<const char *, const char *, int>, Ret<const String &>,
              Ret<const String &, char, int>, Ret<const String &, const char *, int>, Ret<unsigned long long>,
              Ret<const char *, const char *, const char *, int>, Ret<const String &, int, int>,
              Ret<const char *, int, int>, Ret<const vec4 &, V, float>, Ret<const mat4 &>, Ret<const vec3 &, float>,
              Ret<float>, Ret<V, V, float>, Ret<const vec3 &>, Ret<float, float, float, float, float, float>,
              Ret<V, V, const vec3 &, int>, Ret<const vec3 &, const vec3 &>, Ret<const mat4 &, const vec4 &>,
              Ret<const vec4 &, const vec3 &>, Ret<const vec3 &, const vec3 &, const vec3 &>,
              Ret<const char *, const char *, const char *>>;

template <class... Fn>
std::vector<std::unique_ptr<ExternFunctionBase>> makeValueAdapters(Functions<Fn...>) {
    // The fold over the comma operator appends from left to right, so the adapter at index i
    // belongs to the i-th type of the list, and the count tables in the test depend on that order.
    // Both constructor arguments are null because the adapters are asked for their types and
    // counts and are not run.
    std::vector<std::unique_ptr<ExternFunctionBase>> made;
    (made.emplace_back(new ExternFunctionFor<Fn>(nullptr, nullptr)), ...);
    return made;
}
template <class... Fn>
std::vector<std::unique_ptr<ExternFunctionBase>> makeResultSlotAdapters(Functions<Fn...>) {
    std::vector<std::unique_ptr<ExternFunctionBase>> made;
    (made.emplace_back(new ExternRetFunctionFor<Fn>(nullptr, nullptr)), ...);
    return made;
}

std::set<std::type_index> typesOf(const std::vector<std::unique_ptr<ExternFunctionBase>> &adapters) {
    std::set<std::type_index> types;
    // typeid on the dereferenced pointer gives the adapter's own class, not ExternFunctionBase.
    // Equal classes collapse in the set, so a size below the length of the list means that two
    // signatures share one adapter type.
    for (const auto &adapter : adapters) types.insert(typeid(*adapter));
    return types;
}

// The spelled-out form and the form derived from the function type are one type.
static_assert(std::is_same_v<ExternFunctionFor<const char *(*)(int)>,
                             ExternFunction<TypeList<const char *, TypeList<int, TypeListEnd>>, const char *(*)(int)>>);
// The leading Variable & is the result slot and stays out of the argument list: Ret<V, float> has
// three parameters, its TypeList two.
static_assert(std::is_same_v<ExternRetFunctionFor<Ret<V, float>>,
                             ExternRetFunction<TypeList<V, TypeList<float, TypeListEnd>>, Ret<V, float>>>);

TEST(ExternAdapterTypes, EveryRegisteredSignatureHasItsAdapter) {
    const auto values = makeValueAdapters(ValueFunctions{});
    const auto slots = makeResultSlotAdapters(ResultSlotFunctions{});
    // The stack adapter is made from a count and a text with no function type, so it is in neither
    // list and joins the set separately.
    ExternStackFunction<> stack(nullptr, 1, ",...");

    // The union reaches 53 = 9 + 43 + 1 only when the three groups share no adapter type.
    std::set<std::type_index> all = typesOf(values);
    const std::set<std::type_index> slotTypes = typesOf(slots);
    all.insert(slotTypes.begin(), slotTypes.end());
    all.insert(typeid(stack));
    EXPECT_EQ(typesOf(values).size(), 9u);
    EXPECT_EQ(slotTypes.size(), 43u);
    EXPECT_EQ(all.size(), 53u);

    // Counts come from the function types.
    const int valueCounts[] = {2, 0, 1, 2, 1, 0, 1, 0, 1};
    for (size_t i = 0; i < values.size(); i++) EXPECT_EQ(values[i]->get_num_args(), valueCounts[i]) << i;
    // One entry per type of ResultSlotFunctions, in order and without the result slot: Ret<> at
    // index 19 has 0, the six floats at index 36 have 6.
    const int slotCounts[] = {1, 2, 3, 2, 4, 2, 3, 2, 4, 2, 3, 4, 2, 4, 3, 2, 1, 2, 1, 0, 2, 2,
                              3, 1, 3, 3, 1, 4, 3, 3, 3, 1, 2, 1, 3, 1, 6, 4, 2, 2, 2, 3, 3};
    // Stops the test on a length mismatch, because the loop would otherwise read slotCounts past
    // its end.
    ASSERT_EQ(slots.size(), std::size(slotCounts));
    for (size_t i = 0; i < slots.size(); i++) {
        EXPECT_EQ(slots[i]->get_num_args(), slotCounts[i]) << i;
        // The native type returns void and delivers its result through the slot, so the adapter
        // reports void.
        EXPECT_EQ(slots[i]->get_result_type(), ExternTypeId::get<void>());
    }
}

}  // namespace
