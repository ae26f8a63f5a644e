// Run-time expressions through the Interpreter: compiling single expressions
// and blocks into the running program, constants answered without the
// machine, the block's scope and its name queries, visibility of the
// script's globals, labels, what the text's defines and pragmas leave
// behind, running from inside a running script, and removal.
#include <gtest/gtest.h>

#include <string>

#include "core/Blob.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {
namespace {

using ScriptTest::stderrOf;

std::string thrownBy(const std::function<void()> &call) {
    try {
        call();
    } catch (const char *message) {
        return message;
    }
    return "";
}

// What running, removing and naming an id print or throw, in that order.
std::string answersOf(Interpreter &interpreter, int id) {
    std::string answers = stderrOf([&] { interpreter.runExpression(id); });
    answers += stderrOf([&] { interpreter.removeExpression(id); });
    return answers + thrownBy([&] { interpreter.getExpressionName(id); });
}

const std::string REMOVED_ANSWERS = "Interpreter::runExpression(): expression is removed\n"
                                    "Interpreter::removeExpression(): expression is already removed\n"
                                    "Interpreter::getExpressionName(): expression is removed\n";

std::string badAnswers(int id) {
    const std::string suffix = "(): bad expression id " + std::to_string(id) + "\n";
    return "Interpreter::runExpression" + suffix + "Interpreter::removeExpression" + suffix +
           "Interpreter::getExpressionName" + suffix;
}

class ExpressionTest : public ::testing::Test {
protected:
    // A loaded program's global scope with one global variable g = 41.
    ExpressionTest() {
        context = interpreter.enterContext();
        interpreter.globalNameSpace = new NameSpace(nullptr, nullptr);
        interpreter.globalNameSpace->addBuiltinConstants();
        global = interpreter.globalNameSpace->addVariable(Variable::INT, -1, "g");
        valueOf(global).setInt(41);
    }
    ~ExpressionTest() override { interpreter.leaveContext(); }

    Variable &valueOf(int id) {
        return interpreter.nameSpaceVariables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
    }
    // Compiles, expecting success; the check's warnings about unused block
    // variables are all it may print.
    int add(const char *text, int flag = 0) {
        int id = -1;
        const std::string errors = stderrOf([&] { id = interpreter.addExpression(text, flag); });
        for (size_t at = 0; at < errors.size(); at = errors.find('\n', at) + 1)
            EXPECT_EQ(errors.compare(at, 37, "NameSpace::check(): unused variable \""), 0) << errors;
        EXPECT_NE(id, -1) << text << ": " << errors;
        return id;
    }
    // Compiles, expecting failure: the printed text.
    std::string rejected(const char *text, int flag = 0) {
        int id = 0;
        const std::string errors = stderrOf([&] { id = interpreter.addExpression(text, flag); });
        EXPECT_EQ(id, -1) << text;
        return errors;
    }
    std::string run(int id) { return interpreter.runExpression(id).getTypeInfo().get(); }
    const Interpreter::ExpressionEntry &entry(int id) { return interpreter.expressions[id]; }
    NameSpace *scopeOf(int id) { return interpreter.nameSpaces[entry(id).scope]; }

