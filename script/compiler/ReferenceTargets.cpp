/*
 * Works out which storage an argument names and emits the bytecode that writes a value there.
 * classify reads the leading name, looks it up in the scope first as a variable and then as an
 * array, and narrows the kind as it meets an index or a member. The record it returns holds ids
 * plus the index as source text, and emitStore compiles that text only when the store is emitted.
 * A ReferenceTarget therefore has to be used with the scope it was classified in.
 */
#include "script/compiler/ReferenceTargets.h"

#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// The member variable m of a user class, -1 when the class has none.
int memberOf(Interpreter *interpreter, int classID, const char *name) {
    // An unresolved class, a class without a name space and an unknown member all end as -1, which
    // readMember reports as a shape that does not fit.
    NameSpace::ClassEntry *entry = findClassEntry(interpreter, classID);
    if (!entry || !entry->space || !entry->space->isVariable(name)) return -1;
    return entry->space->getVariableID(name);
}

// Reads ".m" at s for an object of class classID; false when the shape does not fit.
bool readMember(Interpreter *interpreter, const char *&s, int classID, ReferenceTarget &reference) {
    StringStack<256> name;
    s += Parser::expectSymbol(s, '.');
    s += Interpreter::read_member_name(s, name);
    reference.member = memberOf(interpreter, classID, name.get());
    reference.classID = classID;
    // One member level is the limit: "a.b" fits, while "a.b.c" leaves ".c" unread and fails the
    // blank test.
    return reference.member != -1 && CompilerText::isBlank(s);
}

}  // namespace

ReferenceTarget ReferenceTarget::classify(Interpreter *interpreter, const char *argument, NameSpace *scope,
                                          const char *operation) {
    ReferenceTarget reference;
    StringStack<256> name;
    const char *s = argument + Parser::readName(argument, name);
    bool fits;
    if (scope->isVariable(name.get())) {
        reference.id = scope->getVariableID(name.get());
        reference.kind = VARIABLE;
        // Once the name is a known variable, trailing text is no longer a plain value: "a + 1"
        // leaves fits false and ends in the error below.
        fits = CompilerText::isBlank(s);
        if (!fits && Parser::getSymbol(s) == '.') {
            // The class is taken from the value the variable holds while compiling. The type test
            // comes first, so the handle is read only for a USER_CLASS value.
            const Variable &value =
                interpreter->nameSpaces[NameSpace::scopeOf(reference.id)]->values[NameSpace::indexOf(reference.id)];
            reference.kind = MEMBER;
            fits = value.getType() == Variable::USER_CLASS &&
                   readMember(interpreter, s, value.payload.handle.classID, reference);
        }
    } else if (scope->isArray(name.get())) {
        reference.id = scope->getArrayID(name.get());
        reference.kind = ARRAY;
        fits = CompilerText::isBlank(s);
        if (!fits && Parser::getSymbol(s) == '[') {
            StringStack<256> index;
            // For "a[i + 1].m" this leaves "i + 1" as the index and kind ELEMENT; the '.' that
            // follows then turns the kind into ELEMENT_MEMBER.
            s += CompilerText::readGroup(s, index, '[', ']');
            reference.index = index.get();
            reference.kind = ELEMENT;
            fits = CompilerText::isBlank(s);
            if (!fits && Parser::getSymbol(s) == '.') {
                NameSpace *owner = interpreter->nameSpaces[NameSpace::scopeOf(reference.id)];
                const UserArray *array = interpreter->userArrays[owner->arrayIDs[NameSpace::indexOf(reference.id)]];
                reference.kind = ELEMENT_MEMBER;
                // The element class belongs to the whole array, so the member resolves without
                // knowing the index value.
                fits = array->elementType == Variable::USER_CLASS &&
                       readMember(interpreter, s, array->classID, reference);
            }
        }
    } else {
        return reference;  // passed by value
    }
    if (!fits) throwError("Interpreter::%s(): bad reference \"%s\"\n", operation, argument);
    return reference;
}

void ReferenceTarget::emitStore(Interpreter *interpreter, NameSpace *scope,
                                const std::function<void()> &pushValue) const {
    switch (kind) {
        case VARIABLE:
            pushValue();
            interpreter->emit(OP_POPVAR, id);
            break;
        case ELEMENT:
            pushValue();
            // The index is compiled after the value, so OP_ARRAYSET finds the index on top and the
            // value beneath it.
            interpreter->parse_expression(index.get(), scope);
            interpreter->emit(OP_ARRAYSET, id);
            break;
        case MEMBER:
        case ELEMENT_MEMBER:
            // The object that holds the member (a variable's or an
            // element's), then the value into the member.
            if (kind == MEMBER) {
                interpreter->emit(OP_PUSHVAR, id);
            } else {
                interpreter->parse_expression(index.get(), scope);
                interpreter->emit(OP_ARRAYGET, id);
            }
            // Enter and leave must stay paired with the same classID, and pushValue runs between
            // them, so the code it emits executes inside the object.
            interpreter->emit(OP_ENTEROBJECT, classID);
            pushValue();
            interpreter->emit(OP_POPVAR, member);
            interpreter->emit(OP_LEAVEOBJECT, classID);
            break;
        // ARRAY and VALUE emit nothing and never call pushValue; a caller has to deal with those
        // kinds itself.
        default:
            break;
    }
}

}  // namespace Orvanel
