// Cooperative script threads seen from a script: the thread running now,
// whether an index holds a thread, killing one, and stepping them all.
// The machine hands these built-ins its Interpreter and VM stack.
#include "script/library/BuiltinLanguage.h"
#include "script/runtime/Interpreter.h"

namespace Orvanel {
namespace Builtin {

void get_thread(Interpreter *interpreter, VariableStack &stack) {
    const int thread = interpreter->getThread();
    stack.push().setInt(thread);
}

// The index is replaced by the answer. An index outside the table throws.
void is_thread(Interpreter *interpreter, VariableStack &stack) {
    Variable &id = stack.top();
    id.setInt(interpreter->isThread(id.getIntSafe()));
}

// A thread may kill itself: the runtime deletes it once its step ends.
void kill_thread(Interpreter *interpreter, VariableStack &stack) {
    Variable &id = stack.top();
    id.setInt(interpreter->killThread(id.getIntSafe()));
}

// Resumes the call chains stopped at wait, then steps every live thread;
// 0 when an error was caught and printed on the way. The answer is pushed
// after the run, which leaves the stack as it found it.
void run_threads(Interpreter *interpreter, VariableStack &stack) {
    const int done = interpreter->runWaits();
    stack.push().setInt(done);
}

}  // namespace Builtin
}  // namespace Orvanel
