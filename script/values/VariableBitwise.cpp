// Integer bitwise operators and shifts in place, and the value-returning
// form of every in-place binary operator. These never run a script class's
// operator functions.
#include "script/values/NumberArithmetic.h"
#include "script/values/VariableOperators.h"

namespace Orvanel {

using namespace VariableOperators;
using NumberArithmetic::Bit;
using NumberArithmetic::combineBits;

namespace {

template <Bit op>
constexpr const char *methodName() {
    if constexpr (op == Bit::AND) return "band";
    if constexpr (op == Bit::OR) return "bor";
    if constexpr (op == Bit::XOR) return "bxor";
    if constexpr (op == Bit::SHL) return "shl";
    return "shr";
}

// Integers take the machine's inline rules (NumberArithmetic::intoBits);
// shifts also take an int vector shifted by an int.
template <Bit op>
void bitwise(Variable &left, const Variable &right) {
    // An int or a long holds no reference: the tag and the number are
    // written as they are, without the setter's release.
    if (NumberArithmetic::intoBits<op>(left, left, right)) return;
    const int l = left.type;
    const int r = right.type;
    if constexpr (op == Bit::SHL || op == Bit::SHR) {
        if (isIntVector(l) && r == Variable::INT) {
            int32_t *a = left.payload.iv4.v;
            for (int i = 0; i < vectorSize(l); i++) a[i] = combineBits<op, int32_t, uint32_t>(a[i], right.scalar.i);
            return;
        }
    }
    badOperands(methodName<op>(), left, right);
}

// A copy of the left value takes the operator; when it throws the copy is
// destroyed on the way out and the left value was never touched.
template <void (Variable::*op)(const Variable &)>
Variable applied(const Variable &left, const Variable &right) {
    Variable result(left);
    (result.*op)(right);
    return result;
}

}  // namespace

void Variable::band(const Variable &right) {
    bitwise<Bit::AND>(*this, right);
}

void Variable::bor(const Variable &right) {
    bitwise<Bit::OR>(*this, right);
}

void Variable::bxor(const Variable &right) {
    bitwise<Bit::XOR>(*this, right);
}

void Variable::shl(const Variable &right) {
    bitwise<Bit::SHL>(*this, right);
}

void Variable::shr(const Variable &right) {
    bitwise<Bit::SHR>(*this, right);
}

Variable Variable::operator+(const Variable &right) const {
    return applied<&Variable::add>(*this, right);
}

Variable Variable::operator-(const Variable &right) const {
    return applied<&Variable::sub>(*this, right);
}

Variable Variable::operator*(const Variable &right) const {
    return applied<&Variable::mul>(*this, right);
}

Variable Variable::operator/(const Variable &right) const {
    return applied<&Variable::div>(*this, right);
}

Variable Variable::operator%(const Variable &right) const {
    return applied<&Variable::mod>(*this, right);
}

Variable Variable::operator&(const Variable &right) const {
    return applied<&Variable::band>(*this, right);
}

Variable Variable::operator|(const Variable &right) const {
    return applied<&Variable::bor>(*this, right);
}

Variable Variable::operator^(const Variable &right) const {
    return applied<&Variable::bxor>(*this, right);
}

Variable Variable::operator<<(const Variable &right) const {
    return applied<&Variable::shl>(*this, right);
}

Variable Variable::operator>>(const Variable &right) const {
    return applied<&Variable::shr>(*this, right);
}

}  // namespace Orvanel
