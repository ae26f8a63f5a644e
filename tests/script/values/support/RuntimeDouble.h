#pragma once
// Test-only stand-ins around the real runtime: native class records that
// count references, script classes whose operator functions are test
// lambdas, and (unless a program runs the real machine) a machine whose
// "code" at an address is a test lambda. User classes are real records
// declared in real scopes; the thread binding, the object runtime and the
// user-class operator calls are the real ones.
//
// This header DEFINES Machine::run unless ORVANEL_TEST_REAL_MACHINE is
// defined first: include it in exactly one source of a test program.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/Log.h"
#include "script/binding/ExternAdapters.h"
#include "script/binding/ExternClass.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Stack.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/Variable.h"
#include "tests/script/support/ExternClassDoubleBase.h"

namespace Orvanel {

namespace TestDouble {

// A native class record: an object table with reference counts and instance
// numbers, and the objects that scripts own.
class TestExternClass : public ScriptTest::ExternClassDoubleBase {
public:
    struct Entry {
        void *object = nullptr;
        int instance = 0;
        int references = 0;
        bool live = false;
    };

    // types[0] is the pointer identity, then the reference, const pointer and
    // const reference forms; missing forms get numbers of their own far above
    // the pointer's.
    TestExternClass(std::string className, std::vector<ExternTypeId> types, TestExternClass *base = nullptr)
        : name(std::move(className)), identities(std::move(types)), baseClass(base) {
        for (int form = static_cast<int>(identities.size()); form < 4; form++)
            identities.push_back(ExternTypeId{identities[0].id + form * 100000, identities[0].name()});
    }

    ExternTypeId get_pointer_type() const override { return identities[0]; }
    ExternTypeId get_reference_type() const override { return identities[1]; }
    ExternTypeId get_const_pointer_type() const override { return identities[2]; }
    ExternTypeId get_const_reference_type() const override { return identities[3]; }
    bool is_class(const ExternTypeId &type) const override {
        for (const ExternTypeId &own : identities)
            if (own == type) return true;
        return baseClass && baseClass->is_class(type);
    }

    int add_object(void *object) override {
        int id;
        if (!freeIds.empty()) {
            id = freeIds.back();
            freeIds.pop_back();
        } else {
            id = static_cast<int>(entries.size());
            entries.emplace_back();
        }
        entries[id] = Entry{object, nextInstance++, 0, true};
        return id;
    }
    // The objects are the test's own: nothing is deleted.
    void clear() override {
        clears++;
        entries.clear();
        freeIds.clear();
        constructed.clear();
        managed.clear();
    }

    int find_object(void *object) override {
        for (size_t i = 0; i < entries.size(); i++)
            if (entries[i].live && entries[i].object == object) return static_cast<int>(i);
        return -1;
    }
    int get_object_id(void *object) override { return find_object(object); }
    void remove_object(int id) override {
        entries[id].live = false;
        freeIds.push_back(id);
    }
    void *get_object(int id, int instance) override {
        if (id == -1) return nullptr;
        if (id < 0 || id >= static_cast<int>(entries.size()))
            throwError("ExternClass::get_object(): bad object %d in \"%s\" class\n", id, name.c_str());
        const Entry &entry = entries[id];
        return entry.live && entry.instance == instance ? entry.object : nullptr;
    }
    int get_instance(int id) override { return entries[id].instance; }

    int add_constructed_object(void *object) override {
        constructed.push_back(object);
        managed.push_back(false);
        return static_cast<int>(constructed.size()) - 1;
    }
    int find_constructed_object(void *object) override {
        for (size_t i = 0; i < constructed.size(); i++)
            if (constructed[i] && constructed[i] == object) return static_cast<int>(i);
        return -1;
    }
    void remove_constructed_object(int index) override {
        constructed[index] = nullptr;
        managed[index] = false;
    }
    void manage_constructed_object(int index) override { managed[index] = true; }

    void retain_object(int id, int instance, Interpreter *) override {
        retains++;
        if (isLive(id, instance)) entries[id].references++;
    }
    // The last reference to a managed object destroys it.
    void release_object(int id, int instance, Interpreter *) override {
        releases++;
        if (!isLive(id, instance)) return;
        if (--entries[id].references > 0) return;
        int index = find_constructed_object(entries[id].object);
        if (index != -1 && managed[index]) {
            destroyed.push_back(entries[id].object);
            remove_constructed_object(index);
            remove_object(id);
        }
    }

