#pragma once
// Fixture of the expression compiler tests: a real Interpreter bound to the
// test's thread with a global scope, small extern adapters, and a listing of
// what one compile call appended, with every operand named. Every listing is
// also checked: walking with the operand-count table lands only on operation
// words, only operations the compiler may emit appear, and code without
// calls leaves exactly one value on every path.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/binding/ExternAdapters.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "tests/script/runtime/support/Disassembler.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace ExpressionTest {

using namespace Orvanel;

// A native function with a chosen parameter count, default text and result type.
class TestFunction : public ExternFunctionBase {
public:
    TestFunction(int numArgs, const char *defaults, ExternTypeId result = ExternTypeId{-1, "int"})
        : numArgs(numArgs), defaults(defaults), result(result) {}
    ExternFunctionBase *clone() const override { return new TestFunction(numArgs, defaults.get(), result); }
    ExternTypeId get_result_type() const override { return result; }
    int get_num_args() const override { return numArgs; }
    const String &get_defaults() const override { return defaults; }
    void run(Interpreter *, VariableStack &stack) override {
        stack.drop(numArgs);
        stack.push().setInt(0);
    }
    int numArgs;
    String defaults;
    ExternTypeId result;
};

// A native variable, constant or not, holding one value.
class TestVariable : public ExternVariableBase {
public:
    TestVariable(bool constant, const Variable &value) : constant(constant), value(value) {}
    ExternVariableBase *clone() const override { return new TestVariable(constant, value); }
    int is_constant() const override { return constant; }
    Variable get_value(Interpreter *) const override { return value; }
    void push_value(Interpreter *, VariableStack &stack) override { stack.push(value); }
    void push_element(Interpreter *, VariableStack &stack) override { stack.top() = value; }
    void push_swizzle(Interpreter *, VariableStack &stack, int) override { stack.push(value); }
    bool constant;
    Variable value;
};

// The text a call throws, "" when it returns.
using ScriptTest::thrown;

// Operations the compiler may emit; the others belong to the optimizer.
inline bool isCompilerOperation(int op) {
    static const std::set<int> emitted = [] {
        std::set<int> set = {0, 1, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 24, 27, 28, 40, 41, 42, 43, 46, 47,
                             52, 53, 54, 55, 56, 57, 58, 60, 170, 176, 179, 180, 181, 182, 183, 185, 186, 193};
        for (int op = 29; op <= 38; op++) set.insert(op);
        for (int op = 48; op <= 50; op++) set.insert(op);
        for (int op = 62; op <= 91; op++) set.insert(op);
        for (int op = 107; op <= 121; op++) set.insert(op);
        for (int op = 128; op <= 148; op++) set.insert(op);
        for (int op = 187; op <= 192; op++) set.insert(op);
        for (int op = 202; op <= 204; op++) set.insert(op);
        return set;
    }();
    return emitted.count(op) != 0;
}

