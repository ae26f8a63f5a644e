#pragma once
// Runs built-ins through the adapters that register them, so every argument
// is converted as from a script and the result lands in the slot of the last
// argument. Why shared: the string and the system built-in tests drive their
// tables of cases through the very same call and checks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/binding/ExternFunction.h"
#include "tests/script/library/support/LibraryFixture.h"

namespace Orvanel::LibraryTest {

using Maker = std::function<ExternFunctionBase *()>;

// An adapter for a built-in that returns its result, or for one that writes
// it into its last argument.
template <class Fn>
Maker ret(Fn function) {
    return [function] { return createExternRetFunction(function); };
}
template <class Fn>
Maker plain(Fn function) {
    return [function] { return createExternFunction(function); };
}

struct Case {
    Maker make;
    std::vector<Variable> args;
    std::string expected;
};

class AdapterTest : public LibraryTest {
protected:
    // The result as describe() shows it, or "error: " and the message.
    std::string call(const Maker &make, const std::vector<Variable> &args) {
        std::unique_ptr<ExternFunctionBase> adapter(make());
        return outcome([&] { return describe(runAdapter(*adapter, args)); });
    }
    void runTable(const std::vector<Case> &cases) {
        for (size_t i = 0; i < cases.size(); i++)
            EXPECT_EQ(call(cases[i].make, cases[i].args), cases[i].expected) << "case " << i;
    }
};

}  // namespace Orvanel::LibraryTest