    // Methods by index as (name, argument count). Each run is recorded with
    // the arguments it popped (first argument first) and the identity it was
    // given (-1 for the form without one); it then pushes `results` copies of
    // `result`, so a test can leave none or two.
    struct MethodCall {
        int id, instance, function, typeId;
        std::vector<std::string> arguments;
    };
    int get_function(const char *functionName, int numArgs) override {
        for (size_t i = 0; i < methods.size(); i++)
            if (methods[i].first == functionName && methods[i].second == numArgs) return static_cast<int>(i);
        throwError("ExternClass::get_function(): can't find \"%s\" function with %d arguments in \"%s\" class\n",
                   functionName, numArgs, name.c_str());
    }
    void run_function(int id, int instance, int function, Interpreter *, VariableStack &stack) override {
        runMethod(id, instance, function, -1, stack);
    }
    void run_function(int id, int instance, int function, const ExternTypeId &type, Interpreter *,
                      VariableStack &stack) override {
        runMethod(id, instance, function, type.id, stack);
    }
    // A method run on a native pointer is recorded with id -1; `onPointer`
    // may look at the object while the call runs.
    void run_function(void *object, int function, Interpreter *, VariableStack &stack) override {
        if (onPointer) onPointer(object);
        runMethod(-1, 0, function, -1, stack);
    }
    // Constructor c pops constructorArgs[c] arguments (recorded like method
    // arguments) and makes a new object that the record owns.
    int construct(int constructor, Interpreter *, VariableStack &stack) override {
        MethodCall call{-1, 0, constructor, -1, {}};
        for (int i = 0; i < constructorArgs.at(constructor); i++)
            call.arguments.push_back(stack.pop().getTypeInfo().get());
        constructorCalls.push_back(call);
        ownedObjects.push_back(std::make_unique<int>(constructor));
        add_constructed_object(ownedObjects.back().get());
        return add_object(ownedObjects.back().get());
    }
    std::function<void(void *)> onPointer;
    std::vector<int> constructorArgs;
    std::vector<MethodCall> constructorCalls;
    std::vector<std::unique_ptr<int>> ownedObjects;

    void destructor(int id, int instance, Interpreter *) override {
        destructorCalls.push_back(id);
        void *object = isLive(id, instance) ? entries[id].object : nullptr;
        int index = object ? find_constructed_object(object) : -1;
        if (index == -1)
            throwError("ExternClass::destructor(): object is not constructed in \"%s\" class\n", name.c_str());
        destroyed.push_back(object);
        remove_constructed_object(index);
        remove_object(id);
    }
    void runMethod(int id, int instance, int function, int typeId, VariableStack &stack) {
        MethodCall call{id, instance, function, typeId, {}};
        int count = function >= 0 && function < static_cast<int>(methods.size()) ? methods[function].second : 0;
        for (int i = 0; i < count; i++) call.arguments.push_back(stack.pop().getTypeInfo().get());
        methodCalls.push_back(call);
        for (int i = 0; i < results; i++) stack.push(result);
    }

    std::vector<std::pair<std::string, int>> methods;
    std::vector<MethodCall> methodCalls;
    std::vector<int> destructorCalls;
    Variable result;
    int results = 1;

    int references(int id) const { return entries[id].references; }
    bool isLive(int id, int instance) const {
        return id >= 0 && id < static_cast<int>(entries.size()) && entries[id].live &&
               entries[id].instance == instance;
    }

    std::string name;
    std::vector<ExternTypeId> identities;
    TestExternClass *baseClass;
    std::vector<Entry> entries;
    std::vector<int> freeIds;
    int nextInstance = 0;
    std::vector<void *> constructed;
    std::vector<bool> managed;
    std::vector<void *> destroyed;
    int retains = 0;
    int releases = 0;
    int clears = 0;
};

// A real script class record whose operator functions are test lambdas.
// TestInterpreter::addUserClass declares it in a real scope, which gives it
// its class id, and puts it in the user class table in place of the record
// that the declaration made. The test owns it; it leaves the table when it
// goes, so values that outlive it find no class.
class TestUserClass : public UserClass {
public:
    // tag names the class before it has an id; baseTag names the primary
    // base, a class added earlier, by its tag.
    explicit TestUserClass(int tag = -1, int baseTag = -1) : tag(tag), baseTag(baseTag) {}
    ~TestUserClass() override;
    void leaveTable() {
        if (owner && slot < owner->userClasses.size() && owner->userClasses[slot] == this)
            owner->userClasses[slot] = nullptr;
    }

