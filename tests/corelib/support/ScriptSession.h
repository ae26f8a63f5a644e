#pragma once
// One Interpreter with the core library and one loaded script whose
// functions a test calls one at a time, looking at the class records and
// the native objects between the calls.
#include <string>

#include "core/BaseObject.h"
#include "script/binding/ExternClass.h"
#include "script/binding/ExternWatch.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace ScriptSessionTest {

using namespace Orvanel;

class ScriptSession {
public:
    explicit ScriptSession(const std::string &text) {
        const std::string path = files.write("session.ovs", text);
        loaded = ScriptTest::stderrOf([&] { EXPECT_TRUE(interpreter.load(path.c_str())); });
        EXPECT_EQ(loaded, "");
        // Values the test drops release their objects through this thread's
        // Interpreter.
        interpreter.enterContext();
    }
    ~ScriptSession() { interpreter.leaveContext(); }
    ScriptSession(const ScriptSession &) = delete;
    ScriptSession &operator=(const ScriptSession &) = delete;

    // The function's result as describeScalar gives it; what it printed on
    // the error output when it failed.
    std::string call(const char *function) {
        std::string result;
        const std::string errors = ScriptTest::stderrOf([&] {
            Variable value;
            interpreter.runFunctionByName(value, function);
            result = ScriptTest::describeScalar(value);
        });
        return errors.empty() ? result : errors;
    }
    // The native object a function returns (its handle dropped again).
    void *object(const char *function) {
        Variable value;
        interpreter.runFunctionByName(value, function);
        return value.getExternClassObject(&interpreter);
    }

    ExternClassBase *record(const char *name) { return interpreter.getExternClass(interpreter.findExternClass(name)); }

    Interpreter interpreter;
    ScriptFilesTest::ScriptFiles files;
    std::string loaded;
};

// Keeps an object's weak holder alive, to see when the object dies.
class Watch {
public:
    explicit Watch(OrvanelBaseObject *object) : holder(object->getWeakHolder()) { ExternWatch::retain(holder); }
    ~Watch() { ExternWatch::release(holder); }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;
    bool alive() const { return !ExternWatch::isGone(holder); }
    bool scriptOwned() const { return holder->owned != 0; }

private:
    OrvanelWeakHolder *holder;
};

}  // namespace ScriptSessionTest
