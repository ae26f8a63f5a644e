#pragma once
// Runs one row of a class on the object a handle names, from native code, as
// a script call would: the arguments pushed last first, the row found by
// name and argument count, its result popped.
#include <string>
#include <vector>

#include "script/binding/ExternClass.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace CoreScriptsTest {

// The message the call throws, "(no error)" when it returns; the result goes
// into *result when one is asked for.
inline std::string callRow(Orvanel::Interpreter &interpreter, const Orvanel::Variable &handle, const char *name,
                           const std::vector<Orvanel::Variable> &args = {}, Orvanel::Variable *result = nullptr) {
    using namespace Orvanel;
    ExternClassBase *record = interpreter.getExternClass(handle.payload.handle.classID);
    VariableStack &stack = *interpreter.getOwnContext().stack;
    return ScriptTest::messageOf([&] {
        const int function = record->get_function(name, static_cast<int>(args.size()));
        for (auto arg = args.rbegin(); arg != args.rend(); ++arg) stack.push(*arg);
        record->run_function(handle.payload.handle.object, handle.payload.handle.instance, function, &interpreter,
                             stack);
        Variable &value = stack.pop();
        if (result) result->set(value);
    });
}

}  // namespace CoreScriptsTest