// "" when the code in [begin, end) is sound: every word reached by the
// walk is an emitted operation, every jump lands on an instruction of the
// range or its end, and (without calls) every path reaches the end with
// exactly one more value on the stack than it started with.
inline std::string checkCode(const Vector<int> &code, int begin, int end, int values = 1) {
    std::set<int> starts;
    for (int address = begin; address < end;) {
        const int op = code[address];
        if (!isOpcode(op) || !isCompilerOperation(op)) return "operation " + std::to_string(op) + " emitted";
        const int next = nextInstruction(code.get(), end, address);
        if (next < 0) return "truncated instruction at " + std::to_string(address);
        starts.insert(address);
        address = next;
    }
    std::map<int, int> depthAt;
    std::vector<std::pair<int, int>> work = {{begin, 0}};
    while (!work.empty()) {
        auto [address, depth] = work.back();
        work.pop_back();
        if (address != end && !starts.count(address)) return "jump into the middle of an instruction";
        auto seen = depthAt.find(address);
        if (seen != depthAt.end()) {
            if (seen->second != depth) return "paths meet with different stack depths at " + std::to_string(address);
            continue;
        }
        depthAt[address] = depth;
        if (address == end) continue;
        const int *words = code.get() + address;
        const int delta = instructionStackDelta(words);
        if (delta == STACK_DELTA_VARIES) return "";  // a call: the callee decides
        const int op = words[0];
        if (depth + delta < 0) return "stack underflow at " + std::to_string(address);
        int target = -1;
        for (int i = 0; i < operandCount(op); i++)
            if (operandKind(op, i) == OPERAND_ADDRESS) target = words[1 + i];
        const OpcodeFlow flow = opcodeFlow(op);
        if (flow == FLOW_JUMP) {
            work.push_back({target, depth + delta});
        } else {
            work.push_back({nextInstruction(code.get(), end, address) < 0 ? end : address + instructionSize(op),
                            depth + delta});
            if (flow == FLOW_BRANCH) work.push_back({target, depth + delta});
        }
    }
    if (depthAt.count(end) && depthAt[end] != values) return "leaves " + std::to_string(depthAt[end]) + " values";
    return "";
}

class ExpressionFixture : public ::testing::Test {
protected:
    ExpressionFixture() {
        interpreter.enterContext();
        global = new NameSpace(nullptr, nullptr);
        interpreter.globalNameSpace = global;
        names.constants = &interpreter.constants;
        names.interpreter = &interpreter;
    }
    ~ExpressionFixture() override { interpreter.leaveContext(); }

    int variable(const char *name, NameSpace *scope = nullptr, int type = Variable::INT) {
        const int id = (scope ? scope : global)->addVariable(type, -1, name);
        names.variables[id] = name;
        return id;
    }
    int array(const char *name, NameSpace *scope = nullptr, int type = Variable::INT, int classID = -1) {
        const int id = (scope ? scope : global)->addArray(type, classID, name);
        names.arrays[id] = name;
        return id;
    }
    void constant(const char *name, int value) {
        Variable v;
        v.setInt(value);
        global->addConstant(name, v);
    }
    // A class declared in the global scope with its body scope.
    NameSpace *declareClass(const char *name, int base = -1) {
        const int id = global->addClass(name);
        NameSpace::ClassEntry &entry = global->classes[NameSpace::indexOf(id)];
        entry.space = new NameSpace(global, name);
        entry.space->classID = id;
        interpreter.userClasses[entry.userClass]->baseClassID = base;
        names.userClasses[id] = name;
        return entry.space;
    }
    int classID(const char *name) { return global->getClassID(name); }
    void externFunction(const char *name, int numArgs, const char *defaults = "") {
        interpreter.addExternFunction(name, new TestFunction(numArgs, defaults));
    }
    void externVariable(const char *name, bool constant, int value) {
        Variable v;
        v.setInt(value);
        interpreter.addExternVariable(name, new TestVariable(constant, v));
    }

    // The listing of what the call appended, after checking that it leaves
    // that many values.
    std::string listing(const std::function<void()> &compile, int values = 1) {
        const int begin = interpreter.code.size();
        compile();
        const int end = interpreter.code.size();
        const std::string fault = checkCode(interpreter.code, begin, end, values);
        EXPECT_EQ(fault, "");
        names.scopes[global->id] = "global";
        return Disassembly::disassemble(interpreter.code.get(), end, names, begin).text;
    }
    std::string expression(const char *text, NameSpace *scope = nullptr) {
        return listing([&] { interpreter.parse_expression(text, scope ? scope : global); });
    }
    std::string error(const char *text, NameSpace *scope = nullptr) {
        return thrown([&] { interpreter.parse_expression(text, scope ? scope : global); });
    }

    Interpreter interpreter;
    NameSpace *global = nullptr;
    Disassembly::MapNames names;
};

}  // namespace ExpressionTest
