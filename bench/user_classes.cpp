// Script class objects: creating and releasing them (with their pending
// destructors), entering and leaving an object of a three-class chain,
// operator+ on an object through its script function, and member reads
// through an object value, on hand-built classes; then the same work done
// by a loaded script: objects made and dropped, plain, virtual and this
// method calls, operator+ on objects and member reads, per operation.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/ScriptFile.h"

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/UserClass.h"

using namespace Orvanel;

namespace {

// C derived from B derived from A; A has a member and C an operator+ that
// answers its right operand.
class Program {
public:
    // Builds the classes in dependency order: the context and global scope first, then A, B and C,
    // since each declare needs the id of its base. Members and the operator follow, and finish
    // comes last, once all three classes have their contents.
    Program() : interpreter(std::make_unique<Interpreter>()) {
        context = interpreter->enterContext();
        global = new NameSpace(nullptr, nullptr);
        interpreter->globalNameSpace = global;
        a = declare("A", -1);
        b = declare("B", a);
        c = declare("C", b);
        // addVariable returns an id that also carries the scope; indexOf keeps just the position
        // within A's scope, the form memberRead passes on together with A's id.
        member = NameSpace::indexOf(scope(a)->addVariable(Variable::INT, -1, "x"));
        NameSpace *body = scope(c);
        const int plus = body->addFunction("__operator+__", 2);
        // This reference points into body->functions, so no other function may be added to body
        // while it is in use. The parameters below go into the function's own scope and leave that
        // container alone.
        NameSpace::FunctionEntry &function = body->functions[NameSpace::indexOf(plus)];
        function.space = new NameSpace(body, nullptr);
        function.space->functionID = plus;
        const char *names[2] = {"left", "right"};
        int parameters[2];
        for (int i = 0; i < 2; i++) {
            NameSpace::Argument argument;
            // The same id is stored twice: in the argument record that describes the function, and
            // in parameters for the code emitted below.
            argument.id = parameters[i] = function.space->addVariable(Variable::INT, -1, names[i]);
            function.arguments.append(std::move(argument));
        }
        // The address must be taken before anything is emitted, so that it names the first word of
        // the function's code.
        body->functionAddresses[NameSpace::indexOf(plus)] = interpreter->code.size();
        // The first pop fills left and the second fills right, so the left operand is expected on
        // top of the stack. Pushing right again before OP_RET makes it the answer: for object + 3
        // the result is 3.
        interpreter->emit(OP_POPVAR, parameters[0], OP_POPVAR, parameters[1]);
        interpreter->emit(OP_PUSHVAR, parameters[1], OP_RET);
        // Bases are finished before the classes derived from them.
        for (int id : {a, b, c}) record(id)->finish();
    }
    ~Program() {
        // Clearing runs while the context is still entered; the interpreter itself is destroyed
        // after this body, when its unique_ptr member goes.
        interpreter->clear();
        interpreter->leaveContext();
    }

    UserClass *record(int id) { return interpreter->get_user_class(id); }

