#pragma once
// Rewrites freshly compiled code of one Interpreter in place before it first
// runs. It keeps no state between calls.
namespace Orvanel {

class Interpreter;

class Optimizer {
public:
    explicit Optimizer(Interpreter *owner);
    virtual ~Optimizer();

    Optimizer(const Optimizer &) = delete;
    Optimizer &operator=(const Optimizer &) = delete;

private:
    Interpreter *interpreter;
};

}  // namespace Orvanel
