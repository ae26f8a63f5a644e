// Script classes: declaration and definition with their base classes, the
// class statement, the members a class derived from a native class receives,
// and "new C(args)".
#include <cstring>

#include "script/binding/ExternClass.h"
#include "script/binding/ExternClassFunctionInfo.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/UserArray.h"

namespace Orvanel {

using namespace StatementSupport;

namespace {

// The members generated for a class whose base is the native class X: the
// native object, the map from native objects to their script objects, and
// functions that reach the native class.
class ExternMembers {
public:
    ExternMembers(Interpreter *interpreter, int classID, int externIndex, const char *baseName, NameSpace *declaring,
                  NameSpace *space)
        : interpreter(interpreter), classID(classID), externIndex(externIndex), baseName(baseName),
          declaring(declaring), space(space), record(interpreter->externClasses[externIndex].record) {}

    void generate() {
        object = space->addVariable(Variable::EXTERN_CLASS, externIndex, "extern");
        space->isVariable("extern");
        map = declaring->addArray(Variable::USER_CLASS, classID, nullptr);
        declaring->arrays[NameSpace::indexOf(map)].used = 1;
        // -2 makes the array a map that keeps its entries.
        emitInt(interpreter, -2);
        interpreter->emit(OP_NEWARRAY, map);
        append = UserArray::getFunction("append", 2);

        // cast(native): the script object wrapping it, or 0.
        int skip = begin("cast", 1, "", "");
        const int hidden = functionOf(interpreter, function).space->addVariable(Variable::INT, -1, nullptr);
        interpreter->emit(OP_POPVAR, hidden);
        emitInt(interpreter, 0);
        interpreter->emit(OP_PUSHVAR, hidden);
        interpreter->emit(OP_CALLAF, map, UserArray::getFunction("check", 2));
        interpreter->emit(OP_RET);
        end(skip);

        // set_extern and the constructor wrappers register the native object
        // and fall through into the class code, whose 182 returns it.
        skip = begin("set_extern", 1, "", "");
        interpreter->emit(OP_POPVAR, object);
        registerObject();
        end(skip);

        StringStack<256> constructor("__");
        constructor.append(String::replace(baseName, "::", "__").get());
        constructor.append("__");
        for (int i = 0; i < record->get_num_constructors(); i++) {
            const int count = record->get_constructor_num_args(i);
            if (declared(constructor.get(), count)) continue;
            skip = begin(constructor.get(), count, record->get_constructor_defaults(i).get(), "");
            interpreter->emit(OP_CALLECC, externIndex, i);
            interpreter->emit(OP_POPVAR, object);
            registerObject();
            end(skip);
        }

        // One forwarder per native method the class does not define itself.
        for (int i = 0; i < record->get_num_functions(); i++) {
            const char *name = record->get_function_info(i).name.get();
            const int count = record->get_function_num_args(i);
            if (!*name || declared(name, count)) continue;
            const int result = interpreter->findExternClass(record->get_function_type(i));
            skip = begin(name, count, record->get_function_defaults(i).get(),
                         result >= 0 ? interpreter->externClasses[result].name.get() : "");
            interpreter->emit(OP_PUSHVAR, object);
            interpreter->emit(OP_CALLECF, externIndex, i);
            interpreter->emit(OP_RET);
            end(skip);
        }
    }

private:
    // True when the class scope alone already has that function, or the name
    // is taken by something that is no function (a member, a reserved word).
    bool declared(const char *name, int count) {
        NameSpace::ParentCut own(space);
        if (space->isFunction(name, count)) return true;
        return space->checkName(name) && !space->isFunction(name);
    }

