#pragma once
// Shared fixture of the scope tests: a real Interpreter bound to the test's
// thread, with a global scope and helpers to read thrown and printed
// messages.
//
// Includes the values' runtime doubles (the user-class and machine members
// that values and arrays reach): include this header in exactly one source
// of a program.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/values/UserArray.h"
#include "tests/script/support/ScriptTestSupport.h"
#include "tests/script/values/support/ArrayDouble.h"

namespace NameSpaceTest {

using namespace Orvanel;

// The text a call throws, "" when it returns.
using ScriptTest::thrown;

// Everything the call prints on stderr.
inline std::string printed(const std::function<void()> &call) { return ScriptTest::stderrOf(call); }

class ScopeFixture : public ::testing::Test {
protected:
    ScopeFixture() {
        // The double's scope slot would shift every id by one.
        interpreter.clearScopes();
        global = new NameSpace(nullptr, nullptr);
    }
    // The scope tree first; the arrays and class records it declared belong
    // to the Interpreter's tables, emptied here so nothing frees them twice.
    ~ScopeFixture() override {
        delete global;
        for (UserArray *array : interpreter.userArrays) delete array;
        interpreter.userArrays.clear();
        for (UserClass *record : interpreter.userClasses) delete record;
        interpreter.userClasses.clear();
    }

    // A named child scope.
    NameSpace *scope(NameSpace *parent, const char *name = nullptr) { return new NameSpace(parent, name); }

    // A class declared in owner with its body scope, optionally derived from base.
    NameSpace *declareClass(NameSpace *owner, const char *name, int base = -1) {
        int id = owner->addClass(name);
        NameSpace::ClassEntry &entry = owner->classes[NameSpace::indexOf(id)];
        entry.space = new NameSpace(owner, name);
        entry.space->classID = id;
        interpreter.userClasses[entry.userClass]->baseClassID = base;
        return entry.space;
    }

    // A function declared in owner with its arguments (each a default text,
    // "" for a required one) and its body scope.
    NameSpace *declareFunction(NameSpace *owner, const char *name, std::initializer_list<const char *> defaults = {}) {
        int id = owner->addFunction(name, static_cast<int>(defaults.size()));
        NameSpace::FunctionEntry &entry = owner->functions[NameSpace::indexOf(id)];
        for (const char *text : defaults) {
            NameSpace::Argument argument;
            argument.defaultText = text;
            entry.arguments.append(std::move(argument));
        }
        entry.space = new NameSpace(owner, nullptr);
        entry.space->functionID = id;
        return entry.space;
    }

    TestDouble::ArrayInterpreter interpreter;
    TestDouble::Binding binding{&interpreter};
    NameSpace *global = nullptr;
};

}  // namespace NameSpaceTest
