// Member access on a script object on top of the stack: member variables,
// their components and swizzles, member arrays and their elements, updates
// of both, array methods, method calls with chains on their results, and
// the dynamic call member.
#include <cstring>

#include "script/compiler/CompilerText.h"
#include "script/compiler/EnteredStores.h"
#include "script/compiler/ExpressionCompiler.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/ObjectMembers.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// Base chains are short; a longer walk means a cycle of declarations.
constexpr int MAX_BASE_CHAIN = 1024;

NameSpace *classSpace(Interpreter *interpreter, int classID) {
    NameSpace::ClassEntry *entry = findClassEntry(interpreter, classID);
    return entry ? entry->space : nullptr;
}

// True when classID is ancestor or has it among its base classes.
bool derivesFrom(Interpreter *interpreter, int classID, int ancestor) {
    if (classID == ancestor) return true;
    UserClass *record = interpreter->get_user_class(classID);
    if (!record) return false;
    for (int id : record->baseClassIDs)
        if (id == ancestor) return true;
    return false;
}

class MemberCompiler {
public:
    MemberCompiler(Interpreter *interpreter, int classID, int mode, const char *text, NameSpace *scope, int pushStart)
        : in(interpreter), classID(classID), mode(mode), text(text), scope(scope), pushStart(pushStart),
          expression(mode == OP_LEAVEOBJECTKEEP) {}

    void compile() {
        const char *s = text + Parser::readName(text, name);
        s += Parser::skipSpaces(s);
        const char *member = name.get();
        findOwner(member);
        if (owner == -1) {
            if (strcmp(member, "call") == 0) return dynamicCall(s);
            unknownMember();
        }
        // A method's own entry decides: overloads may differ in access.
        if (!space->isFunction(member) && space->isPrivate(member)) accessible(member);
        if (space->isVariable(member)) return variable(space->getVariableID(member), s);
        if (space->isArray(member)) return array(space->getArrayID(member), s);
        if (space->isFunction(member)) return method(s);
        if (strcmp(member, "call") == 0) return dynamicCall(s);
        unknownMember();
    }

private:
    // The declaring class: the class itself or the nearest base whose scope
    // holds the name.
    void findOwner(const char *member) {
        owner = classID;
        for (int steps = 0; owner != -1 && steps < MAX_BASE_CHAIN; steps++) {
            space = classSpace(in, owner);
            if (space && space->checkName(member)) return;
            UserClass *record = in->get_user_class(owner);
            owner = record ? record->baseClassID : -1;
        }
        owner = -1;
        space = nullptr;
    }
    // Private members are reached from the declaring class and its subclasses only.
    void accessible(const char *member) {
        const int caller = scope->findClassID();
        if (caller == -1 || !derivesFrom(in, caller, owner))
            throwError("Interpreter::parse_user_class(): \"%s\" class member is not accessible from this scope\n",
                       member);
    }
    [[noreturn]] void unknownMember() {
        throwError("Interpreter::parse_user_class(): unknown \"%s\" class member \"%s\"\n",
                   in->get_user_class_name(classID).get(), name.get());
    }
    // The forms that only read are expressions.
    void readOnly(const char *kind) {
        if (!expression)
            throwError("Interpreter::parse_user_class(): unknown operation for \"%s\" %s\n", name.get(), kind);
    }
    // Code inside the entry of the object on top, which leave (a leave
    // operation) ends. The texts it computes are in rest: when they name
    // what the entry hides, they are computed before it (null: all inside).
    void inside(const char *rest, int leave, const std::function<void(const UpdateOperand &)> &body) {
        if (hides(rest)) {
            EnteredStores::compileOutside(in, scope, owner, leave, body);
            return;
        }
        in->emit(OP_ENTEROBJECT, owner);
        body(VariableUpdates::inPlace(in, scope));
        in->emit(leave, owner);
    }
    bool hides(const char *rest) { return EnteredStores::hidesNames(in, scope, owner, rest); }
    // An update leaves nothing; as an expression it yields int 0 so that the
    // enclosing 49 or 50 finds a value above the object.
    void update(const char *rest, const std::function<void(const UpdateOperand &)> &statement) {
        inside(rest, OP_LEAVEOBJECT, statement);
        if (expression) StatementSupport::emitInt(in, 0);
    }
    // A member object (read pushes it in place of the object on top) and
    // the chain on it, when rest names what an entry of the object hides:
    // then the object is never entered.
    bool chainOutside(const char *rest, int tag, int memberClass, const char *chain,
                      const std::function<void()> &read) {
        if (!hides(rest)) return false;
        read();
        ObjectMembers::onTop(in, tag, memberClass, !expression, chain, scope);
        return true;
    }