    // Declares the function with one parameter record per item of the
    // default text (no name, no variable) and opens its body behind a 146.
    int begin(const char *name, int count, const char *defaults, const char *type) {
        function = space->addFunction(name, count);
        NameSpace::FunctionEntry &entry = functionOf(interpreter, function);
        entry.space = childScope(space);
        entry.space->functionID = function;
        entry.type = type;
        const char *s = defaults;
        StringStack<256> item;
        for (int i = 0; i < count; i++) {
            NameSpace::Argument argument;
            if (*s) {
                s += Parser::readBlock(s, item, 0, ',');
                if (*s == ',') s++;
                StringStack<256> trimmed = String::trim(item.get());
                argument.defaultText = trimmed.get();
            }
            functionOf(interpreter, function).arguments.append(std::move(argument));
        }
        const int skip = emitForward(interpreter, OP_JMP);
        NameSpace *owner = interpreter->nameSpaces[NameSpace::scopeOf(function)];
        owner->functions[NameSpace::indexOf(function)].start = interpreter->code.size();
        owner->functionAddresses[NameSpace::indexOf(function)] = interpreter->code.size();
        return skip;
    }
    void end(int skip) {
        functionOf(interpreter, function).end = interpreter->code.size();
        interpreter->code[skip] = interpreter->code.size();
    }
    // map[extern] = this; the native object stays on the stack.
    void registerObject() {
        interpreter->emit(OP_PUSHTHIS, classID);
        interpreter->emit(OP_PUSHVAR, object);
        interpreter->emit(OP_CALLAF, map, append);
        interpreter->emit(OP_POP);
        interpreter->emit(OP_PUSHVAR, object);
    }

