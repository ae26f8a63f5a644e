// Run-time expressions: source text compiled into the running program,
// evaluated any number of times and removed again. An expression is one
// expression, whose value each run answers, or a block in braces with a
// scope of its own whose names the host can look up (see
// InterpreterExpressionNames.cpp).
#include <cstring>

#include "core/Log.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassCurrents.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Optimizer.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// The preprocessed text starts a block when its first character that is
// not blank is '{'; the braces that open and close it become blanks, so the
// statements inside compile into the block's own scope.
bool unwrapBlock(char *text) {
    char *first = text;
    while (Parser::isBlank(*first)) first++;
    if (*first != '{') return false;
    char *last = strrchr(first, '}');
    *first = ' ';
    if (last && last != first) *last = ' ';
    return true;
}

// Every script value of the program that holds an object of the class
// becomes int 0, and no instance entry restores one: the class is about to
// lose its scope.
void dropClassValues(Interpreter *interpreter, int classID, ExecutionContext *context) {
    interpreter->globalNameSpace->removeUserClass(classID);
    for (int i = 0; i < interpreter->userArrays.size(); i++)
        if (UserArray *array = interpreter->userArrays[i]) array->removeUserClass(classID);
    VariableStack &stack = *context->stack;
    for (int i = 0; i < VariableStack::CAPACITY; i++) {
        Variable &value = stack[i];
        if (value.getType() == Variable::USER_CLASS && value.payload.handle.classID == classID) value.setInt(0);
    }
    InstanceStack &instances = *context->instanceStack;
    // Entries above the top are unused (never written, or written again
    // before they are read).
    for (int i = 0; i <= instances.top && i < InstanceStack::CAPACITY; i++)
        if (instances.entries[i].classID == classID) instances.entries[i].switched = 0;
    if (const UserClass *record = interpreter->get_user_class(classID)) record->forgetEntries(&instances);
}

}  // namespace

// Everything the text changes in the preprocessor (defines, pragmas, the
// line map) and its labels vanish afterwards, also after a failure; the
// goto fixups a failed text left are dropped as well, or the next
// compilation would try to resolve them.
int Interpreter::addExpression(const char *source, int flag) {
    ExecutionContext *context = tryEnterContext();
    if (!context) return -1;
    Parser::Settings savedSettings;
    Map<String, int> savedLabels;
    try {
        savedSettings = parser.getSettings();
        savedLabels = labels;
    } catch (const char *message) {
        Log::error("%s", message);
        leaveContext();
        return -1;
    }
    parser.clearFiles();
    braceDepth = 0;
    compilePosition = -1;
    const int numClasses = userClasses.size();
    const int begin = code.size();

    char *text = nullptr;
    int result = -1;
    try {
        parser.addDefaultDefines();
        text = source ? parser.preprocessor(source, "memory") : nullptr;
        if (!text) throwError("Interpreter::addExpression(): can't parse expression\n");
        if (!globalNameSpace) {
            globalNameSpace = new NameSpace(nullptr, nullptr);
            globalNameSpace->addBuiltinConstants();
        }
        int scopeID = -1;
        if (unwrapBlock(text)) {
            NameSpace *scope = new NameSpace(globalNameSpace, nullptr);
            scopeID = scope->id;
            // With flag 0 the block does not see the script's global names.
            if (flag == 0) scope->parent = nullptr;
            try {
                parse(text, scope);
            } catch (...) {
                scope->parent = globalNameSpace;
                throw;
            }
            scope->parent = globalNameSpace;
            emit(OP_RET0);
        } else {
            parse_expression(text, globalNameSpace);
            emit(OP_RET);
        }
        braceDepth = 0;
        compilePosition = -1;
        for (auto &fixup : gotoFixups) {
            const auto *label = labels.find(fixup.value);
            if (!label) throwError("Interpreter::addExpression(): can't find \"%s\" label\n", fixup.value.get());
            if (fixup.key < begin || fixup.key >= code.size())
                throwError("Interpreter::addExpression(): bad goto position %d\n", fixup.key);
            code[fixup.key] = label->value;
        }
        gotoFixups.clear();
        if (scopeID != -1) nameSpaces[scopeID]->check(1);
        if (!parser.isPragma("no_optimize")) optimizer->optimize(begin);
        for (int i = numClasses; i < userClasses.size(); i++)
            if (userClasses[i]) userClasses[i]->finish();
        ExpressionEntry entry{0, -1, begin, code.size(), scopeID};
        if (begin + 1 < code.size() && (code[begin] & 0xff) == OP_RETC) entry.constant = code[begin + 1];
        result = expressions.append(entry);
    } catch (const char *message) {
        reportCompileError(message, context, text);
        gotoFixups.clear();
        braceDepth = 0;
        compilePosition = -1;
        result = -1;
    }
    labels = static_cast<Map<String, int> &&>(savedLabels);
    parser.setSettings(static_cast<Parser::Settings &&>(savedSettings));
    leaveContext();
    delete[] text;
    return result;
}

