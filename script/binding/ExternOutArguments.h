#pragma once
// Parameters that native code writes into, and list results.
//
// A compiled call passes what the script named through a one-element
// script array that the call site keeps for that argument (a "cell"): the
// argument is the bitwise complement of the array's id, so it is never the
// int 0, which still passes null where the parameter is a pointer. The
// native callable works on a temporary of the parameter's own type, which
// starts from the cell's value when that already has the type (else from
// zero); after the callable returns, and only then, the temporary goes back
// into the cell, from where the call site copies it into the variable,
// element or member. A throwing callable writes nothing.
//
// An int list parameter (Vector<int> & or *) takes a script vector array in
// the same encoded form: its elements are read as ints before the call, and
// afterwards the same array is emptied and filled with the list, in order.
//
// A list result (const Vector<String> &, or of object pointers) is written
// into the array whose encoded id a compiled call left just below the
// arguments; the call's value is then that array's id.
//
// Values of any other form keep the conversion messages of object
// parameters: a dynamic call that hands plain values to these parameters
// fails exactly as it did before the cells existed.
#include <cstdint>
#include <type_traits>

#include "core/String.h"
#include "core/Vector.h"
#include "script/binding/ExternCallShape.h"
#include "script/binding/ExternTypeId.h"
#include "script/binding/ExternValues.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;

template <class P>
struct ExternArgument;

namespace ExternCells {

// The id of the array a written-back argument names: -1 for the int 0 when
// nullable (a reference throws the object-is-NULL text instead); the
// complement of a live vector array's id with at least minSize elements;
// any other value throws the object conversion message for pointerType.
int arrayOf(Interpreter *interpreter, const Variable &slot, const ExternTypeId &pointerType, bool nullable,
            int minSize);
// The first element of a cell array, null once it is gone or emptied.
Variable *cell(Interpreter *interpreter, int id);
// Every element of a vector array as an int (getIntSafe, in order).
void readInts(Interpreter *interpreter, int id, Vector<int> &list);
// The vector array emptied, then filled with the ints; nothing when the
// array is no longer a vector.
void writeInts(Interpreter *interpreter, int id, const Vector<int> &list);
// The array a list result goes into: the encoded id just below the popped
// arguments; throws when the call was not compiled where an array is
// expected (a list result has no single-value form).
int listTarget(Interpreter *interpreter, VariableStack &stack, const char *typeName);
// The target vector emptied and resized to count elements.
Vector<Variable> &resetList(Interpreter *interpreter, int id, int count);
// A native object as a list element: the handle an X * result would give.
void storeObject(Interpreter *interpreter, Variable &slot, const ExternTypeId &pointerType, const void *object);

}  // namespace ExternCells

// Types that travel through a cell: the math values and int, never const.
template <class V>
concept ExternCellValue = !std::is_const_v<V> && (ExternMathValue<V> || std::is_same_v<V, int>);

namespace ExternDetail {

template <class V>
V readCell(const Variable &cell) {
    if constexpr (std::is_same_v<V, int>) {
        return cell.getType() == Variable::INT ? cell.scalar.i : 0;
    } else {
        if (cell.getType() != ExternValue<V>::TYPE_TAG) return V();
        return ExternValue<V>::get(const_cast<Variable &>(cell));
    }
}

template <class V>
void writeCell(Variable &cell, const V &value) {
    if constexpr (std::is_same_v<V, int>)
        cell.setInt(value);
    else
        ExternValue<V>::set(cell, value);
}

// The temporary of one written-back value and the cell it came from.
template <class V, bool NULLABLE>
struct CellArgument {
    CellArgument(Interpreter *interpreter, Variable &slot)
        : id(ExternCells::arrayOf(interpreter, slot, ExternTypeId::get<V *>(), NULLABLE, 1)) {
        if (id >= 0) value = readCell<V>(*ExternCells::cell(interpreter, id));
    }
    void finish(Interpreter *interpreter) {
        if (id < 0) return;
        if (Variable *target = ExternCells::cell(interpreter, id)) writeCell(*target, value);
    }
    int id;
    V value{};
};

template <bool NULLABLE>
struct IntListArgument {
    IntListArgument(Interpreter *interpreter, Variable &slot)
        : id(ExternCells::arrayOf(interpreter, slot, ExternTypeId::get<Vector<int> *>(), NULLABLE, 0)) {
        if (id >= 0) ExternCells::readInts(interpreter, id, list);
    }
    void finish(Interpreter *interpreter) {
        if (id >= 0) ExternCells::writeInts(interpreter, id, list);
    }
    int id;
    Vector<int> list;
};

}  // namespace ExternDetail