    Interpreter *interpreter;
    int classID;
    int externIndex;
    const char *baseName;
    NameSpace *declaring;
    NameSpace *space;
    ExternClassBase *record;
    int object = -1;
    int map = -1;
    int append = -1;
    int function = -1;
};

// Whether the base chain from class `from` reaches class `target`: a class
// named earlier without a base may be given one later, and a base that
// derives from the class itself would make every lookup in the chain go
// round for ever. A walk longer than there are classes is a cycle already.
bool reachesClass(Interpreter *interpreter, int from, int target) {
    const int limit = interpreter->userClasses.size();
    int id = from;
    for (int steps = 0; id != -1 && steps <= limit; steps++) {
        if (id == target) return true;
        UserClass *record = interpreter->get_user_class(id);
        if (!record) return false;
        id = record->baseClassID;
    }
    return id != -1;
}

}  // namespace

int Interpreter::parse_user_class_prototype(const char *name, const char *base, const char *body,
                                            const char *attribute, NameSpace *scope) {
    int declared = 0;
    if (name) {
        NameSpace::ParentCut own(scope);
        declared = scope->isClass(name);
    }
    int id;
    if (declared) {
        {
            NameSpace::ParentCut own(scope);
            id = scope->getClassID(name);
        }
        NameSpace::ClassEntry *entry = findClassEntry(this, id);
        if (body && entry->start != -1)
            throwError("Interpreter::parse_user_class_prototype(): user class \"%s\" is already defined\n", name);
    } else {
        id = scope->addClass(name);
    }
    NameSpace::ClassEntry *entry = findClassEntry(this, id);
    if (!entry->space) {
        NameSpace *space = new NameSpace(scope, name);
        entry = findClassEntry(this, id);
        entry->space = space;
        UserClass::classesChanged();
        space->classID = id;
    }
    if (attribute && *attribute) {
        const int index = scope->addAttribute(attribute);
        findClassEntry(this, id)->attribute = static_cast<int8_t>(index);
    }
    UserClass *record = userClasses[findClassEntry(this, id)->userClass];
    record->classID = id;

    int baseID = -1, externBase = -1;
    if (base) {
        if (scope->isClass(base)) {
            baseID = scope->getClassID(base);
        } else if (is_extern_class(base)) {
            externBase = get_extern_class(base);
        } else {
            throwError("Interpreter::parse_user_class_prototype(): can't find \"%s\" base class\n", base);
        }
        if (baseID == id || (record->baseClassID != -1 && record->baseClassID != baseID) ||
            reachesClass(this, baseID, id))
            throwError("Interpreter::parse_user_class_prototype(): bad base class \"%s\" for \"%s\" class\n", base,
                       name ? name : "");
        record->setBaseClassID(baseID);
    }
    if (!body) return id;

    const int skip = emitForward(this, OP_JMP);
    findClassEntry(this, id)->start = code.size();
    UserClass::classesChanged();
    NameSpace *space = findClassEntry(this, id)->space;
    if (externBase != -1) ExternMembers(this, id, externBase, base, scope, space).generate();
    // The access flag starts public for the body.
    space->setPrivate(0);
    parse(body, space);
    // Again now that the methods exist: the override table is rebuilt.
    record->setBaseClassID(record->baseClassID);
    findClassEntry(this, id)->end = code.size();
    emit(OP_RET);
    code[skip] = code.size();
    return id;
}

int Interpreter::parse_class_statement(const char *text, const char *attribute, NameSpace *scope) {
    const int base = basePosition(this);
    const char *s = text;
    StringStack<256> name, first, body;
    s += read_class_name(s, name);
    if (name.size() == 0) Parser::readName(s, name);  // the scanner's bad-name message
    Vector<String> further;
    bool hasBase = false;
    if (Parser::getSymbol(s) == ':') {
        s += Parser::expectSymbol(s, ':');
        s += read_class_name(s, first);
        if (first.size() == 0) Parser::readName(s, first);
        hasBase = true;
        while (Parser::getSymbol(s) == ',') {
            StringStack<256> next;
            s += Parser::expectSymbol(s, ',');
            s += read_class_name(s, next);
            if (next.size() == 0) Parser::readName(s, next);
            further.append(String(next.get()));
        }
    }
    if (Parser::getSymbol(s) == ';' && further.size() == 0) {
        s += Parser::expectSymbol(s, ';');
        parse_user_class_prototype(name.get(), hasBase ? first.get() : nullptr, nullptr, attribute, scope);
        return static_cast<int>(s - text);
    }
    s += Parser::skipSpaces(s);
    const char *bodyStart = s + 1;
    s += CompilerText::readGroup(s, body, '{', '}');
    const char *after = s;
    s += Parser::expectSymbol(s, ';');
    compilePosition = base + static_cast<int>(bodyStart - text);
    const int id =
        parse_user_class_prototype(name.get(), hasBase ? first.get() : nullptr, body.get(), attribute, scope);
    compilePosition = base + static_cast<int>(after - text);
    UserClass *record = get_user_class(id);
    for (const String &other : further) {
        if (!scope->isClass(other.get()))
            throwError("Interpreter::parse(): can't find \"%s\" base class\n", other.get());
        const int otherID = scope->getClassID(other.get());
        if (otherID == id)
            throwError("Interpreter::parse(): bad base class \"%s\" for \"%s\" class\n", other.get(), name.get());
        record->addBaseClassID(otherID);
    }
    return static_cast<int>(s - text);
}

void Interpreter::parse_user_class_constructor(int classID, const char *arguments, NameSpace *scope) {
    NameSpace::ClassEntry *entry = findClassEntry(this, classID);
    if (!entry || !entry->space) throwError("Interpreter::parse_user_class_constructor(): bad user class\n");
    const int count = get_num_args(arguments);
    StringStack<256> name("__");
    name.append(entry->name.get());
    name.append("__");
    NameSpace *space = entry->space;
    int has;
    {
        NameSpace::ParentCut own(space);
        has = space->isFunction(name.get());
    }
    if (!has) {
        if (!CompilerText::isBlank(arguments))
            throwError("Interpreter::parse_user_class_constructor(): too many arguments\n");
        emit(OP_CALLUCC, classID, 0);
        return;
    }
    int id;
    {
        NameSpace::ParentCut own(space);
        id = space->getFunctionID(name.get(), count);
    }
    NameSpace::FunctionEntry &function = functionOf(this, id);
    if (function.privateFlag) {
        // Only the class's own code may call a private constructor.
        const int caller = scope->findClassID();
        if (caller == -1 || !function.space || caller != function.space->findClassID())
            throwError("parse_user_class_constructor(): \"%s\" constructor is not accessible from this scope\n",
                       name.get());
    }
    parse_user_function_begin(id, arguments, scope);
    emit(OP_CALLUCC, classID, functionOf(this, id).arguments.size());
    parse_user_function_end(id, arguments, scope);
}

}  // namespace Orvanel
