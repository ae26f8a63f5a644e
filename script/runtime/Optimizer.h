#pragma once
// Rewrites freshly compiled code of one Interpreter in place before it first
// runs: constant folding, fusion of instruction pairs into the fused
// operations of the instruction set, the collapse of functions that only
// forward their arguments, and removal of the `nop` words that these leave,
// with every code address moved to the shortened code. It changes speed only:
// optimised code computes what the code as compiled computes.
//
// It keeps no state between calls. Code before the start index is finished
// code and is never touched; only addresses at or after the start move.
#include <cstdint>

#include "core/Set.h"
#include "core/String.h"
#include "core/Vector.h"

namespace Orvanel {

class Interpreter;

class Optimizer {
public:
    // The code addresses that some branch, case or label names, for the code
    // from a start index to the old end. Built once per iteration; lookups
    // are constant time. Addresses outside that range are never asked for.
    class JumpTargets {
    public:
        void reset(int begin, int end);
        void add(int address);
        bool contains(int address) const {
            return address >= begin && address - begin < flags.size() && flags[address - begin];
        }

    private:
        int begin = 0;
        Vector<uint8_t> flags;
    };

    // Names of the built-in functions whose calls on constants are run once
    // at load time: they depend on their arguments only.
    static constexpr int NUM_PURE_FUNCTIONS = 81;
    static const char *const PURE_FUNCTIONS[NUM_PURE_FUNCTIONS];
    // The iterations of one optimize call; the last also collapses
    // forwarding functions and merges neighbouring pushes and pops.
    static constexpr int NUM_ITERATIONS = 4;
    // Constant pushes one fold can look back over.
    static constexpr int MAX_RUN = 1024;

    explicit Optimizer(Interpreter *owner);
    virtual ~Optimizer();

    Optimizer(const Optimizer &) = delete;
    Optimizer &operator=(const Optimizer &) = delete;

    // Optimises the code from start (the first word of newly compiled code,
    // an instruction start) to the end of the code vector. The calling thread
    // must be bound to the Interpreter: folding runs built-ins on its stack.
    void optimize(int start);

    // The steps of one iteration, in the order optimize runs them.
    void find_targets(int start, JumpTargets &targets);
    int optimize_math(int start, const Set<String> &names, const JumpTargets &targets);
    int optimize_opcodes(int start, int iteration, const JumpTargets &targets);
    void optimize_functions(int start);
    void optimize_function(int begin, int end);
    void remove_nops(int start, Vector<int> &map);

    // The operand index of an operation's code address, -1 when it has none.
    static int addressOperand(int op);

private:
    // The length of the instruction at q, 0 when q is no complete
    // instruction of the code (an unknown operation word or operand words
    // past the end), which ends every walk there.
    int instructionAt(int q) const;
    // Peephole helpers (rules on instruction pairs, on calls of trivial
    // functions and on jumps). Each answers whether it rewrote code.
    bool applyPairRule(int q, int p, int iteration, const JumpTargets &targets);
    bool applyReturnRule(int q, int p, const JumpTargets &targets);
    bool applyJumpRule(int q, int p, const JumpTargets &targets);
    bool applyBranchRule(int q, int p, int p2, const JumpTargets &targets);
    bool applyStepRule(int q, int p, const JumpTargets &targets);
    bool applyCallRule(int q, const JumpTargets &targets, bool &trivialMethod);
    // Fills words [from, to) with nop.
    void clearWords(int from, int to);

    Interpreter *interpreter;
};

}  // namespace Orvanel
