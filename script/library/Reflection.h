#pragma once
// The script class Reflection: a copy of the description of one piece of
// the loaded program (a namespace, a user class, a native class or a native
// library): its name, base name and attribute and six tables of namespaces,
// variables, arrays, functions, classes and constants. The copy does not
// follow later changes of the program.
#include "core/String.h"
#include "core/Vector.h"
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;
class NameSpace;
class Stream;

class Reflection {
public:
    // A named entry; a function argument uses it as {name; type}.
    struct Item {
        String name;
        String attribute;
    };
    // The id is the script function id (namespaces and user classes), the
    // method index (native classes) or the native function index (libraries).
    struct Function {
        int id = 0;
        String name;
        String type;
        String attribute;
        Vector<Item> arguments;
    };
    struct Constant {
        String name;
        Variable value;
    };

    Reflection() = default;
    explicit Reflection(const Variable &value);

    Reflection(const Reflection &) = delete;
    Reflection &operator=(const Reflection &) = delete;

    // Replaces the description by the one of a name, a user-class object or
    // a native object: 1, or 0 after a message when a name names nothing.
    int reflect(const Variable &value);

    const String &getName() const { return name; }
    const String &getBaseName() const { return baseName; }
    const String &getAttribute() const { return attribute; }
    // Getters by index: an index outside a table throws
    // "Reflection::<getter>(): bad index %d".
    int getNumNameSpaces() const { return nameSpaces.size(); }
    const String &getNameSpaceName(int i) const;
    const String &getNameSpaceAttribute(int i) const;
    int getNumVariables() const { return variables.size(); }
    const String &getVariableName(int i) const;
    const String &getVariableAttribute(int i) const;
    int getNumArrays() const { return arrays.size(); }
    const String &getArrayName(int i) const;
    const String &getArrayAttribute(int i) const;
    int getNumFunctions() const { return functions.size(); }
    int getFunctionID(int i) const;
    const String &getFunctionName(int i) const;
    const String &getFunctionType(int i) const;
    const String &getFunctionAttribute(int i) const;
    int getNumFunctionArgs(int i) const;
    const String &getFunctionArgName(int i, int j) const;
    const String &getFunctionArgType(int i, int j) const;
    int getNumClasses() const { return classes.size(); }
    const String &getClassName(int i) const;
    const String &getClassAttribute(int i) const;
    int getNumConstants() const { return constants.size(); }
    const String &getConstantName(int i) const;
    const Variable &getConstantValue(int i) const;

    // The stream form: texts and tables, without function types, constants
    // and the Interpreter. Both answer 0 on failure; a text that cannot be
    // read throws the stream's message.
    int saveState(Stream *stream) const;
    int restoreState(Stream *stream);

private:
    void clear();
    void reflectNameSpace(NameSpace *scope);
    void reflectUserClass(int classID);
    void reflectExternClass(int index);
    void reflectLibrary(const char *library);

    Interpreter *interpreter = nullptr;
    String name;
    String baseName;
    String attribute;
    Vector<Item> nameSpaces;
    Vector<Item> variables;
    Vector<Item> arrays;
    Vector<Function> functions;
    Vector<Item> classes;
    Vector<Constant> constants;
};

// The compiled-state hooks of the Reflection record; a failure throws
// "ExternClassSaveState(): can't save object state" or the restore twin.
void ExternClassSaveState(Stream *stream, Reflection *reflection);
Reflection *ExternClassRestoreState(Stream *stream);

}  // namespace Orvanel
