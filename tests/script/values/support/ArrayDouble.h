#pragma once
// Test helpers for script arrays: an Interpreter that makes arrays, native
// functions and script functions for tests, and a recording native function.
// Script functions are real declarations whose code is run by the machine
// double of RuntimeDouble.h: at a code address, a test lambda works on the
// VM stack (and may change arrays, as callees can).
//
// Include in exactly one source of a test program, instead of
// RuntimeDouble.h (which it includes).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "script/binding/ExternAdapters.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Stack.h"
#include "script/values/UserArray.h"
#include "RuntimeDouble.h"

namespace Orvanel {

namespace TestDouble {

// A native function: pops its arguments (recorded as type-info texts, first
// argument first) and pushes `results` copies of `result`.
class RecordingFunction : public ExternFunctionBase {
public:
    RecordingFunction(int numArgs, int resultValue, std::vector<std::string> *log)
        : numArgs(numArgs), log(log) {
        result.setInt(resultValue);
    }
    ExternFunctionBase *clone() const override { return new RecordingFunction(numArgs, result.scalar.i, log); }
    ExternTypeId get_result_type() const override { return ExternTypeId{0, "int"}; }
    int get_num_args() const override { return numArgs; }
    const String &get_defaults() const override {
        static const String empty;
        return empty;
    }
    void run(Interpreter *, VariableStack &stack) override {
        std::string entry = "extern";
        for (int i = 0; i < numArgs; i++) entry += std::string(" ") + stack.pop().getTypeInfo().get();
        log->push_back(entry);
        for (int i = 0; i < results; i++) stack.push(result);
    }

    int numArgs;
    int results = 1;
    Variable result;
    std::vector<std::string> *log;
};

// The real Interpreter's tables with arrays, extern functions and script
// code that tests define, and the services of "call" and "delete".
class ArrayInterpreter : public TestInterpreter {
public:
    // A new array of this Interpreter (bind the thread first): its id. The
    // Interpreter's table owns it.
    int addArray(int elementType = 0, int classID = -1) {
        UserArray *array = new UserArray();
        array->elementType = static_cast<uint8_t>(elementType);
        array->classID = classID;
        return addUserArray(array);
    }
    UserArray &array(int id) { return *getUserArray(id); }
    // Deletes an array, leaving its id free.
    void removeArray(int id) { removeUserArray(id); }

    // A native function with numArgs arguments that returns result: its
    // function id (the complement of its index).
    RecordingFunction &addFunction(int numArgs, int result, int &id) {
        auto *function = new RecordingFunction(numArgs, result, &log);
        addExternFunction(("arrayTestFunction" + std::to_string(externFunctions.size())).c_str(), function);
        id = ~(externFunctions.size() - 1);
        return *function;
    }
    // Script code: a function named name with numArgs parameters, declared
    // in owner (the root scope when null), that starts at address and does
    // what body does to the stack. Answers its symbol id.
    int defineFunction(const std::string &name, int address, int numArgs, std::function<void(VariableStack &)> body,
                       NameSpace *owner = nullptr) {
        Binding bound(this);
        NameSpace *scope = owner ? owner : rootScope();
        const int id = scope->addFunction(name.c_str(), numArgs);
        NameSpace::FunctionEntry &entry = scope->functions[NameSpace::indexOf(id)];
        for (int i = 0; i < numArgs; i++) entry.arguments.append(NameSpace::Argument());
        entry.start = address;
        scope->functionAddresses[NameSpace::indexOf(id)] = address;
        code[address] = std::move(body);
        return id;
    }
};

inline ArrayInterpreter *arrays(Interpreter *interpreter) { return static_cast<ArrayInterpreter *>(interpreter); }

}  // namespace TestDouble

}  // namespace Orvanel