    // An operator function of the class: the operands (left or object first)
    // in, the returned value out. Defining one gives the operator table a
    // code address of its own: real code that calls the lambda, or (with the
    // machine double) an address where the double runs it.
    using OperatorFunction = std::function<void(Variable &result, const std::vector<const Variable *> &operands)>;
    void defineOperator(int op, OperatorFunction function);
    // Defined functions whose table entry says absent: the runtime must refuse them.
    void hideOperator(int op) { operators[op] = -1; }

    int tag;
    int baseTag;
    Interpreter *owner = nullptr;
    int slot = -1;  // index in the user class table
    std::map<int, OperatorFunction> operatorFunctions;
    // Operator numbers in call order.
    std::vector<int> operatorCalls;
};

// The Interpreter with a loaded program's scope slot (until clearScopes())
// and real scopes for the user classes that tests add.
class TestInterpreter : public Interpreter {
public:
    TestInterpreter() { addNameSpace(nullptr); }
    // The scope table emptied as Interpreter::clear empties it, with the
    // class records kept for its class ids.
    void clearScopes() {
        nameSpaces.clear();
        nameSpaceVariables.clear();
        nameSpaceArrays.clear();
        classRecords.clear();
    }

    // Registers the record with the real tables, which take it over.
    TestExternClass &adopt(TestExternClass *record) {
        addExternClass(record->name.c_str(), record);
        return *record;
    }
    // scopeName is the declaring scope's full name, "" or ending in "::".
    // The class is declared in that scope under the root scope: the scope at
    // id 0 when a test made one, else a global scope made here.
    void addUserClass(TestUserClass *userClass, const std::string &scopeName, const std::string &className) {
        enterContext();
        NameSpace *scope = rootScope();
        for (size_t begin = 0, end; (end = scopeName.find("::", begin)) != std::string::npos; begin = end + 2)
            scope = childScope(scope, scopeName.substr(begin, end - begin));
        int id = scope->addClass(className.c_str());
        int slot = scope->classes[NameSpace::indexOf(id)].userClass;
        delete userClasses[slot];
        userClasses[slot] = userClass;
        userClass->owner = this;
        userClass->slot = slot;
        userClass->interpreter = this;
        userClass->classID = id;
        for (UserClass *other : userClasses) {
            auto *tagged = dynamic_cast<TestUserClass *>(other);
            if (userClass->baseTag != -1 && tagged && tagged != userClass && tagged->tag == userClass->baseTag)
                userClass->setBaseClassID(tagged->classID);
        }
        leaveContext();
    }

    // Script code as the machine double runs it: at an address, a test
    // lambda works on the VM stack. The double logs each run here.
    std::map<int, std::function<void(VariableStack &)>> code;
    std::vector<std::string> log;

