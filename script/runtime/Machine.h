#pragma once
// The bytecode machine of one Interpreter. It owns no program data: the
// tables it reads belong to the Interpreter and the stacks it uses to the
// execution context that each run is given.
namespace Orvanel {

class Interpreter;
struct ExecutionContext;

class Machine {
public:
    explicit Machine(Interpreter *owner);
    virtual ~Machine();

    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // Runs from the code address until the outermost frame returns or a wait
    // leaves the run, on the context's stacks. A function's result is left on
    // top of the VM stack; errors leave as thrown message texts.
    void run(int address, ExecutionContext *context);

private:
    Interpreter *interpreter;
};

}  // namespace Orvanel
