#pragma once
// Method adapters: the objects through which a class record calls one
// native method of its class T.
//   ExternClassFunction<T, TypeList<R, Args...>, Fn>  pops and converts the
//       script arguments, calls the callable on the object and pushes R;
//   ExternClassStackFunction<T, Fn>  hands the object, the Interpreter and
//       the stack to a native function that pops and pushes for itself.
// The callable is one of four kinds: a free function taking T * or const
// T * first, a member function of T, or a const member function of T
// (noexcept ones included). ExternMethodSignature<T, Fn> takes it apart, so
// an adapter type follows from the callable's type alone. A member-function
// pointer is held whole: for a class with two bases it carries an
// adjustment of the object address, which the member call applies.
#include <type_traits>
#include <utility>

#include "script/binding/ExternAdapters.h"
#include "script/binding/ExternArguments.h"
#include "script/binding/ExternDefaults.h"
#include "script/binding/ExternResults.h"
#include "script/binding/ExternTypeList.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace ExternDetail {

// The call of a method with result R and script parameters Args... on an
// object: pops the parameters in order (parameter 1 from the top, each one
// converted, null test included, before the next is popped), calls, and
// pushes one result into the slot of the last parameter (a new slot for
// none); void pushes the int 0.
template <class T, class Fn, class R, class... Args>
struct MethodCall {
    using Result = R;
    // The result first, then the script parameters; the object is not listed.
    using List = MakeTypeList<R, Args...>;
    static constexpr int NUM_ARGS = static_cast<int>(sizeof...(Args));
    static constexpr ExternCallShape SHAPE = externCallShape<R, Args...>();

    static void run(Fn function, T *object, Interpreter *interpreter, VariableStack &stack) {
        auto arguments = popExternArguments<Args...>(interpreter, stack);
        auto call = [function, object](auto &&...values) -> decltype(auto) {
            if constexpr (std::is_member_function_pointer_v<Fn>)
                return (object->*function)(std::forward<decltype(values)>(values)...);
            else
                return function(object, std::forward<decltype(values)>(values)...);
        };
        if constexpr (std::is_void_v<R>) {
            arguments.call(call);
            arguments.finish(interpreter);
            stack.push().setInt(0);
        } else {
            // Binds a returned reference, or keeps a returned temporary
            // alive until it is stored.
            R &&result = arguments.call(call);
            arguments.finish(interpreter);
            if constexpr (ExternListResult<R>::KNOWN)
                ExternListResult<R>::store(interpreter, stack, result);
            else
                ExternResult<R>::store(interpreter, stack.push(), result);
        }
    }
};

}  // namespace ExternDetail

template <class T, class Fn>
struct ExternMethodSignature {
    static_assert(EXTERN_UNSUPPORTED<Fn>,
                  "a method is a free function taking T * or const T * first, or a member function of T itself");
};

template <class T, class R, class... Args>
struct ExternMethodSignature<T, R (*)(T *, Args...)>
    : ExternDetail::MethodCall<T, R (*)(T *, Args...), R, Args...> {};
template <class T, class R, class... Args>
struct ExternMethodSignature<T, R (*)(T *, Args...) noexcept>
    : ExternDetail::MethodCall<T, R (*)(T *, Args...) noexcept, R, Args...> {};
template <class T, class R, class... Args>
struct ExternMethodSignature<T, R (*)(const T *, Args...)>
    : ExternDetail::MethodCall<T, R (*)(const T *, Args...), R, Args...> {};
template <class T, class R, class... Args>
struct ExternMethodSignature<T, R (*)(const T *, Args...) noexcept>
    : ExternDetail::MethodCall<T, R (*)(const T *, Args...) noexcept, R, Args...> {};
template <class T, class R, class... Args>
struct ExternMethodSignature<T, R (T::*)(Args...)> : ExternDetail::MethodCall<T, R (T::*)(Args...), R, Args...> {};
template <class T, class R, class... Args>
struct ExternMethodSignature<T, R (T::*)(Args...) noexcept>
    : ExternDetail::MethodCall<T, R (T::*)(Args...) noexcept, R, Args...> {};
template <class T, class R, class... Args>
struct ExternMethodSignature<T, R (T::*)(Args...) const>
    : ExternDetail::MethodCall<T, R (T::*)(Args...) const, R, Args...> {};
template <class T, class R, class... Args>
struct ExternMethodSignature<T, R (T::*)(Args...) const noexcept>
    : ExternDetail::MethodCall<T, R (T::*)(Args...) const noexcept, R, Args...> {};

template <class T, class List, class Fn>
class ExternClassFunction : public ExternClassFunctionBase<T> {
    using Signature = ExternMethodSignature<T, Fn>;
    static_assert(std::is_same_v<List, typename Signature::List>,
                  "the type list must be the result type followed by the parameter types after the object");

public:
    // Keeps its own copy of a non-empty text; none for null or empty.
    ExternClassFunction(Fn function, const char *defaults) : function(function), defaults(defaults) {}

    // A new adapter built from the same callable and text, so it shares
    // nothing with this one; null when no memory can be had.
    ExternClassFunctionBase<T> *clone() const override { return new ExternClassFunction(function, defaults.chars()); }
    // R exactly as declared: const vec3 & is not vec3.
    ExternTypeId get_result_type() const override { return ExternTypeId::get<ExternResultType<typename Signature::Result>>(); }
    int get_num_args() const override { return Signature::NUM_ARGS; }
    const String &get_defaults() const override { return defaults.get(); }
    void run(T *object, Interpreter *interpreter, VariableStack &stack) override {
        Signature::run(function, object, interpreter, stack);
    }
    ExternCallShape get_shape() const override { return Signature::SHAPE; }

private:
    Fn function;
    ExternDefaults defaults;
};

// The adapter type of a callable.
template <class T, class Fn>
using ExternClassFunctionFor = ExternClassFunction<T, typename ExternMethodSignature<T, Fn>::List, Fn>;

// The native function pops its own arguments and pushes its own result, and
// must leave the stack as an ExternClassFunction would. num_args is what the
// compiler checks; the function may consume further arguments itself when
// the text ends in "...".
template <class T, class Fn = void (*)(T *, Interpreter *, VariableStack &)>
class ExternClassStackFunction : public ExternClassFunctionBase<T> {
    static_assert(std::is_same_v<Fn, void (*)(T *, Interpreter *, VariableStack &)> ||
                      std::is_same_v<Fn, void (*)(T *, Interpreter *, VariableStack &) noexcept>,
                  "a stack method takes the object, the Interpreter and the stack");

public:
    ExternClassStackFunction(Fn function, int num_args, const char *defaults)
        : function(function), num_args(num_args), defaults(defaults) {}

    // As ExternClassFunction::clone, with the argument count.
    ExternClassFunctionBase<T> *clone() const override {
        return new ExternClassStackFunction(function, num_args, defaults.chars());
    }
    ExternTypeId get_result_type() const override { return ExternTypeId::get<void>(); }
    int get_num_args() const override { return num_args; }
    const String &get_defaults() const override { return defaults.get(); }
    void run(T *object, Interpreter *interpreter, VariableStack &stack) override {
        function(object, interpreter, stack);
    }

private:
    Fn function;
    int num_args;
    ExternDefaults defaults;
};

}  // namespace Orvanel
