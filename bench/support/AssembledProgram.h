// A bound Interpreter with a global scope and helpers that assemble code by
// hand. Why shared: the machine, optimizer and run-time call benchmarks all
// build their programs word by word on the same setup; each adds its own
// functions and runs on top of this.
#pragma once

#include <cstdio>
#include <initializer_list>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"

namespace OrvanelBench {

class AssembledProgram {
public:
    AssembledProgram() : interpreter(new Orvanel::Interpreter()) {
        context = interpreter->enterContext();
        global = new Orvanel::NameSpace(nullptr, nullptr);
        interpreter->globalNameSpace = global;
    }
    ~AssembledProgram() {
        interpreter->leaveContext();
        delete interpreter;
    }
    AssembledProgram(const AssembledProgram &) = delete;
    AssembledProgram &operator=(const AssembledProgram &) = delete;

    int emit(std::initializer_list<int> words) {
        const int address = here();
        for (int word : words) interpreter->emit(word);
        return address;
    }
    int here() const { return interpreter->code.size(); }
    int constant(const Orvanel::Variable &value) { return interpreter->internConstant(value); }
    int constant(int value) {
        Orvanel::Variable v;
        v.setInt(value);
        return constant(v);
    }
    // A fresh int variable of scope (the global one when null).
    int variable(Orvanel::NameSpace *scope = nullptr) {
        char name[32];
        snprintf(name, sizeof name, "v%d", names++);
        return (scope ? scope : global)->addVariable(Orvanel::Variable::INT, -1, name);
    }
    Orvanel::Variable &value(int id) {
        return interpreter->nameSpaceVariables[Orvanel::NameSpace::scopeOf(id)][Orvanel::NameSpace::indexOf(id)];
    }

    Orvanel::Interpreter *interpreter;
    Orvanel::ExecutionContext *context;
    Orvanel::NameSpace *global;
    int names = 0;  // numbers the generated names
};

}  // namespace OrvanelBench
