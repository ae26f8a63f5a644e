#pragma once
// A script thread: one call of a script function that runs cooperatively on
// whichever thread steps it. Every local of a function lives in the one set
// of values of its scope, so a thread carries its own copy of them and swaps
// it in around each step; array ids of the scope are shared with every other
// activation. A thread gives up control only by wait; a step that returns,
// or yields at its outermost level, finishes it.
#include <cstdint>

#include "core/FixedPool.h"
#include "core/Vector.h"
#include "script/runtime/StackFwd.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;
class NameSpace;
class Stream;
struct ExecutionContext;

class UserThread : public FixedPool<UserThread, 128> {
public:
    // A thread of function symbol id, taking the function's arguments from
    // the stack (first argument on top) and a snapshot of its locals. It
    // starts at the address the function was compiled at, never where a
    // yield left it. Throws for an id that names no compiled function; the
    // stack is unchanged then.
    UserThread(int functionID, VariableStack &stack);
    // The empty thread that a state restore fills.
    UserThread();
    virtual ~UserThread();

    UserThread(const UserThread &) = delete;
    UserThread &operator=(const UserThread &) = delete;

    // Swaps the thread's locals into the function scope, leaving the values
    // that were current on the stack underneath.
    void loadLocals(VariableStack &stack);
    // Takes the scope's values back into the thread and puts the values that
    // loadLocals left on the stack back into the scope.
    void saveLocals(VariableStack &stack);

    // One step as thread `index`: 1 to keep the thread (it waits, or it was
    // already waiting), 0 when it finished. The function's result, or the
    // value that wait passed, is popped.
    int run(int index, ExecutionContext *context);

    // The compiled-state cache record; the reader fills a thread made with
    // the restore constructor and throws its message for a damaged record.
    void saveState(Stream *stream) const;
    void restoreState(Stream *stream);

    Interpreter *owner = nullptr;
    int function = -1;  // symbol id; -1 for a thread made empty for a restore
    int address = -1;   // where the next step starts; -1 after every step
    // The call's arguments in stack order: element 0 is the deepest (the
    // last argument), the last element the first argument.
    Vector<Variable, int16_t> arguments;
    // The function scope's variable values as pushVariables orders them.
    Vector<Variable, int16_t> locals;
    // Steps of this thread now on the native stack, and whether it was killed
    // meanwhile: such a thread is deleted by the step that ends last.
    int running = 0;
    bool killed = false;

private:
    // The function's body scope; throws when the id names none.
    NameSpace *scope();
    // Pops count values into values, the first pop into the last element.
    static void popInto(Vector<Variable, int16_t> &values, int count, VariableStack &stack);
};

}  // namespace Orvanel
