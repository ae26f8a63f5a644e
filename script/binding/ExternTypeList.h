#pragma once
// Compile-time spelling of an adapter's types, and the signature of a native
// function pointer taken apart, so that an adapter type follows from the
// function type alone.
#include <cstddef>

namespace Orvanel {

// TypeList<A, TypeList<B, TypeListEnd>> lists A, then B.
struct TypeListEnd {};
template <class Head, class Tail>
struct TypeList {};

namespace ExternDetail {

template <class... T>
struct BuildTypeList {
    using type = TypeListEnd;
};
template <class Head, class... Tail>
struct BuildTypeList<Head, Tail...> {
    using type = TypeList<Head, typename BuildTypeList<Tail...>::type>;
};

}  // namespace ExternDetail

// The nested list of the given types.
template <class... T>
using MakeTypeList = typename ExternDetail::BuildTypeList<T...>::type;

// Result and parameters of a free function pointer type; noexcept functions
// are taken like any other.
template <class Fn>
struct ExternSignature;

template <class R, class... Args>
struct ExternSignature<R (*)(Args...)> {
    using Result = R;
    // Result first, then the parameters.
    using List = MakeTypeList<R, Args...>;
    // The parameters only.
    using Parameters = MakeTypeList<Args...>;
    static constexpr int NUM_ARGS = static_cast<int>(sizeof...(Args));
};
template <class R, class... Args>
struct ExternSignature<R (*)(Args...) noexcept> : ExternSignature<R (*)(Args...)> {};

}  // namespace Orvanel