    Interpreter interpreter;
    ExecutionContext *context = nullptr;
    int global = 0;
};

// A constant is answered from the constant pool: wrecking the code it was
// compiled to changes nothing. "no_optimize" in the text keeps the code,
// which the machine runs.
TEST_F(ExpressionTest, AConstantIsAnsweredWithoutTheMachine) {
    const int folded = add("1 + 2");
    ASSERT_NE(entry(folded).constant, -1);
    EXPECT_EQ(entry(folded).scope, -1);
    EXPECT_EQ(interpreter.code[entry(folded).begin] & 0xff, OP_RETC);
    interpreter.code[entry(folded).begin] = 0xff;
    EXPECT_EQ(run(folded), "int: 3");

    const int kept = add("#pragma no_optimize\n1 + 2");
    EXPECT_EQ(entry(kept).constant, -1);
    EXPECT_EQ(run(kept), "int: 3");
    EXPECT_FALSE(interpreter.parser.isPragma("no_optimize")) << "the text's pragma is gone afterwards";
    EXPECT_EQ(context->stack->getTop(), -1);
}

TEST_F(ExpressionTest, ASingleExpressionReadsTheScriptsGlobalsAndTheTextsDefinesVanish) {
    const int id = add("#define TWICE(x) ((x) * 2)\nTWICE(g) + 1");
    EXPECT_EQ(run(id), "int: 83");
    valueOf(global).setInt(1);
    EXPECT_EQ(run(id), "int: 3") << "each run evaluates again";
    EXPECT_FALSE(interpreter.parser.isDefined("TWICE"));
    EXPECT_EQ(interpreter.code[entry(id).end - 1] & 0xff, OP_RET);
}

// A block gets a scope whose variables keep their values between runs and
// whose functions can be called by the id the query answers.
TEST_F(ExpressionTest, ABlockGetsAScopeWithItsOwnNames) {
    const std::string warning =
        stderrOf([&] { EXPECT_EQ(interpreter.addExpression("{ int v = 5; int twice(int a) { return a * 2; } }", 0), 0); });
    EXPECT_EQ(warning, "NameSpace::check(): unused variable \"v\"\n") << "the block's scope is checked";
    const int id = 0;
    ASSERT_NE(entry(id).scope, -1);
    EXPECT_EQ(entry(id).constant, -1);
    EXPECT_EQ(scopeOf(id)->parent, interpreter.globalNameSpace);
    EXPECT_EQ(interpreter.isExpressionVariable(id, "v"), 1);
    EXPECT_EQ(run(id), "int: 0");
    EXPECT_EQ(std::string(interpreter.getExpressionVariable(id, "v").getTypeInfo().get()), "int: 5");
    Variable seven;
    seven.setInt(7);
    interpreter.setExpressionVariable(id, "v", seven);
    EXPECT_EQ(std::string(interpreter.getExpressionVariable(id, "v").getTypeInfo().get()), "int: 7");
    EXPECT_EQ(interpreter.isExpressionFunction(id, "twice", 1), 1);
    EXPECT_EQ(interpreter.isExpressionFunction(id, "twice", 2), 0);
    const int function = interpreter.getExpressionFunction(id, "twice", 1);
    EXPECT_GT(function, 0);
    EXPECT_EQ(NameSpace::scopeOf(function - 1), entry(id).scope);

    EXPECT_STREQ(interpreter.getExpressionName(id), "");
    interpreter.setExpressionName(id, "block");
    EXPECT_STREQ(interpreter.getExpressionName(id), "block");
    interpreter.setExpressionName(id, "");
    EXPECT_STREQ(interpreter.getExpressionName(id), "");
}

// Lookups see the block's own names only: the global g is not found through
// the block, and the parent link is back after every lookup, also after
// one that threw.
TEST_F(ExpressionTest, LookupsCutTheParentLinkAndPutItBackOnEveryPath) {
    const int id = add("{ int v = 1; }", 1);
    NameSpace *scope = scopeOf(id);
    EXPECT_EQ(interpreter.isExpressionVariable(id, "g"), 0);
    EXPECT_EQ(scope->parent, interpreter.globalNameSpace);
    std::string errors = stderrOf([&] { EXPECT_EQ(interpreter.getExpressionVariable(id, "g").getIntSafe(), 0); });
    EXPECT_EQ(errors, "Interpreter::getExpressionVariable(): unknown variable \"g\"\n");
    EXPECT_EQ(scope->parent, interpreter.globalNameSpace);
    EXPECT_EQ(thrownBy([&] { interpreter.getExpressionFunction(id, "v", 0); }),
              "Interpreter::getExpressionFunction(): can't find \"v\" function with 0 arguments\n");
    EXPECT_EQ(scope->parent, interpreter.globalNameSpace);
    errors = stderrOf([&] { interpreter.getExpressionVariable(id, "a::b::"); });
    EXPECT_EQ(errors, "Interpreter::getExpressionVariable(): unknown variable \"a::b::\"\n");
    EXPECT_EQ(scope->parent, interpreter.globalNameSpace);
}

TEST_F(ExpressionTest, FlagZeroHidesTheScriptsGlobalsFromABlockAndFlagOneShowsThem) {
    EXPECT_NE(rejected("{ int w = g + 1; }", 0), "");
    const int id = add("{ int w = g + 1; }", 1);
    run(id);
    EXPECT_EQ(interpreter.getExpressionVariable(id, "w").getIntSafe(), 42);
    const int writer = add("{ g = 9; }", 1);
    run(writer);
    EXPECT_EQ(valueOf(global).getIntSafe(), 9) << "a block may change the script's globals";
}

TEST_F(ExpressionTest, ASingleExpressionHasNoScopeNames) {
    const int id = add("g");
    EXPECT_EQ(interpreter.isExpressionFunction(id, "g", 0), 0);
    EXPECT_EQ(interpreter.isExpressionVariable(id, "g"), 0);
    EXPECT_STREQ(interpreter.getExpressionName(id), "");
    interpreter.setExpressionName(id, "ignored");
    EXPECT_STREQ(interpreter.getExpressionName(id), "");
    EXPECT_EQ(thrownBy([&] { interpreter.getExpressionFunction(id, "g", 0); }),
              "Interpreter::getExpressionFunction(): can't find \"g\" function with 0 arguments\n");
    Variable result;
    std::string errors = stderrOf([&] { result = interpreter.getExpressionVariable(id, "g"); });
    EXPECT_EQ(errors, "Interpreter::getExpressionVariable(): unknown variable \"g\"\n");
    EXPECT_EQ(std::string(result.getTypeInfo().get()), "int: 0");
    errors = stderrOf([&] { interpreter.setExpressionVariable(id, "g", result); });
    EXPECT_EQ(errors, "Interpreter::setExpressionVariable(): unknown variable \"g\"\n");
    EXPECT_EQ(valueOf(global).getIntSafe(), 41);
}

// An unknown label fails the text; labels of one expression are gone for
// the next; a failure leaves no goto behind and the Interpreter usable.
TEST_F(ExpressionTest, LabelsBelongToTheirExpression) {
    const std::string errors = rejected("{ goto nowhere; }");
    EXPECT_NE(errors.find("Interpreter::addExpression(): can't find \"nowhere\" label\n"), std::string::npos) << errors;
    EXPECT_EQ(interpreter.gotoFixups.size(), 0);
    const int own = add("{ int n = 0; goto skip; n = 1; skip: n = n + 2; }");
    run(own);
    EXPECT_EQ(interpreter.getExpressionVariable(own, "n").getIntSafe(), 2);
    EXPECT_EQ(interpreter.labels.size(), 0);
    EXPECT_NE(rejected("{ goto skip; }").find("can't find \"skip\" label"), std::string::npos);
    EXPECT_EQ(run(add("g + 1")), "int: 42");
}

TEST_F(ExpressionTest, CompileErrorsGiveMinusOneAndCreateNoEntry) {
    const char *const texts[] = {"", "1 +", "{ int x = ; }", "{ undefinedFunction(); }", nullptr};
    for (const char *text : texts) {
        EXPECT_NE(rejected(text), "") << (text ? text : "null");
        EXPECT_EQ(interpreter.expressions.size(), 0);
    }
    EXPECT_EQ(run(add("2 * 3")), "int: 6");
}

TEST_F(ExpressionTest, RemovingTheNewestShrinksTheCodeAndAnOlderOneDoesNot) {
    const int older = add("#pragma no_optimize\ng + 1");
    const int newer = add("#pragma no_optimize\ng + 2");
    const int size = interpreter.code.size();
    interpreter.removeExpression(older);
    EXPECT_EQ(interpreter.code.size(), size);
    EXPECT_EQ(run(newer), "int: 43");
    interpreter.removeExpression(newer);
    EXPECT_EQ(interpreter.code.size(), entry(newer).begin);
    const int block = add("{ int kept = 3; }");
    const int scopeID = entry(block).scope;
    interpreter.removeExpression(block);
    EXPECT_EQ(interpreter.nameSpaces[scopeID], nullptr) << "the block's scope is gone";
    EXPECT_EQ(run(add("g")), "int: 41");
}

// Every operation on a removed id gives its message; a second removal
// prints its own and changes nothing.
TEST_F(ExpressionTest, ARemovedIdAnswersEveryUseWithItsMessage) {
    const int id = add("{ int v = 1; }");
    interpreter.removeExpression(id);
    const int size = interpreter.code.size();
    EXPECT_EQ(stderrOf([&] { interpreter.removeExpression(id); }),
              "Interpreter::removeExpression(): expression is already removed\n");
    EXPECT_EQ(interpreter.code.size(), size);
    Variable value;
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(run(id), "int: 0"); }), "Interpreter::runExpression(): expression is removed\n");
    struct Case {
        const char *operation;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"getExpressionName", [&] { interpreter.getExpressionName(id); }},
        {"setExpressionName", [&] { interpreter.setExpressionName(id, "x"); }},
        {"isExpressionFunction", [&] { interpreter.isExpressionFunction(id, "f", 0); }},
        {"getExpressionFunction", [&] { interpreter.getExpressionFunction(id, "f", 0); }},
        {"isExpressionVariable", [&] { interpreter.isExpressionVariable(id, "v"); }},
        {"getExpressionVariable", [&] { interpreter.getExpressionVariable(id, "v"); }},
        {"setExpressionVariable", [&] { interpreter.setExpressionVariable(id, "v", value); }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(thrownBy(c.call), std::string("Interpreter::") + c.operation + "(): expression is removed\n");
    for (int bad : {-1, 99}) {
        EXPECT_EQ(thrownBy([&] { interpreter.getExpressionName(bad); }),
                  "Interpreter::getExpressionName(): bad expression id " + std::to_string(bad) + "\n");
        EXPECT_EQ(stderrOf([&] { interpreter.removeExpression(bad); }),
                  "Interpreter::removeExpression(): bad expression id " + std::to_string(bad) + "\n");
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(run(bad), "int: 0"); }),
                  "Interpreter::runExpression(): bad expression id " + std::to_string(bad) + "\n");
    }
}

