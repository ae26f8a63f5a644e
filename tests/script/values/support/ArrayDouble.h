#pragma once
// Test-only stand-ins for the runtime services that script arrays use and
// that are not built yet: the machine, function addresses, method lookup in
// user classes, and the destructor and current-object calls of user classes;
// plus a recording native function. The array table, the extern tables and
// the thread binding are the real Interpreter's. Each service records its
// calls in one log; "script code" at a code address is a test lambda that
// works on the VM stack (and may change arrays, as callees can).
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
    // The tests' user classes may be gone by now: values that still name
    // their objects drop their references without reaching them.
    ~ArrayInterpreter() {
        userClassRecords.clear();
        for (UserArray *array : owned) delete array;
    }

    // A new array of this Interpreter (bind the thread first): its id.
    int addArray(int elementType = 0, int classID = -1) {
        UserArray *array = new UserArray();
        array->elementType = static_cast<uint8_t>(elementType);
        array->classID = classID;
        owned.push_back(array);
        return addUserArray(array);
    }
    UserArray &array(int id) { return *getUserArray(id); }
    // Deletes an array, leaving its id free.
    void removeArray(int id) {
        UserArray *array = userArrays[id];
        userArrays[id] = nullptr;
        freeArrayIds.append(id);
        std::erase(owned, array);
        delete array;
    }

    // A native function with numArgs arguments that returns result: its
    // function id (the complement of its index).
    RecordingFunction &addFunction(int numArgs, int result, int &id) {
        auto *function = new RecordingFunction(numArgs, result, &log);
        addExternFunction(("arrayTestFunction" + std::to_string(externFunctions.size())).c_str(), function);
        id = ~(externFunctions.size() - 1);
        return *function;
    }
    // Script code: the function of symbol id `symbol` starts at `address`
    // and does what `body` does to the stack.
    void defineFunction(int symbol, int address, std::function<void(VariableStack &)> body) {
        addresses[symbol] = address;
        code[address] = std::move(body);
    }

    std::vector<UserArray *> owned;
    std::map<int, int> addresses;
    std::map<int, std::function<void(VariableStack &)>> code;
    std::map<std::tuple<int, std::string, int>, int> classFunctions;
    // Runs when a user-class object's destructor is called.
    std::function<void(int classID, int index)> onDestructor;
    std::vector<std::string> log;
};

inline ArrayInterpreter *arrays(Interpreter *interpreter) { return static_cast<ArrayInterpreter *>(interpreter); }

}  // namespace TestDouble

int Interpreter::getFunctionAddress(int symbolID) {
    auto &addresses = TestDouble::arrays(this)->addresses;
    auto found = addresses.find(symbolID);
    return found == addresses.end() ? -1 : found->second;
}

int Interpreter::getUserClassFunctionID(int classID, const char *name, int numArgs) {
    auto &functions = TestDouble::arrays(this)->classFunctions;
    auto found = functions.find({classID, name, numArgs});
    if (found == functions.end())
        throwError("NameSpace::getFunctionID(): can't find \"%s\" function with %d arguments\n", name, numArgs);
    return found->second;
}

void Machine::run(int address, ExecutionContext *context) {
    TestDouble::ArrayInterpreter *self = TestDouble::arrays(interpreter);
    self->log.push_back("run " + std::to_string(address));
    auto found = self->code.find(address);
    if (found != self->code.end()) found->second(*context->stack);
}

void UserClass::runDestructor(int index, int generation, ExecutionContext *) {
    auto *self = static_cast<TestDouble::TestUserClass *>(this);
    UserClass::Object *object = self->find(index, generation);
    TestDouble::ArrayInterpreter *world = TestDouble::arrays(Interpreter::current());
    world->log.push_back("destructor " + std::to_string(classID) + ":" + std::to_string(index));
    if (!object) return;
    object->live = false;
    if (world->onDestructor) world->onDestructor(classID, index);
}

void UserClass::set_object(int index, int generation, ExecutionContext *) {
    TestDouble::arrays(Interpreter::current())
        ->log.push_back("set_object " + std::to_string(classID) + ":" + std::to_string(index) + ":" +
                        std::to_string(generation));
}

void UserClass::get_object(int index, int generation, ExecutionContext *) {
    TestDouble::arrays(Interpreter::current())
        ->log.push_back("get_object " + std::to_string(classID) + ":" + std::to_string(index) + ":" +
                        std::to_string(generation));
}

}  // namespace Orvanel
