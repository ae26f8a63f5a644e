#pragma once
// Constructor adapters: the objects through which a class record makes a
// native object for a script `new`. ExternClassConstructor<T,
// TypeList<Args...>, Fn> pops and converts Args... (parameter 1 from the
// top) and answers the new object:
//   plain (Fn = int): new T(args...), with T's own allocation; memory comes
//       back when the constructor throws, and a failed allocation answers
//       null without constructing;
//   factory (Fn = T *(*)(Args...)): what the function answers.
// Nothing is pushed; the caller registers the object.
#include <type_traits>

#include "script/binding/ExternAdapters.h"
#include "script/binding/ExternArguments.h"
#include "script/binding/ExternDefaults.h"
#include "script/binding/ExternTypeList.h"

namespace Orvanel {

namespace ExternDetail {

// Spreads a nested TypeList into a parameter pack: Apply<F>::type is
// F<A1, ..., An>.
template <class List, class... Done>
struct UnpackTypeList;
template <class... Done>
struct UnpackTypeList<TypeListEnd, Done...> {
    template <template <class...> class F>
    using Apply = F<Done...>;
};
template <class Head, class Tail, class... Done>
struct UnpackTypeList<TypeList<Head, Tail>, Done...> : UnpackTypeList<Tail, Done..., Head> {};

template <class T, class Fn>
struct ConstructorKind {
    template <class... Args>
    struct Call {
        static_assert(std::is_same_v<Fn, int> || std::is_same_v<Fn, T *(*)(Args...)> ||
                          std::is_same_v<Fn, T *(*)(Args...) noexcept>,
                      "a constructor is plain (int) or a factory T *(*)(Args...)");
        static constexpr int NUM_ARGS = static_cast<int>(sizeof...(Args));

        static T *run(Fn function, Interpreter *interpreter, VariableStack &stack) {
            auto arguments = popExternArguments<Args...>(interpreter, stack);
            if constexpr (std::is_same_v<Fn, int>) {
                (void)function;
                return arguments.call([](auto &&...values) { return new T(values...); });
            } else {
                return arguments.call(function);
            }
        }
    };
};

}  // namespace ExternDetail

template <class T, class List, class Fn = int>
class ExternClassConstructor : public ExternClassConstructorBase<T> {
    using Kind = ExternDetail::ConstructorKind<T, Fn>;
    using Call = typename ExternDetail::UnpackTypeList<List>::template Apply<Kind::template Call>;

public:
    // A plain adapter.
    explicit ExternClassConstructor(const char *defaults) : function(0), defaults(defaults) {
        static_assert(std::is_same_v<Fn, int>, "a factory adapter needs its function");
    }
    // A factory adapter.
    ExternClassConstructor(Fn function, const char *defaults) : function(function), defaults(defaults) {}

    // Null when memory runs out.
    ExternClassConstructorBase<T> *clone() const override {
        return new ExternClassConstructor(function, defaults.chars());
    }
    int get_num_args() const override { return Call::NUM_ARGS; }
    const String &get_defaults() const override { return defaults.get(); }
    T *run(Interpreter *interpreter, VariableStack &stack) override { return Call::run(function, interpreter, stack); }

private:
    Fn function;
    ExternDefaults defaults;
};

}  // namespace Orvanel
