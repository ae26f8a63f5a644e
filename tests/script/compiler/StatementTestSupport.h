#pragma once
// Fixture of the statement compiler tests: the expression fixture's
// Interpreter and global scope, a listing whose operands are named from the
// scope tables themselves (hidden entries as $index, functions by name), and
// failures reported with the source line their compile position maps to.
#include <string>

#include "tests/script/compiler/ExpressionTestSupport.h"

namespace StatementTest {

using namespace Orvanel;
using ExpressionTest::checkCode;

// Operand names read from the scopes a compile declared.
class ScopeNames : public Disassembly::MapNames {
public:
    std::string variable(int id) const override {
        NameSpace *scope = scopeOf(id);
        if (!scope || NameSpace::indexOf(id) >= scope->variables.size()) return MapNames::variable(id);
        return named(scope->variables[NameSpace::indexOf(id)].name.get(), id);
    }
    std::string array(int id) const override {
        NameSpace *scope = scopeOf(id);
        if (!scope || NameSpace::indexOf(id) >= scope->arrays.size()) return MapNames::array(id);
        return named(scope->arrays[NameSpace::indexOf(id)].name.get(), id);
    }
    std::string function(int id) const override {
        NameSpace *scope = scopeOf(id);
        if (!scope || NameSpace::indexOf(id) >= scope->functions.size()) return MapNames::function(id);
        return named(scope->functions[NameSpace::indexOf(id)].name.get(), id);
    }
    // A scope by its path of child indices from the root, "scope:" for the root.
    std::string scope(int index) const override {
        if (!interpreter || index < 0 || index >= interpreter->nameSpaces.size() || !interpreter->nameSpaces[index])
            return MapNames::scope(index);
        std::string path;
        for (NameSpace *scope = interpreter->nameSpaces[index]; scope->parent; scope = scope->parent) {
            int position = 0;
            while (scope->parent->children[position] != scope) position++;
            path = "/" + std::to_string(position) + path;
        }
        return "scope:" + path;
    }
    std::string userClass(int id) const override {
        NameSpace *scope = scopeOf(id);
        if (!scope || NameSpace::indexOf(id) >= scope->classes.size()) return MapNames::userClass(id);
        return scope->classes[NameSpace::indexOf(id)].name.get();
    }

private:
    NameSpace *scopeOf(int id) const {
        if (!interpreter || id < 0 || NameSpace::scopeOf(id) >= interpreter->nameSpaces.size()) return nullptr;
        return interpreter->nameSpaces[NameSpace::scopeOf(id)];
    }
    static std::string named(const char *name, int id) {
        return *name ? std::string(name) : "$" + std::to_string(NameSpace::indexOf(id));
    }
};

struct Golden {
    const char *text;
    std::string listing;
};

struct Failure {
    const char *text;
    const char *message;
};

class StatementFixture : public ExpressionTest::ExpressionFixture {
protected:
    StatementFixture() {
        scopeNames.constants = &interpreter.constants;
        scopeNames.interpreter = &interpreter;
        // Address 0 stays outside every listing, so an unpatched goto shows as @0.
        interpreter.emit(OP_NOP);
    }

    // The listing of what parse appended for the text in scope (the global
    // scope by default), after the same soundness checks as expressions.
    // Unpatched gotos jump outside the range: such texts skip the checks.
    std::string compileText(const char *text, NameSpace *scope = nullptr, bool checked = true) {
        const int begin = interpreter.code.size();
        // As the load does: no position and no open brace before the text.
        interpreter.compilePosition = -1;
        interpreter.braceDepth = 0;
        interpreter.parse(text, scope ? scope : global);
        const int end = interpreter.code.size();
        if (checked) {
            EXPECT_EQ(checkCode(interpreter.code, begin, end, 0), "") << text;
        }
        EXPECT_EQ(interpreter.braceDepth, 0) << text;
        return Disassembly::disassemble(interpreter.code.get(), end, scopeNames, begin).text;
    }
    void expectGoldens(std::initializer_list<Golden> goldens) {
        for (const Golden &golden : goldens) {
            std::string listing;
            std::string message = ScriptTest::thrown([&] { listing = compileText(golden.text); });
            EXPECT_EQ(message, "") << golden.text;
            EXPECT_EQ(listing, golden.listing) << golden.text;
        }
    }
    void expectFailures(std::initializer_list<Failure> failures) {
        for (const Failure &c : failures) EXPECT_EQ(failure(c.text), c.message) << c.text;
    }
    NameSpace *childScope() { return new NameSpace(global, nullptr); }
    // The message parse throws for the text ("" when it compiles).
    std::string failure(const char *text, NameSpace *scope = nullptr) {
        interpreter.compilePosition = -1;
        interpreter.braceDepth = 0;
        return ScriptTest::thrown([&] { interpreter.parse(text, scope ? scope : global); });
    }
    // The message and the source line of the compile position at the throw,
    // as "line: message", for a text preprocessed like a script file.
    std::string failureAt(const char *source) {
        char *text = interpreter.parser.preprocessor(source, "test.ovs");
        EXPECT_NE(text, nullptr);
        if (!text) return "";
        interpreter.braceDepth = 0;
        interpreter.compilePosition = -1;
        std::string message = ScriptTest::thrown([&] { interpreter.parse(text, global); }, "(no error)");
        std::string result = std::to_string(interpreter.parser.getLineNumber(interpreter.compilePosition)) + ": " + message;
        delete[] text;
        return result;
    }
    // The function record of a name declared in scope (the global scope by default).
    NameSpace::FunctionEntry &functionNamed(const char *name, int count, NameSpace *scope = nullptr) {
        const int id = (scope ? scope : global)->getFunctionID(name, count);
        return interpreter.nameSpaces[NameSpace::scopeOf(id)]->functions[NameSpace::indexOf(id)];
    }

    ScopeNames scopeNames;
};

}  // namespace StatementTest