// A constant needs no machine. Otherwise the stacks are put back to exactly
// what was found, raised as well as lowered: an expression run from a
// running script (after an error reset the stacks) must leave the outer run
// its operands.
Variable Interpreter::runExpression(int id) {
    Variable result;
    result.setInt(0);
    if (id >= 0 && id < expressions.size() && !expressions[id].removed && expressions[id].constant != -1) {
        result.set(constants[expressions[id].constant]);
        return result;
    }
    ExecutionContext *context = tryEnterContext();
    if (!context) return result;
    const int stackTop = context->stack->getTop();
    const int instanceTop = context->instanceStack->top;
    const int intStackSize = context->intStack->size();
    ClassCurrents currents;
    if (instanceTop >= 0) currents.save(this);
    try {
        if (id < 0 || id >= expressions.size()) throwError("Interpreter::runExpression(): bad expression id %d\n", id);
        if (expressions[id].removed) throwError("Interpreter::runExpression(): expression is removed\n");
        machine->run(expressions[id].begin, context);
        if (context->wait) context->waits->append(-1);
        if (context->stack->getTop() != stackTop + 1)
            throwError("Interpreter::runExpression(): depth of stack is not zero\n");
        if (context->instanceStack->top != instanceTop)
            throwError("Interpreter::runExpression(): depth of instance is not zero\n");
        result.set(context->stack->pop());
    } catch (const char *message) {
        reportError(message, context, stackTop, instanceTop, intStackSize, &currents);
        result.setInt(0);
    }
    context->stack->setTop(stackTop);
    context->instanceStack->top = static_cast<short>(instanceTop);
    if (context->intStack->size() > intStackSize) context->intStack->resize(intStackSize);
    leaveContext();
    return result;
}

// The steps keep their order: values of the block's classes go first, then
// the pending destructors run while the class code still exists, then the
// scope goes. Errors are printed and removal goes on. The code shrinks back
// only when nothing was compiled after the expression, the removal
// completed, and the block declared no class: a class keeps operator and
// destructor addresses in that range, and later code would be written there.
void Interpreter::removeExpression(int id) {
    ExecutionContext *context = tryEnterContext();
    if (!context) return;
    if (id < 0 || id >= expressions.size()) {
        Log::error("Interpreter::removeExpression(): bad expression id %d\n", id);
        leaveContext();
        return;
    }
    if (expressions[id].removed) {
        Log::error("Interpreter::removeExpression(): expression is already removed\n");
        leaveContext();
        return;
    }
    bool declaresClasses = false;
    try {
        const int scopeID = expressions[id].scope;
        NameSpace *scope = scopeID >= 0 && scopeID < nameSpaces.size() ? nameSpaces[scopeID] : nullptr;
        if (scope) {
            VectorStack<NameSpace *, 128> scopes;
            scope->getChildren(scopes);
            for (NameSpace *nested : scopes) {
                for (int j = 0; j < nested->classes.size(); j++) {
                    declaresClasses = true;
                    dropClassValues(this, NameSpace::makeID(j, nested->id), context);
                }
            }
        }
        runDestructors(context);
        expressions.markRemoved(id);
        if (scope) {
            delete scope;
            if (scopeID < nameSpaces.size()) nameSpaces[scopeID] = nullptr;
        }
    } catch (const char *message) {
        Log::error("%s", message);
    }
    const ExpressionEntry &entry = expressions[id];
    if (entry.removed && !declaresClasses && code.size() == entry.end && entry.begin <= entry.end) {
        code.resize(entry.begin);
        if (sourceMap.size() > entry.begin) sourceMap.resize(entry.begin);
    }
    functionCache.clear();
    leaveContext();
}

}  // namespace Orvanel