template <ExternCellValue V>
struct ExternArgument<V &> : ExternDetail::CellArgument<V, false> {
    using ExternDetail::CellArgument<V, false>::CellArgument;
    V &get() { return this->value; }
};

template <ExternCellValue V>
struct ExternArgument<V *> : ExternDetail::CellArgument<V, true> {
    using ExternDetail::CellArgument<V, true>::CellArgument;
    V *get() { return this->id >= 0 ? &this->value : nullptr; }
};

template <>
struct ExternArgument<Vector<int> &> : ExternDetail::IntListArgument<false> {
    using IntListArgument::IntListArgument;
    Vector<int> &get() { return list; }
};

template <>
struct ExternArgument<Vector<int> *> : ExternDetail::IntListArgument<true> {
    using IntListArgument::IntListArgument;
    Vector<int> *get() { return id >= 0 ? &list : nullptr; }
};

// How each parameter type is compiled; plain values by default.
template <class P>
struct ExternParameterShape {
    static constexpr bool VALUE = false, LIST = false, NULLABLE = false;
};
template <ExternCellValue V>
struct ExternParameterShape<V &> {
    static constexpr bool VALUE = true, LIST = false, NULLABLE = false;
};
template <ExternCellValue V>
struct ExternParameterShape<V *> {
    static constexpr bool VALUE = true, LIST = false, NULLABLE = true;
};
template <>
struct ExternParameterShape<Vector<int> &> {
    static constexpr bool VALUE = false, LIST = true, NULLABLE = false;
};
template <>
struct ExternParameterShape<Vector<int> *> {
    static constexpr bool VALUE = false, LIST = true, NULLABLE = true;
};

// List results: texts, or native objects by pointer.
template <class R>
struct ExternListResult {
    static constexpr bool KNOWN = false;
};
template <class E>
requires std::is_same_v<E, String> || std::is_pointer_v<E>
struct ExternListResult<const Vector<E> &> {
    static constexpr bool KNOWN = true;
    static void store(Interpreter *interpreter, VariableStack &stack, const Vector<E> &list) {
        const int id = ExternCells::listTarget(interpreter, stack, ExternTypeId::get_name<Vector<E>>());
        Vector<Variable> &out = ExternCells::resetList(interpreter, id, list.size());
        for (int i = 0; i < list.size(); i++) {
            if constexpr (std::is_same_v<E, String>)
                out[i].setString(list[i]);
            else
                ExternCells::storeObject(interpreter, out[i], ExternTypeId::get<std::remove_cv_t<std::remove_pointer_t<E>> *>(),
                                         list[i]);
        }
        stack.push().setInt(id);
    }
};

template <class R, class... Args>
constexpr ExternCallShape externCallShape() {
    ExternCallShape shape;
    uint32_t bit = 1;
    [[maybe_unused]] auto add = [&](bool value, bool list, bool nullable) {
        if (value) shape.values |= bit;
        if (list) shape.lists |= bit;
        if (nullable && (value || list)) shape.nullable |= bit;
        bit <<= 1;
    };
    (add(ExternParameterShape<Args>::VALUE, ExternParameterShape<Args>::LIST, ExternParameterShape<Args>::NULLABLE),
     ...);
    shape.listResult = ExternListResult<R>::KNOWN;
    return shape;
}

}  // namespace Orvanel
