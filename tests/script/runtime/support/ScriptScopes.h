#pragma once
// A loaded program built by hand: a real global scope in a test Interpreter
// bound to the test's thread, with helpers that declare classes, methods,
// variables and arrays the way the compiler does. The Interpreter owns
// everything declared; its clear deletes it.
//
// Includes the runtime doubles: include this header in exactly one source
// of a program.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/UserClass.h"
#include "script/values/UserArray.h"
#include "tests/script/runtime/support/RuntimeTestSupport.h"

namespace Orvanel::RuntimeTest {

class ScriptScopes : public testing::Test {
protected:
    ScriptScopes() : binding(&interpreter) {
        interpreter.globalNameSpace = new NameSpace(nullptr, nullptr);
        global = interpreter.globalNameSpace;
    }

    // A class declared in owner, with its body scope; its record knows the base.
    int declareClass(const char *name, int base = -1, NameSpace *owner = nullptr) {
        owner = owner ? owner : global;
        int id = owner->addClass(name);
        NameSpace::ClassEntry &entry = owner->classes[NameSpace::indexOf(id)];
        entry.space = new NameSpace(owner, name);
        entry.space->classID = id;
        if (base != -1) record(id)->setBaseClassID(base);
        return id;
    }
    UserClass *record(int classID) { return interpreter.get_user_class(classID); }
    NameSpace *body(int classID) {
        return interpreter.nameSpaces[NameSpace::scopeOf(classID)]->classes[NameSpace::indexOf(classID)].space;
    }

    // A function of owner with numArgs parameters that starts at address:
    // its symbol id.
    int declareFunction(NameSpace *owner, const char *name, int numArgs, int address = -1) {
        int id = owner->addFunction(name, numArgs);
        NameSpace::FunctionEntry &entry = owner->functions[NameSpace::indexOf(id)];
        for (int i = 0; i < numArgs; i++) entry.arguments.append(NameSpace::Argument());
        entry.start = address;
        owner->functionAddresses[NameSpace::indexOf(id)] = address;
        return id;
    }

    // A constructed array of owner: a vector of size elements (size >= 0)
    // or a map (-2), entered in the Interpreter's table. Answers the array id.
    int declareArray(NameSpace *owner, const char *name, int elementType, int size) {
        int symbol = owner->addArray(elementType, -1, name);
        int id = owner->arrayIDs[NameSpace::indexOf(symbol)];
        if (size != -3) interpreter.getUserArray(id)->constructor(size);
        return id;
    }

    std::string thrown(const std::function<void()> &operation) { return messageOf(operation); }
    std::string printed(const std::function<void()> &operation) { return stderrOf(operation); }

    TestDouble::TestInterpreter interpreter;
    TestDouble::Binding binding;
    NameSpace *global = nullptr;
};

}  // namespace Orvanel::RuntimeTest
