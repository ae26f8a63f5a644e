#pragma once
// The bytecode machine of one Interpreter. It owns no program data: the
// tables it reads belong to the Interpreter and the stacks it uses to the
// execution context that each run is given. Every run keeps its own call
// frames and scratch values, so runs nest freely on one context
// (constructors, destructors, operator functions, callbacks).
#include "script/compiler/NameSpace.h"
#include "script/runtime/Stack.h"

namespace Orvanel {

class Interpreter;
struct ExecutionContext;

class Machine {
public:
    // Nested calls one run can hold; a call past the last frame is an error.
    static constexpr int MAX_FRAMES = 1024;
    // Runs nested on one thread (operator functions, constructors, callbacks
    // that run script code from inside an operation). Each keeps its frames
    // on the native stack, so endless nesting must end in an error before
    // the native stack does.
    static constexpr int MAX_NESTED_RUNS = 256;
    // Runs nested on the calling thread now: each run counts itself in.
    static inline thread_local int nestedRuns = 0;
    // Whether one more run can nest on the calling thread. A caller that
    // leaves out a run that would only return asks it first, so that the
    // limit's error still comes where that run would have raised it.
    static bool canNestRun() { return nestedRuns < MAX_NESTED_RUNS; }

    // One call level: the function whose locals it owns (null for the level
    // a run starts with and for plain code calls) and the code address where
    // the level continues. The current level's address is written only when
    // the level is left (a call, a wait) and read when it resumes.
    struct Frame {
        NameSpace::FunctionEntry *function;
        int address;
    };
    struct CallStack {
        int depth = 0;  // index of the current frame
        Frame frames[MAX_FRAMES];
    };

    // The frames of the innermost run on the calling thread; null outside
    // every run (the host's own level).
    static inline thread_local const CallStack *runningCalls = nullptr;
    // A member store through an object that runs without entering it,
    // from its `storebegin` to its `storemember`: the operations between
    // them only read and compute, so nothing sees that the object was not
    // entered, unless script code comes to run there (an operator of a
    // class, a destructor). Every run begins by entering the object of a store that
    // waits in the run it nests in, as the store's entry would have.
    struct WaitingStore {
        Machine *machine;
        ExecutionContext *context = nullptr;  // the run's, where the store began
        const Variable *handle = nullptr;  // its stack slot while the object waits unentered
        int classID = -1;                  // the class the store enters
        Variable *members = nullptr;       // the unentered object's, and how many there are
        int numMembers = 0;

        // Member id of the object while it waits unentered, where it has
        // that member; else null.
        Variable *member(int id) const {
            const int index = NameSpace::indexOf(id);
            return handle && index < numMembers ? &members[index] : nullptr;
        }
    };
    // The store of the innermost run on the calling thread.
    static inline thread_local WaitingStore *waitingStore = nullptr;
    // Enters the object of store now, where it waits unentered.
    void enterWaitingStore(WaitingStore &store);
    // `storebegin`, pc at its operand, out of the run loop: the store whose
    // object may stay unentered waits in store, or runs whole (a short form
    // with doubles) with the stores after it through the same object; else
    // the object is entered. The words run from pc.
    int beginStore(const int *pc, ExecutionContext *context, WaitingStore &store, Variable **variables,
                   const Variable *constants, const Variable *scratch);

    // The calling thread's call level: every frame of a nested run counts
    // above every frame of the run it nests in, and the host is level 0.
    static int callLevel() { return runningCalls ? nestedRuns * MAX_FRAMES + runningCalls->depth : 0; }
    // The deepest call level at which an object released on the calling
    // thread waits for its destructors (see UserClass::queueRelease); -1
    // when none waits. A loop's jump back and a return test it alone.
    static inline thread_local int pendingLevel = -1;
    // The objects released at the current call level or deeper: their
    // destructors run and they are freed, the way the pass at the end of a
    // host call does. Runs only where no expression is being evaluated at
    // that level (a return, a loop's next round); false when nothing ran.
    // The level is compared here: an object released in a caller (a loop's
    // old object that waits for the loop's next round) keeps pendingLevel
    // set while every return below it finds nothing of its own.
    static bool releasePending(ExecutionContext *context) {
        return pendingLevel >= callLevel() && releasePendingHere(context);
    }
    // releasePending once the level holds.
    static bool releasePendingHere(ExecutionContext *context);

    explicit Machine(Interpreter *owner);
    virtual ~Machine();

    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // Runs from the code address until the outermost frame returns or a wait
    // leaves the run, on the context's stacks. A function's result is left on
    // top of the VM stack; errors leave as thrown message texts.
    void run(int address, ExecutionContext *context);

