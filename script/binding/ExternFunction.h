#pragma once
// Adapters of native free functions, one for each way a function delivers
// its result:
//   ExternFunction       returns a value of type R, which the adapter stores;
//   ExternRetFunction    receives the result slot as its first parameter
//                        (Variable &) and sets it itself;
//   ExternStackFunction  receives the Interpreter and the stack, pops its
//                        arguments and pushes its result itself.
// The adapter type follows from the function type alone:
//   ExternFunctionFor<decltype(&f)>, ExternRetFunctionFor<decltype(&g)>,
// or createExternFunction(&f, defaults) and its siblings.
#include <type_traits>

#include "script/binding/ExternAdapters.h"
#include "script/binding/ExternArguments.h"
#include "script/binding/ExternDefaults.h"
#include "script/binding/ExternResults.h"
#include "script/binding/ExternTypeList.h"

namespace Orvanel {

template <class List, class Fn>
class ExternFunction;

// R (*)(Args...): pops and converts the arguments, calls, stores R.
template <class List, class R, class... Args>
class ExternFunction<List, R (*)(Args...)> : public ExternFunctionBase {
    static_assert(std::is_same_v<List, MakeTypeList<R, Args...>>,
                  "the type list must be the result type followed by the parameter types");

public:
    using Function = R (*)(Args...);

    ExternFunction(Function function, const char *defaults) : function(function), defaults(defaults) {}

    ExternFunctionBase *clone() const override { return new ExternFunction(function, defaults.chars()); }
    ExternTypeId get_result_type() const override { return ExternTypeId::get<R>(); }
    int get_num_args() const override { return static_cast<int>(sizeof...(Args)); }
    const String &get_defaults() const override { return defaults.get(); }

    // Ends with the top n - 1 lower than at entry and the result in the slot
    // of argument n (a new slot for n = 0); void leaves the int 0.
    void run(Interpreter *interpreter, VariableStack &stack) override {
        auto arguments = popExternArguments<Args...>(interpreter, stack);
        if constexpr (std::is_void_v<R>) {
            arguments.call(function);
            arguments.finish(interpreter);
            stack.push().setInt(0);
        } else {
            // Binds a returned reference, or keeps a returned temporary alive.
            R &&result = arguments.call(function);
            arguments.finish(interpreter);
            if constexpr (ExternListResult<R>::KNOWN)
                ExternListResult<R>::store(interpreter, stack, result);
            else
                ExternResult<R>::store(interpreter, stack.push(), result);
        }
    }
    ExternCallShape get_shape() const override { return externCallShape<R, Args...>(); }

protected:
    Function function;
    ExternDefaults defaults;
};

// noexcept functions are adapted like the others.
template <class List, class R, class... Args>
class ExternFunction<List, R (*)(Args...) noexcept> : public ExternFunction<List, R (*)(Args...)> {
public:
    using ExternFunction<List, R (*)(Args...)>::ExternFunction;
    ExternFunctionBase *clone() const override { return new ExternFunction(this->function, this->defaults.chars()); }
};

template <class List, class Fn>
class ExternRetFunction;

// void (*)(Variable &, Args...): the result slot is the slot of argument n
// (n >= 1), so the function reads its last argument before it sets the
// result; for n = 0 it is the slot above the entry top, holding an old value.
template <class List, class... Args>
class ExternRetFunction<List, void (*)(Variable &, Args...)> : public ExternFunctionBase {
    static_assert(std::is_same_v<List, MakeTypeList<Args...>>, "the type list must be the parameter types");

public:
    using Function = void (*)(Variable &, Args...);

    ExternRetFunction(Function function, const char *defaults) : function(function), defaults(defaults) {}

    ExternFunctionBase *clone() const override { return new ExternRetFunction(function, defaults.chars()); }
    ExternTypeId get_result_type() const override { return ExternTypeId::get<void>(); }
    int get_num_args() const override { return static_cast<int>(sizeof...(Args)); }
    const String &get_defaults() const override { return defaults.get(); }

    void run(Interpreter *interpreter, VariableStack &stack) override {
        auto arguments = popExternArguments<Args...>(interpreter, stack);
        arguments.call(function, stack.push());
        arguments.finish(interpreter);
    }
    ExternCallShape get_shape() const override { return externCallShape<void, Args...>(); }

protected:
    Function function;
    ExternDefaults defaults;
};

template <class List, class... Args>
class ExternRetFunction<List, void (*)(Variable &, Args...) noexcept>
    : public ExternRetFunction<List, void (*)(Variable &, Args...)> {
public:
    using ExternRetFunction<List, void (*)(Variable &, Args...)>::ExternRetFunction;
    ExternFunctionBase *clone() const override { return new ExternRetFunction(this->function, this->defaults.chars()); }
};

// The native function works on the raw stack: it pops the arguments the call
// pushed and pushes exactly one result. num_args is what the compiler checks.
template <class Fn = void (*)(Interpreter *, VariableStack &)>
class ExternStackFunction : public ExternFunctionBase {
    static_assert(std::is_same_v<Fn, void (*)(Interpreter *, VariableStack &)> ||
                      std::is_same_v<Fn, void (*)(Interpreter *, VariableStack &) noexcept>,
                  "a stack function takes the Interpreter and the stack");

public:
    // argumentTypes is accepted for registrations that describe their
    // arguments; nothing reads it.
    ExternStackFunction(Fn function, int num_args, const char *defaults, const char *argumentTypes = nullptr)
        : function(function), num_args(num_args), defaults(defaults) {
        (void)argumentTypes;
    }

    ExternFunctionBase *clone() const override { return new ExternStackFunction(function, num_args, defaults.chars()); }
    ExternTypeId get_result_type() const override { return ExternTypeId::get<void>(); }
    int get_num_args() const override { return num_args; }
    const String &get_defaults() const override { return defaults.get(); }

    void run(Interpreter *interpreter, VariableStack &stack) override { function(interpreter, stack); }

private:
    Fn function;
    int num_args;
    ExternDefaults defaults;
};

// Adapter types from the function type alone.
template <class Fn>
using ExternFunctionFor = ExternFunction<typename ExternSignature<Fn>::List, Fn>;

namespace ExternDetail {

template <class Fn>
struct RetSignature;
template <class... Args>
struct RetSignature<void (*)(Variable &, Args...)> {
    using Parameters = MakeTypeList<Args...>;
};
template <class... Args>
struct RetSignature<void (*)(Variable &, Args...) noexcept> : RetSignature<void (*)(Variable &, Args...)> {};

}  // namespace ExternDetail

template <class Fn>
using ExternRetFunctionFor = ExternRetFunction<typename ExternDetail::RetSignature<Fn>::Parameters, Fn>;

// New adapters; null when memory runs out.
template <class Fn>
ExternFunctionBase *createExternFunction(Fn function, const char *defaults = nullptr) {
    return new ExternFunctionFor<Fn>(function, defaults);
}
template <class Fn>
ExternFunctionBase *createExternRetFunction(Fn function, const char *defaults = nullptr) {
    return new ExternRetFunctionFor<Fn>(function, defaults);
}
template <class Fn>
ExternFunctionBase *createExternStackFunction(Fn function, int num_args, const char *defaults = nullptr,
                                              const char *argumentTypes = nullptr) {
    return new ExternStackFunction<Fn>(function, num_args, defaults, argumentTypes);
}

}  // namespace Orvanel