// A class declared in the block loses its scope with the removal: every
// value of it turns into int 0 first, wherever it is held, and the code
// stays, since the class keeps addresses inside it.
TEST_F(ExpressionTest, RemovingABlockThatDeclaredAClassZeroesItsValues) {
    const int id = add("{ int v = 1; }");
    NameSpace *scope = scopeOf(id);
    const int classID = scope->addClass("Gone");
    UserClass *record = interpreter.get_user_class(classID);
    ASSERT_NE(record, nullptr);
    record->finish();
    const auto object = record->createObject();
    Variable handle;
    handle.setUserClass(classID, object.first, object.second);
    valueOf(global).set(handle);
    context->stack->push(handle);
    context->stack->push().setInt(5);
    const int stackSlot = 0;
    handle.setInt(0);
    const int size = interpreter.code.size();

    interpreter.removeExpression(id);
    EXPECT_EQ(std::string(valueOf(global).getTypeInfo().get()), "int: 0");
    EXPECT_EQ(std::string((*context->stack)[stackSlot].getTypeInfo().get()), "int: 0");
    EXPECT_EQ((*context->stack)[1].getIntSafe(), 5) << "other values stay";
    EXPECT_EQ(record->getNumObjects(), 0) << "the object went with its last value";
    EXPECT_EQ(interpreter.code.size(), size) << "the class keeps its code";
    context->stack->clear();
}