    // Handlers of the operations whose callee is chosen at run time, and of
    // the user-class method calls. Each is entered with position at its first
    // operand word and with the current frame's address already set to the
    // instruction after it. A frame call pushes a new frame, a jump rewrites
    // the current frame's address; the run then continues at the current
    // frame's address with the Interpreter's tables read again.
    void do_callfd(int position, CallStack &calls, ExecutionContext *context);
    void do_callft(int position, CallStack &calls, ExecutionContext *context);
    // The method calls answer the callee's code address.
    int do_callucf(int position, CallStack &calls, ExecutionContext *context);
    int do_callucfv(int position, CallStack &calls, ExecutionContext *context);
    int do_callthisv(int position, CallStack &calls, ExecutionContext *context);
    void do_callccd(int position, CallStack &calls, ExecutionContext *context);
    void do_callcfd(int position, CallStack &calls, ExecutionContext *context);
    void do_callcd(int position, CallStack &calls, ExecutionContext *context);
    void do_gotod(int position, CallStack &calls, ExecutionContext *context);

    // Script function calls, shared by the loop and the handlers.
    //
    // The record of function symbol id, and its current entry address (from
    // its scope's current function-address table, so a function that yielded
    // resumes after its yield).
    NameSpace::FunctionEntry &getFunction(int functionID);
    int getEntryAddress(int functionID);
    // A frame call of function symbol id: counter, spill of a running
    // activation with its parameter count of arguments parked meanwhile,
    // and a new frame at the entry address. The caller has stored its
    // continuation in the current frame.
    void callFunction(CallStack &calls, int functionID, VariableStack &stack);
    // One more active call; when the function was already running, its locals
    // go to the stack below the numArguments values on top.
    void enterFunction(NameSpace::FunctionEntry &function, int numArguments, VariableStack &stack);
    // One active call less; when the function is still running, its spilled
    // locals come back. keepResult keeps the top value above them;
    // by-reference parameters keep the values this activation gave them.
    void leaveFunction(NameSpace::FunctionEntry &function, int keepResult, VariableStack &stack);
    // A new current frame; throws when every frame is in use.
    void pushFrame(CallStack &calls, NameSpace::FunctionEntry *function, int address);
    // Native code's call of function symbol id at address, run to its end,
    // with the numArguments values on top as its arguments; its result is
    // left on top. It counts as an active call like a frame call; on an
    // error the counter comes down and the interrupted activation's locals
    // come back before the error goes on.
    void runFunction(int functionID, int address, int numArguments, ExecutionContext *context);

private:
    // Operations 65 and 66: pops the object and runs method `function` of
    // extern class classIndex on it, leaving the method's result.
    void callExternMethod(int classIndex, int function, VariableStack &stack);
    // Operation 64: constructs an object of an extern class and pushes its handle.
    void constructExtern(int classIndex, int constructor, VariableStack &stack);
    // Operation 34: the most-derived current object of class classID.
    void pushThis(int classID, VariableStack &stack);
    // Operation 181: saves the chain of every frame in the waits list,
    // innermost first, undoing the counters and spills of their functions.
    void suspend(CallStack &calls, ExecutionContext *context);
    // The user-class object value of operations 29 to 33 and 48 to 50, of
    // class classID or derived from it; its class record.
    UserClass *objectClass(const Variable &value, int classID, bool checkClass);
    // Operation 49: leaves the object below the result, whose slot the
    // result then takes; inline for the loop (MachineMethodCalls.h). The
    // stack is the VariableStack or a local copy of its top.
    template <class S>
    void leaveKeeping(int classID, S &stack, ExecutionContext *context);

    Interpreter *interpreter;

    // The store waiting in this machine's runs: only the innermost run's
    // can wait (a run begins by entering the object of the one it nests
    // in), and a run leaves none waiting when it ends. Kept here, not in
    // the run's frame: a local there cost the run loop registers.
    WaitingStore waiting{this};

    // The member stores that ran their operations one by one last time, by
    // the address of their `enterobject` operand: the in-place store
    // (MachineMemberStore.h) takes only doubles and declines a site's form
    // (a handle stored, a call, a text, a longer computation) every time,
    // so a site it declined once goes straight to the entry and the leave
    // instead of paying for the attempt again. Only a hint: a stale or overwritten entry changes the speed of
    // one store, never its effect, since both ways do the same.
    static constexpr int DECLINED_STORES = 64;
    const int *declinedStores[DECLINED_STORES] = {};
    static int declinedSlot(const int *operand) {
        return static_cast<int>((reinterpret_cast<uintptr_t>(operand) >> 2) % DECLINED_STORES);
    }
};

}  // namespace Orvanel
