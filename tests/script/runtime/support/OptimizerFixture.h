#pragma once
// Shared fixture of the optimizer tests: the machine fixture's real
// Interpreter with hand-assembled code, the optimizer's steps one by one,
// listings of code for readable failures, and runs of the real machine so a
// test can check that optimised code computes what the code as compiled
// computes. Include this header in exactly one source of a program.
#include <cstring>
#include <string>
#include <vector>

#include "script/runtime/Optimizer.h"
#include "tests/script/runtime/support/MachineFixture.h"

namespace MachineTest {

class OptimizerFixture : public MachineFixture {
protected:
    Optimizer &optimizer() { return *interpreter.optimizer; }

    int k(int value) { return constant(intValue(value)); }
    int kf(float value) { return constant(floatValue(value)); }
    int ks(const char *text) { return constant(stringValue(text)); }

    // The words from an address to the end of the code.
    std::vector<int> words(int from) { return std::vector<int>(code().begin() + from, code().end()); }
    // Words as text: operation names with their operands, one instruction
    // after another, so a failing comparison shows where code differs.
    static std::string listing(const std::vector<int> &words) {
        std::string out;
        for (size_t q = 0; q < words.size();) {
            const int op = opcodeOf(words[q]);
            if (!isOpcode(op)) return out + "?" + std::to_string(words[q]);
            if (!out.empty()) out += "; ";
            out += opcodeName(op);
            for (int i = 1; i < instructionSize(op) && q + i < words.size(); i++) out += " " + std::to_string(words[q + i]);
            q += instructionSize(op);
        }
        return out;
    }
    std::string listingFrom(int from) { return listing(words(from)); }

    // The optimizer's steps, each with the jump targets of the code as it is now.
    void fold(int start) {
        Optimizer::JumpTargets targets;
        optimizer().find_targets(start, targets);
        Set<String> names;
        for (const char *name : Optimizer::PURE_FUNCTIONS) names.append(String(name));
        optimizer().optimize_math(start, names, targets);
    }
    void peephole(int start, int iteration) {
        Optimizer::JumpTargets targets;
        optimizer().find_targets(start, targets);
        optimizer().optimize_opcodes(start, iteration, targets);
    }
    void removeNops(int start) {
        Vector<int> map;
        optimizer().remove_nops(start, map);
    }

    // What a run from address leaves: the top value's description or the
    // error text; the stack is as it was afterwards.
    std::string outcome(int address) {
        const int before = top();
        std::string result;
        try {
            run(address);
            result = top() == before + 1 ? topInfo() : "stack depth " + std::to_string(top() - before);
        } catch (const char *message) {
            result = std::string("error: ") + message;
        }
        stack().setTop(before);
        return result;
    }

    // The index of the built-in of that name and argument count, -1 when none.
    int builtin(const char *name, int numArgs) {
        for (int i = 0; i < interpreter.externFunctions.size(); i++)
            if (strcmp(interpreter.externFunctions[i].name.get(), name) == 0 &&
                interpreter.externFunctions[i].function->get_num_args() == numArgs)
                return i;
        return -1;
    }
};

}  // namespace MachineTest