    void variable(int id, const char *s) {
        if (!*s) {
            readOnly("variable");
            in->emit(OP_PUSHMEMBER, owner, id);
            return;
        }
        int tag, memberClass;
        bool dynamic = false;
        if (*s == '.' && ObjectMembers::classOfVariable(in, id, tag, memberClass)) {
            if (expression) {
                // The member object replaces the object; the rest applies to it.
                in->emit(OP_PUSHMEMBER, owner, id);
                ObjectMembers::onTop(in, tag, memberClass, false, s + 1, scope);
                return;
            }
            if (chainOutside(s, tag, memberClass, s + 1, [&] { in->emit(OP_PUSHMEMBER, owner, id); })) return;
        } else if (*s == '.') {
            StringStack<256> component;
            const char *after = s + 1 + Interpreter::read_member_name(s + 1, component);
            if (CompilerText::isBlank(after) && strcmp(component.get(), "call") != 0) {
                readOnly("variable");
                in->emit(OP_PUSHMEMBERSWIZZLE, owner, id, Interpreter::get_swizzle(component.get()));
                return;
            }
            dynamic = strcmp(component.get(), "call") == 0;
            if (expression && dynamic) {
                // A dynamic call on the member's value keeps its result.
                StringStack<256> arguments;
                after += CompilerText::readGroup(after, arguments, '(', ')');
                Parser::expectSymbol(after, 0);
                in->emit(OP_ENTEROBJECT, owner);
                in->parse_class_dynamic_function_begin(arguments.get(), scope);
                in->emit(OP_PUSHVAR, id);
                in->parse_class_dynamic_function_end(arguments.get(), scope);
                in->emit(OP_LEAVEOBJECTKEEP, owner);
                return;
            }
        } else if (*s == '[') {
            StringStack<256> index;
            const char *after = s + CompilerText::readGroup(s, index, '[', ']');
            if (CompilerText::isBlank(after)) {
                readOnly("variable");
                in->parse_expression(index.get(), scope);
                in->emit(OP_PUSHMEMBERELEMENT, owner, id);
                return;
            }
        }
        // A dynamic call's arguments still compile inside.
        const int start = in->code.size();
        update(dynamic ? nullptr : s,
               [&](const UpdateOperand &operand) { VariableUpdates::variable(in, id, s, scope, operand); });
        if (!dynamic && !hides(s)) EnteredStores::skipEntry(in, start, owner, id);
    }

    void array(int id, const char *s) {
        if (*s == '[') {
            StringStack<256> index, second, component;
            const char *after = s + CompilerText::readGroup(s, index, '[', ']');
            after += Parser::skipSpaces(after);
            if (!*after) {
                readOnly("array");
                in->parse_expression(index.get(), scope);
                in->emit(OP_PUSHMEMBERARRAY, owner, id);
                return;
            }
            int tag, elementClass;
            bool dynamic = false;
            if (*after == '[') {
                const char *end = after + CompilerText::readGroup(after, second, '[', ']');
                if (CompilerText::isBlank(end)) {
                    readOnly("array");
                    inside(s, OP_LEAVEOBJECTKEEP, [&](const UpdateOperand &operand) {
                        operand(index.get(), false);
                        operand(second.get(), false);
                        in->emit(OP_PUSHARRAYELEMENT, id);
                    });
                    return;
                }
            } else if (*after == '.' && ObjectMembers::classOfArray(in, id, tag, elementClass)) {
                if (chainOutside(s, tag, elementClass, after + 1, [&] {
                        in->parse_expression(index.get(), scope);
                        in->emit(OP_PUSHMEMBERARRAY, owner, id);
                    }))
                    return;
                if (expression) {
                    in->emit(OP_ENTEROBJECT, owner);
                    in->parse_expression(index.get(), scope);
                    in->emit(OP_ARRAYGET, id);
                    ObjectMembers::onTop(in, tag, elementClass, false, after + 1, scope);
                    in->emit(OP_LEAVEOBJECTKEEP, owner);
                    return;
                }
            } else if (*after == '.') {
                const char *end = after + 1 + Interpreter::read_member_name(after + 1, component);
                dynamic = strcmp(component.get(), "call") == 0;
                if (CompilerText::isBlank(end) && !dynamic) {
                    readOnly("array");
                    inside(s, OP_LEAVEOBJECTKEEP, [&](const UpdateOperand &operand) {
                        operand(index.get(), false);
                        in->emit(OP_PUSHARRAYSWIZZLE, id, Interpreter::get_swizzle(component.get()));
                    });
                    return;
                }
            }
            update(dynamic ? nullptr : s, [&](const UpdateOperand &operand) {
                VariableUpdates::arrayElement(in, id, index.get(), after, scope, operand);
            });
            return;
        }
        if (*s == '.') {
            StringStack<256> function, arguments;
            s++;
            s += Parser::readName(s, function);
            s += CompilerText::readGroup(s, arguments, '(', ')');
            Parser::expectSymbol(s, 0);
            if (hides(arguments.get())) return arrayMethodOutside(id, function.get(), arguments.get());
            in->emit(OP_ENTEROBJECT, owner);
            in->parse_user_array_function(id, function.get(), arguments.get(), scope);
            in->emit(mode, owner);
            return;
        }
        if (*s == '=') {
            update(s + 1, [&](const UpdateOperand &operand) {
                operand(s + 1, true);
                in->emit(OP_POPARRAYID, id);
            });
            return;
        }
        throwError("Interpreter::parse_user_class(): arrays can't be used in expressions\n");
    }