    std::unique_ptr<Interpreter> interpreter;
    ExecutionContext *context = nullptr;
    NameSpace *global = nullptr;
    // a, b and c hold full class ids, while member holds an index, so they are not
    // interchangeable.
    int a = 0, b = 0, c = 0, member = 0;

private:
    // Adds a class to the global scope and returns its id; a base of -1 means none. The entry gets
    // its scope, and the scope its class id, before the record is asked to take the base.
    int declare(const char *name, int base) {
        const int id = global->addClass(name);
        NameSpace::ClassEntry &entry = global->classes[NameSpace::indexOf(id)];
        entry.space = new NameSpace(global, name);
        entry.space->classID = id;
        if (base != -1) record(id)->setBaseClassID(base);
        return id;
    }
    NameSpace *scope(int id) { return global->classes[NameSpace::indexOf(id)].space; }
};

// Times the whole life of an object of class C: creation, the handover to a Variable, release and
// the pending destructors.
void createAndRelease(benchmark::State &state) {
    Program program;
    UserClass *record = program.record(program.c);
    for (auto _ : state) {
        {
            // The inner braces end the Variable's life before runDestructors is called, so the
            // object released in this pass is dealt with in the same pass and pending work does
            // not pile up across iterations.
            Variable object;
            const auto made = record->createObject();
            object.setUserClass(program.c, made.first, made.second);
            benchmark::DoNotOptimize(object);
        }
        program.interpreter->runDestructors(program.context);
    }
}

void enterAndLeave(benchmark::State &state) {
    Program program;
    UserClass *record = program.record(program.c);
    const auto made = record->createObject();
    for (auto _ : state) {
        // The two calls form a pair on the same object and context: the first enters it, the
        // second leaves it. Keep them together, so that each pass begins from the state the last
        // one began from.
        record->enterObject(made.first, made.second, program.context);
        record->get_object(made.first, made.second, program.context);
    }
}

void operatorPlus(benchmark::State &state) {
    Program program;
    Variable object, right, sum;
    const auto made = program.record(program.c)->createObject();
    object.setUserClass(program.c, made.first, made.second);
    right.setInt(3);
    for (auto _ : state) {
        // Reaches the hand-assembled __operator+__ of class C, which returns its right operand, so
        // sum becomes 3 and the cost is nearly all in the call.
        sum = object + right;
        benchmark::DoNotOptimize(sum);
    }
}

void memberRead(benchmark::State &state) {
    Program program;
    UserClass *record = program.record(program.c);
    const auto made = record->createObject();
    VariableStack &stack = *program.context->stack;
    for (auto _ : state) {
        // x is declared in A, so the read names A's id and index although the object is a C. The
        // pop below takes off the pushed value; without it the stack would grow with every pass.
        record->pushVariable(program.a, program.member, made.first, made.second, stack);
        benchmark::DoNotOptimize(stack.pop());
    }
}

// Each function of the script does one kind of work n times; the pending
// destructors of what it dropped run when its call returns.
const char *const SCRIPT = R"(
class Base {
    int x;
    virtual int get() { return x; }
    int twice() { return get() * 2; }
};
class Item : Base {
    int y;
    Item(int v) { x = v; y = v + 1; }
    ~Item() { x = 0; }
    int get() { return y; }
    int plain(int k) { return y + k; }
    Item operator+(Item a, Item b) { return new Item(a.y + b.y); }
};
int makeAndDrop(int n) {
    Item item;
    for (int i = 0; i < n; i++) item = new Item(i);
    item = 0;
    return n;
}
int plainCalls(int n) {
    Item item = new Item(1);
    int sum = 0;
    for (int i = 0; i < n; i++) sum += item.plain(i);
    return sum;
}
int virtualCalls(int n) {
    Base base = new Item(1);
    int sum = 0;
    for (int i = 0; i < n; i++) sum += base.get();
    return sum;
}
int thisCalls(int n) {
    Item item = new Item(1);
    int sum = 0;
    for (int i = 0; i < n; i++) sum += item.twice();
    return sum;
}
int operatorPlus(int n) {
    Item a = new Item(1);
    Item b = new Item(2);
    Item sum;
    for (int i = 0; i < n; i++) sum = a + b;
    return sum.y;
}
int memberReads(int n) {
    Item item = new Item(3);
    int sum = 0;
    for (int i = 0; i < n; i++) sum += item.y + item.x;
    return sum;
}
)";

// Large enough to spread the cost of one runFunctionByName call over many operations. The sum in
// plainCalls grows with the square of this: 1000 gives 501500, but about 65,500 would pass the
// range of a 32-bit int.
constexpr int OPERATIONS = 1000;

// Runs one script function per pass with n = OPERATIONS; the rate is per
// operation.
void scriptWork(benchmark::State &state, const char *function) {
    const OrvanelBench::ScriptFile file(SCRIPT);
    Interpreter interpreter;
    // The path is tested first, so load is not tried when the script could not be written.
    if (file.path.empty() || !interpreter.load(file.path.c_str())) {
        state.SkipWithError("the script does not load");
        return;
    }
    Variable count, result;
    count.setInt(OPERATIONS);
    // An untimed trial run checks the function before measuring. The script functions return
    // non-negative ints, for example 7000 from memberReads, where x is 3 and y is 4; another type
    // or a negative value counts as failure. Results of the timed runs are not checked.
    interpreter.runFunctionByName(result, function, 1, &count);
    if (result.type != Variable::INT || result.getIntSafe() < 0) {
        state.SkipWithError("the script function fails");
        return;
    }
    for (auto _ : state) {
        interpreter.runFunctionByName(result, function, 1, &count);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * OPERATIONS);
}

// The name passed here must match a function in SCRIPT that takes the count and returns an int.
void scriptMakeAndDrop(benchmark::State &state) { scriptWork(state, "makeAndDrop"); }
void scriptPlainCalls(benchmark::State &state) { scriptWork(state, "plainCalls"); }
void scriptVirtualCalls(benchmark::State &state) { scriptWork(state, "virtualCalls"); }
void scriptThisCalls(benchmark::State &state) { scriptWork(state, "thisCalls"); }
void scriptOperatorPlus(benchmark::State &state) { scriptWork(state, "operatorPlus"); }
void scriptMemberReads(benchmark::State &state) { scriptWork(state, "memberReads"); }

}  // namespace

BENCHMARK(createAndRelease);
BENCHMARK(enterAndLeave);
BENCHMARK(operatorPlus);
BENCHMARK(memberRead);
// The time shown for the script benchmarks covers a pass of 1000 operations, while the four above
// time a single one; compare them through the items rate.
BENCHMARK(scriptMakeAndDrop);
BENCHMARK(scriptPlainCalls);
BENCHMARK(scriptVirtualCalls);
BENCHMARK(scriptThisCalls);
BENCHMARK(scriptOperatorPlus);
BENCHMARK(scriptMemberReads);