// An expression run from a running script that fails must leave the outer
// run its operands: the stacks go back to exactly what was found.
TEST_F(ExpressionTest, AFailingRunLeavesTheCallersStacksAsFound) {
    const int failing = interpreter.code.size();
    interpreter.emit(OP_PUSHCONST, interpreter.internConstant([] {
        Variable label;
        label.setString("missing");
        return label;
    }()));
    interpreter.emit(OP_GOTOD);
    interpreter.expressions.append(Interpreter::ExpressionEntry{0, -1, failing, interpreter.code.size(), -1});
    const int id = interpreter.expressions.size() - 1;
    context->stack->push().setInt(1);
    context->stack->push().setInt(2);
    context->instanceStack->top = 0;
    context->intStack->append(7);
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(run(id), "int: 0"); }), "Machine::do_gotod(): can't find \"missing\" label\n");
    EXPECT_EQ(context->stack->getTop(), 1);
    EXPECT_EQ(context->stack->top().getIntSafe(), 2);
    EXPECT_EQ(context->instanceStack->top, 0);
    EXPECT_EQ(context->intStack->size(), 1);
    context->stack->clear();
    context->instanceStack->top = -1;
    context->intStack->clear();
}

// A program that makes and removes expressions forever keeps only the live
// records, yet every id it was given stays refused as removed and the next
// id is never one given before, also in a program restored from the
// compiled-state cache (which writes a record for every id given).
TEST_F(ExpressionTest, RemovedIdsStayRefusedAndKeepNoRecord) {
    const int first = add("g * 2");
    interpreter.removeExpression(first);
    const int kept = add("g + 1");
    int last = kept;
    for (int round = 0; round < 1000; round++) {
        const int id = add("{ int v = 1; }");
        EXPECT_EQ(id, last + 1);
        interpreter.removeExpression(id);
        last = id;
    }
    const int live = add("g - 1");
    EXPECT_EQ(live, last + 1);
    EXPECT_EQ(interpreter.expressions.getNumRecords(), 2) << "only the live expressions are kept";
    for (int id : {first, kept + 1, last}) EXPECT_EQ(answersOf(interpreter, id), REMOVED_ANSWERS) << id;
    EXPECT_EQ(answersOf(interpreter, live + 1), badAnswers(live + 1));
    EXPECT_EQ(run(kept), "int: 42");

    Blob blob;
    ASSERT_EQ(interpreter.save_state(&blob), 1);
    Interpreter copy;
    blob.seekSet(0);
    ASSERT_EQ(copy.restore_state(&blob), 1);
    copy.enterContext();
    EXPECT_EQ(copy.expressions.size(), live + 1);
    EXPECT_EQ(copy.expressions.getNumRecords(), 2);
    for (int id : {first, kept + 1, last}) EXPECT_EQ(answersOf(copy, id), REMOVED_ANSWERS) << id;
    EXPECT_EQ(answersOf(copy, live + 1), badAnswers(live + 1));
    EXPECT_EQ(std::string(copy.runExpression(live).getTypeInfo().get()), "int: 40");
    EXPECT_EQ(copy.addExpression("g", 0), live + 1);
    copy.leaveContext();
}

}  // namespace
}  // namespace Orvanel
