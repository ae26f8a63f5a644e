// Script arrays: the stack discipline of each method row, one small entry per
// row. The machine reaches a row through the table by the row number the
// compiler resolved, so a call runs no name lookup and no shared switch, and
// an entry saves only the registers its own method needs.
#include "script/values/UserArray.h"

#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

using Stack = VariableStack;

// A1 is the top entry, A2 the one below, A3 the one below that. A row writes
// its result over an argument, into a new entry, or leaves its last argument
// as it was; rows without a result push int 0. Int results go in without a
// call when the entry they replace holds no reference.
inline int intArgument(const Variable &value) { return UserArray::intOf(value); }

void pushInt(UserArray &array, Stack &stack, int value) { stack.push().setInt(value, array.interpreter); }

void rowId(UserArray &array, int id, Stack &stack) { pushInt(array, stack, id); }
void rowSize(UserArray &array, int, Stack &stack) { pushInt(array, stack, array.size()); }
void rowResize(UserArray &array, int, Stack &stack) { array.resize(intArgument(stack.top())); }
void rowAllocate(UserArray &array, int, Stack &stack) { array.allocate(intArgument(stack.top())); }
void rowClear(UserArray &array, int, Stack &stack) {
    array.clear();
    pushInt(array, stack, 0);
}
void rowDelete0(UserArray &array, int, Stack &stack) {
    array.delete_0();
    pushInt(array, stack, 0);
}
void rowDelete2(UserArray &array, int, Stack &stack) {
    array.delete_2(intArgument(stack.get(0)), intArgument(stack.get(1)));
    stack.drop(1);
}
void rowAppend1(UserArray &array, int, Stack &stack) { array.append_1(stack.top()); }
void rowAppend2(UserArray &array, int, Stack &stack) {
    array.append_2(stack.get(0), stack.get(1));
    stack.drop(1);
}
void rowAppend3(UserArray &array, int, Stack &stack) {
    array.append_3(intArgument(stack.get(0)), intArgument(stack.get(1)), intArgument(stack.get(2)));
    stack.drop(2);
}
void rowRemove0(UserArray &array, int, Stack &stack) {
    array.remove_0();
    pushInt(array, stack, 0);
}
void rowRemove1(UserArray &array, int, Stack &stack) { array.remove_1(stack.top()); }
void rowRemove2(UserArray &array, int, Stack &stack) {
    array.remove_2(intArgument(stack.get(0)), intArgument(stack.get(1)));
    stack.drop(1);
}
void rowRemoveFast(UserArray &array, int, Stack &stack) { array.removeFast(intArgument(stack.top())); }
void rowTake(UserArray &array, int, Stack &stack) { array.do_take(stack.top(), stack.top()); }
void rowSet(UserArray &array, int, Stack &stack) {
    array.setAt(intArgument(stack.get(0)), stack.get(1));
    stack.drop(1);
}
void rowGet(UserArray &array, int, Stack &stack) { array.getAt(intArgument(stack.top()), stack.top()); }
void rowKey(UserArray &array, int, Stack &stack) { array.key(intArgument(stack.top()), stack.top()); }
void rowFind1(UserArray &array, int, Stack &stack) { array.find(stack.top(), nullptr, stack.top()); }
void rowFind2(UserArray &array, int, Stack &stack) {
    array.find(stack.get(0), &stack.get(1), stack.get(1));
    stack.drop(1);
}
void rowCheck1(UserArray &array, int, Stack &stack) { array.check_1(stack.top(), stack.top()); }
void rowCheck2(UserArray &array, int, Stack &stack) {
    array.check_2(stack.get(0), stack.get(1), stack.get(1));
    stack.drop(1);
}
void rowLeft(UserArray &array, int, Stack &stack) {
    int index = array.left(stack.top());
    stack.top().setInt(index, array.interpreter);
}
void rowRight(UserArray &array, int, Stack &stack) {
    int index = array.right(stack.top());
    stack.top().setInt(index, array.interpreter);
}
void rowCompare(UserArray &array, int, Stack &stack) {
    int equal = array.compare(intArgument(stack.top()));
    stack.top().setInt(equal, array.interpreter);
}
void rowCopy(UserArray &array, int, Stack &stack) { array.copy(intArgument(stack.top())); }
void rowSwap1(UserArray &array, int, Stack &stack) { array.swap_1(intArgument(stack.top())); }
void rowSwap2(UserArray &array, int, Stack &stack) {
    array.swap_2(stack.get(0), stack.get(1));
    stack.drop(1);
}
void rowMerge(UserArray &array, int, Stack &stack) { array.merge(intArgument(stack.top())); }
void rowSort0(UserArray &array, int, Stack &stack) {
    array.sort_0();
    pushInt(array, stack, 0);
}
void rowSort1(UserArray &array, int, Stack &stack) { array.sort_1(intArgument(stack.top())); }
void rowLerp(UserArray &array, int, Stack &stack) {
    array.lerp(intArgument(stack.get(0)), intArgument(stack.get(1)), stack.get(2));
    stack.drop(2);
}
void rowStep(UserArray &array, int, Stack &stack) { array.step(intArgument(stack.top())); }
void rowTypeinfo(UserArray &array, int, Stack &stack) {
    StringStack<256> text = array.do_typeinfo();
    stack.push().setString(text);
}
void rowCall(UserArray &array, int, Stack &stack) { array.do_call(stack); }

}  // namespace

// In the order of the method table's rows.
const UserArray::Row UserArray::rows[NUM_FUNCTIONS] = {
    rowId,     rowSize,   rowResize, rowAllocate, rowClear,   rowDelete0,    rowDelete2,  rowAppend1,  rowAppend2,
    rowAppend3, rowRemove0, rowRemove1, rowRemove2, rowRemoveFast, rowTake, rowSet,      rowGet,      rowKey,
    rowFind1,  rowFind2,  rowCheck1, rowCheck2,   rowLeft,    rowRight,      rowCompare,  rowCopy,     rowSwap1,
    rowSwap2,  rowMerge,  rowSort0,  rowSort1,    rowLerp,    rowStep,       rowTypeinfo, rowCall,
};

void UserArray::unknownFunction() { throwError("UserArray::runFunction(): unknown function\n"); }

}  // namespace Orvanel
