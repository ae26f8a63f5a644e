#pragma once
// Test-only stand-ins for the runtime services that values use and that are
// not built yet: user classes with their object tables. Extern class records
// that count references are registered with the real Interpreter, which
// owns them; the thread binding is the real one.
//
// This header DEFINES the declared user-class members: include it in exactly
// one source of a test program. The user-class runtime replaces them.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Log.h"
#include "script/binding/ExternClass.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/Variable.h"

namespace Orvanel {

// One object's part in one user class: its references and generation.
struct UserClass::Object {
    int references = 0;
    int generation = 0;
    bool live = false;
};

namespace TestDouble {

// A native class record: an object table with reference counts and instance
// numbers, and the objects that scripts own.
class TestExternClass : public ExternClassBase {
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
            identities.push_back(ExternTypeId{identities[0].id + form * 100000, identities[0].name});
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

// A script class with its object table.
class TestUserClass : public UserClass {
public:
    TestUserClass(int id, int baseID = -1) {
        classID = id;
        baseClassID = baseID;
    }
    // A new live object: (index, generation).
    std::pair<int, int> createObject() {
        UserClass::Object object;
        object.generation = nextGeneration++;
        object.live = true;
        objects.push_back(object);
        return {static_cast<int>(objects.size()) - 1, object.generation};
    }
    UserClass::Object *find(int index, int generation) {
        if (index < 0 || index >= static_cast<int>(objects.size())) return nullptr;
        UserClass::Object &object = objects[index];
        return object.live && object.generation == generation ? &object : nullptr;
    }

    // An operator function of the class: the operands (left or object first)
    // in, the returned value out. Defining one fills the operator table.
    using OperatorFunction = std::function<void(Variable &result, const std::vector<const Variable *> &operands)>;
    void defineOperator(int op, OperatorFunction function) {
        operators[op] = 1000 + op;
        operatorFunctions[op] = std::move(function);
    }
    // Defined functions whose table entry says absent: the runtime must refuse them.
    void hideOperator(int op) { operators[op] = -1; }

    std::vector<UserClass::Object> objects;
    int nextGeneration = 0;
    std::map<int, OperatorFunction> operatorFunctions;
    // Operator numbers in call order.
    std::vector<int> operatorCalls;
};

// The Interpreter with a loaded program's scope slot (until clearScopes())
// and the user classes of this double.
class TestInterpreter : public Interpreter {
public:
    TestInterpreter() { addNameSpace(nullptr); }
    void clearScopes() {
        nameSpaces.clear();
        nameSpaceVariables.clear();
        nameSpaceArrays.clear();
    }

    // Registers the record with the real tables, which take it over.
    TestExternClass &adopt(TestExternClass *record) {
        addExternClass(record->name.c_str(), record);
        return *record;
    }
    // scopeName is the declaring scope's full name, "" or ending in "::".
    void addUserClass(TestUserClass *userClass, const std::string &scopeName, const std::string &className) {
        userClassRecords[userClass->classID] = userClass;
        userClassNames[userClass->classID] = scopeName + className;
    }

    std::map<int, TestUserClass *> userClassRecords;
    std::map<int, std::string> userClassNames;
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

// Definitions of the declared user-class members.

UserClass *Interpreter::get_user_class(int classID) {
    auto &classes = TestDouble::self(this)->userClassRecords;
    auto found = classes.find(classID);
    return found == classes.end() ? nullptr : found->second;
}

UserClass::Object *Interpreter::get_user_class_object(int classID, int index, int generation) {
    auto *userClass = static_cast<TestDouble::TestUserClass *>(get_user_class(classID));
    if (!userClass || index == -1) return nullptr;
    if (index < 0 || index >= static_cast<int>(userClass->objects.size()))
        throwError("UserClass::getObjectPointer(): bad object %d\n", index);
    return userClass->find(index, generation);
}

StringStack<256> Interpreter::get_user_class_name(int classID) {
    return StringStack<256>(TestDouble::self(this)->userClassNames[classID].c_str());
}

namespace TestDouble {

// Runs the class's operator function as the runtime would, after the same
// table test and with the runtime's message for a missing operator.
inline void runOperator(Interpreter *interpreter, Variable &result, int classID, int op,
                        const std::vector<const Variable *> &operands, ExecutionContext *context) {
    static const char *const names[] = {"operator*",  "operator/",  "operator%", "operator+",  "operator-",
                                        "operator<<", "operator>>", "operator==", "operator!=", "operator<=",
                                        "operator>=", "operator<",  "operator>",  "set",        "get"};
    auto *userClass = static_cast<TestUserClass *>(interpreter->get_user_class(classID));
    if (!context) throwError("TestDouble: operator %d run without a context\n", op);
    if (!userClass || userClass->operators[op] == -1 || !userClass->operatorFunctions.count(op))
        throwError("Interpreter::user_class_operator(): can't find operator \"%s\" in \"%s\" class\n", names[op],
                   interpreter->get_user_class_name(classID).get());
    userClass->operatorCalls.push_back(op);
    Variable returned;
    userClass->operatorFunctions[op](returned, operands);
    result.set(returned);
}

}  // namespace TestDouble

void Interpreter::user_class_operator(Variable &result, int classID, int op, const Variable &left,
                                      const Variable &right, ExecutionContext *context) {
    TestDouble::runOperator(this, result, classID, op, {&left, &right}, context);
}

void Interpreter::user_class_operator(Variable &result, int classID, int op, const Variable &object,
                                      const Variable &index, const Variable &value, ExecutionContext *context) {
    TestDouble::runOperator(this, result, classID, op, {&object, &index, &value}, context);
}

void UserClass::retainObject(int index, int generation) {
    UserClass::Object *object = static_cast<TestDouble::TestUserClass *>(this)->find(index, generation);
    if (object) object->references++;
}

void UserClass::releaseObject(int index, int generation) {
    UserClass::Object *object = static_cast<TestDouble::TestUserClass *>(this)->find(index, generation);
    if (!object) return;
    if (--object->references < 0) throwError("UserClass::releaseObject(): reference counter is negative\n");
}

}  // namespace Orvanel