    // A method of a member array whose arguments name what the entry
    // hides: the entry only reads the array, which a hidden array of the
    // same kind then holds (as an array variable bound to a member array,
    // it keeps the array alive) while the arguments compile outside.
    void arrayMethodOutside(int id, const char *function, const char *arguments) {
        NameSpace *declaring = in->nameSpaces[NameSpace::scopeOf(id)];
        const UserArray *member = in->userArrays[declaring->arrayIDs[NameSpace::indexOf(id)]];
        in->emit(OP_ENTEROBJECT, owner);
        in->emit(OP_PUSHARRAYID, id);
        in->emit(OP_LEAVEOBJECTKEEP, owner);
        const int hidden = scope->addArray(member->elementType, member->classID, nullptr);
        in->emit(OP_POPARRAYID, hidden);
        in->parse_user_array_function(hidden, function, arguments, scope);
        if (!expression) in->emit(OP_POP);
    }

    void method(const char *s) {
        StringStack<256> arguments;
        s += CompilerText::readGroup(s, arguments, '(', ')');
        const int count = Interpreter::get_num_args(arguments.get());
        const int id = space->getFunctionID(name.get(), count);
        NameSpace *declaring = in->nameSpaces[NameSpace::scopeOf(id)];
        if (declaring->classID == -1)
            throwError("Interpreter::parse_user_class(): unknown \"%s\" class function \"%s\" with %d arguments\n",
                       in->get_user_class_name(owner).get(), name.get(), count);
        NameSpace::FunctionEntry &function = declaring->functions[NameSpace::indexOf(id)];
        if (function.privateFlag) accessible(name.get());
        const int parameters = function.arguments.size();
        StringStack<256> type(function.type.get());
        in->parse_user_function_begin(id, arguments.get(), scope);
        in->emit(OP_CALLUCFV, owner, id, parameters);
        in->parse_user_function_end(id, arguments.get(), scope);
        s += Parser::skipSpaces(s);
        if (*s == '.') {
            int tag, resultClass;
            if (!ObjectMembers::classOfType(in, scope, type.get(), tag, resultClass))
                throwError("Interpreter::parse_user_class(): unknown function type \"%s\"\n", type.get());
            ObjectMembers::onTop(in, tag, resultClass, false, s + 1, scope);
        } else {
            Parser::expectSymbol(s, 0);
        }
        in->emit(mode, owner);
    }

    // The object travels in register C past the arguments, unless it was
    // pushed by a lone "14 v" that can simply be pushed again after them.
    void dynamicCall(const char *s) {
        StringStack<256> arguments;
        s += CompilerText::readGroup(s, arguments, '(', ')');
        Parser::expectSymbol(s, 0);
        Vector<int> &code = in->code;
        if (pushStart >= 0 && code.size() == pushStart + 2 && code[pushStart] == OP_PUSHVAR) {
            const int variable = code[pushStart + 1];
            code.resize(pushStart);
            in->parse_class_dynamic_function_begin(arguments.get(), scope);
            in->emit(OP_PUSHVAR, variable);
        } else if (!CompilerText::isBlank(arguments.get())) {
            in->emit(OP_POPSCRATCH2);
            in->parse_class_dynamic_function_begin(arguments.get(), scope);
            in->emit(OP_PUSHSCRATCH2);
        }
        in->parse_class_dynamic_function_end(arguments.get(), scope);
        if (!expression) in->emit(OP_POP);
    }

    Interpreter *in;
    int classID;
    int mode;
    const char *text;
    NameSpace *scope;
    int pushStart;
    bool expression;
    StringStack<256> name;
    int owner = -1;
    NameSpace *space = nullptr;
};

}  // namespace

void Interpreter::parse_user_class(int classID, int mode, const char *text, NameSpace *scope, int pushStart) {
    CompileDepth depth(this, "parse_user_class", text);
    MemberCompiler(this, classID, mode, text, scope, pushStart).compile();
}

}  // namespace Orvanel