    // The scope that test classes and functions are declared in: the scope
    // at id 0 when a test made one, else a global scope made here.
    NameSpace *rootScope() {
        if (nameSpaces.size() && nameSpaces[0]) return nameSpaces[0];
        if (!globalNameSpace) globalNameSpace = new NameSpace(nullptr, nullptr);
        return globalNameSpace;
    }
    // The body scope of a test class, made on first use as the compiler
    // makes it; the class's methods are declared there.
    NameSpace *classBody(TestUserClass &userClass) {
        const int id = userClass.classID;
        NameSpace::ClassEntry &entry = nameSpaces[NameSpace::scopeOf(id)]->classes[NameSpace::indexOf(id)];
        if (!entry.space) {
            enterContext();
            entry.space = new NameSpace(nameSpaces[NameSpace::scopeOf(id)], entry.name.get());
            entry.space->classID = id;
            leaveContext();
        }
        return entry.space;
    }

private:
    static NameSpace *childScope(NameSpace *parent, const std::string &name) {
        for (NameSpace *child : parent->children)
            if (name == child->getName()) return child;
        return new NameSpace(parent, name.c_str());
    }
};

// Binds the calling thread to the Interpreter for the scope's lifetime.
class Binding {
public:
    explicit Binding(Interpreter *interpreter) : interpreter(interpreter) { interpreter->enterContext(); }
    ~Binding() { interpreter->leaveContext(); }

private:
    Interpreter *interpreter;
};

inline TestInterpreter *self(Interpreter *interpreter) {
    return static_cast<TestInterpreter *>(interpreter);
}

}  // namespace TestDouble

namespace TestDouble {

// Runs a test class's operator function as its code would: the parameters
// are popped, first (left or object) from the top, and one result is pushed.
inline void runOperatorFunction(TestUserClass *userClass, int op, VariableStack &stack) {
    std::vector<Variable> values(UserClass::getOperatorNumArgs(op));
    std::vector<const Variable *> operands;
    for (Variable &value : values) {
        value.set(stack.pop());
        operands.push_back(&value);
    }
    userClass->operatorCalls.push_back(op);
    Variable returned;
    userClass->operatorFunctions[op](returned, operands);
    stack.push(returned);
}

// Operator code of the test classes by code address.
struct OperatorCode {
    TestUserClass *owner;
    int op;
};
inline std::map<int, OperatorCode> operatorCode;
inline int nextOperatorAddress = 1 << 28;

#ifdef ORVANEL_TEST_REAL_MACHINE
// The native function that real operator code calls.
class OperatorFunctionCall : public ExternFunctionBase {
public:
    OperatorFunctionCall(TestUserClass *userClass, int op) : userClass(userClass), op(op) {}
    ExternFunctionBase *clone() const override { return new OperatorFunctionCall(userClass, op); }
    ExternTypeId get_result_type() const override { return ExternTypeId{0, "int"}; }
    int get_num_args() const override { return UserClass::getOperatorNumArgs(op); }
    const String &get_defaults() const override {
        static const String empty;
        return empty;
    }
    void run(Interpreter *, VariableStack &stack) override { runOperatorFunction(userClass, op, stack); }

private:
    TestUserClass *userClass;
    int op;
};
#endif

// With the real machine the operator is real code, appended to the code
// vector: a call of a native function that runs the lambda, and a return.
// The machine double runs the lambda at an address of its own instead.
inline void TestUserClass::defineOperator(int op, OperatorFunction function) {
    operatorFunctions[op] = std::move(function);
#ifdef ORVANEL_TEST_REAL_MACHINE
    if (!owner) throwError("TestUserClass::defineOperator(): the class is not added\n");
    owner->addExternFunction(("testOperator" + std::to_string(nextOperatorAddress++)).c_str(),
                             new OperatorFunctionCall(this, op));
    operators[op] = owner->code.size();
    owner->emit(OP_CALLEF, owner->externFunctions.size() - 1, OP_RET);
#else
    const int address = nextOperatorAddress++;
    operators[op] = address;
    operatorCode[address] = OperatorCode{this, op};
#endif
}

inline TestUserClass::~TestUserClass() {
    for (auto it = operatorCode.begin(); it != operatorCode.end();)
        it = it->second.owner == this ? operatorCode.erase(it) : std::next(it);
    leaveTable();
}

inline bool runOperatorCode(int address, VariableStack &stack) {
    auto found = operatorCode.find(address);
    if (found == operatorCode.end()) return false;
    runOperatorFunction(found->second.owner, found->second.op, stack);
    return true;
}

}  // namespace TestDouble

// Programs that test the real machine define ORVANEL_TEST_REAL_MACHINE
// before including this header and get everything else of it.
#ifndef ORVANEL_TEST_REAL_MACHINE
void Machine::run(int address, ExecutionContext *context) {
    if (TestDouble::runOperatorCode(address, *context->stack)) return;
    TestDouble::TestInterpreter *self = TestDouble::self(interpreter);
    self->log.push_back("run " + std::to_string(address));
    auto found = self->code.find(address);
    if (found != self->code.end()) found->second(*context->stack);
}
#endif

}  // namespace Orvanel
