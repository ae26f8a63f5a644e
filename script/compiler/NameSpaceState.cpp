// The scope record of the compiled-state cache. A scope names its parent,
// children and body scopes by id, so the reader expects every scope of the
// table to exist (empty) before the first record is read; the cache reader
// checks the tree as a whole afterwards.
#include "core/Stream.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StateBounds.h"

namespace Orvanel {

namespace {

constexpr const char *BAD_DATA = "NameSpace::restoreState(): bad data\n";
// Default ceiling for readCount(), matching vectors that count their elements in an int16_t.
constexpr int MAX_TABLE = Vector<int, int16_t>::MAX_SIZE;
// The smallest entries: a text is at least its length byte.
constexpr int MIN_TEXT = 1;

// Folds a negative attribute to 255, which readAttribute() turns back into -1.
int attributeByte(int8_t attribute) { return attribute < 0 ? 255 : attribute; }

// Accepts 255 as "no attribute" and 0 to MAX_ATTRIBUTES - 1 as an index; anything between is
// refused before the narrowing to int8_t.
int8_t readAttribute(Stream *stream) {
    const int value = stream->readUChar();
    if (value == 255) return -1;
    if (value >= NameSpace::MAX_ATTRIBUTES) throwStateError(BAD_DATA);
    return static_cast<int8_t>(value);
}

// minBytes is the fewest stream bytes one entry can take. It goes to the check along with the
// limit, before a caller sizes a table by the count.
int readCount(Stream *stream, int minBytes, int limit = MAX_TABLE) {
    return StateBounds::count(stream, stream->readInt2(), minBytes, limit, BAD_DATA);
}

// A scope named by id: -1 for none, else a scope of the table.
NameSpace *scopeById(Interpreter *interpreter, int id) {
    // Only the pointer is looked up, so the scope named may still be waiting for its own record.
    // An id in range whose table slot is null is refused as well.
    if (id == -1) return nullptr;
    StateBounds::index(id, 0, interpreter->nameSpaces.size(), BAD_DATA);
    NameSpace *scope = interpreter->nameSpaces[id];
    if (!scope) throwStateError(BAD_DATA);
    return scope;
}

}  // namespace

// The record has no tags or field names: the order and width of these writes are the format, and
// restoreState() must read the same sequence. Scopes are written as ids because pointers mean
// nothing in a later run. The used flags of variables and arrays and the value of an argument are
// left out; the reader resets them.
void NameSpace::saveState(Stream *stream) const {
    stream->writeInt(id);
    stream->writeInt(parent ? parent->id : -1);
    stream->writeInt2(children.size());
    for (const NameSpace *child : children) stream->writeInt(child->id);
    // A null name and an empty one are written alike, and the reader creates no String for either.
    stream->writeString2(name ? name->get() : "");
    stream->writeInt(functionID);
    stream->writeInt(classID);
    stream->writeUChar(attributeByte(attribute));
    stream->writeUChar(privateFlag);

    stream->writeInt2(attributes.size());
    for (const String &text : attributes) stream->writeString2(text.get());
    stream->writeInt2(constants.size());
    for (const ConstantEntry &entry : constants) {
        stream->writeString2(entry.name.get());
        stream->writeInt2(entry.index);
    }
    stream->writeInt2(variables.size());
    for (const VariableEntry &entry : variables) {
        stream->writeString2(entry.name.get());
        stream->writeUChar(attributeByte(entry.attribute));
        stream->writeUChar(entry.privateFlag);
        stream->writeUChar(entry.reserved);
    }
    stream->writeInt2(arrays.size());
    for (const ArrayEntry &entry : arrays) {
        stream->writeString2(entry.name.get());
        stream->writeUChar(attributeByte(entry.attribute));
        stream->writeUChar(entry.privateFlag);
    }
    stream->writeInt2(functions.size());
    for (const FunctionEntry &entry : functions) {
        stream->writeString2(entry.name.get());
        stream->writeString2(entry.type.get());
        stream->writeUChar(attributeByte(entry.attribute));
        stream->writeUChar(entry.privateFlag);
        stream->writeInt2(entry.start);
        stream->writeInt2(entry.end);
        stream->writeInt2(entry.depth);
        // One byte is enough for the count, as the argument vector counts its elements in an
        // int8_t.
        stream->writeUChar(entry.arguments.size());
        for (const Argument &argument : entry.arguments) {
            stream->writeString2(argument.name.get());
            stream->writeString2(argument.type.get());
            stream->writeString2(argument.defaultText.get());
            stream->writeUChar(argument.reference);
            stream->writeUChar(argument.array);
            stream->writeInt(argument.id);
        }
        // -1 stands for a function without a scope of its own; scopeById() turns it back into
        // null.
        stream->writeInt(entry.space ? entry.space->id : -1);
    }
    stream->writeInt2(classes.size());
    for (const ClassEntry &entry : classes) {
        stream->writeString2(entry.name.get());
        stream->writeUChar(attributeByte(entry.attribute));
        stream->writeInt2(entry.start);
        stream->writeInt2(entry.end);
        stream->writeInt2(entry.userClass);
        stream->writeInt(entry.space ? entry.space->id : -1);
    }
    stream->writeInt2(templates.size());
    for (const TemplateEntry &entry : templates) {
        stream->writeString2(entry.name.get());
        stream->writeString2(entry.body.get());
        stream->writeUChar(entry.privateFlag);
        stream->writeUChar(entry.arguments.size());
        for (const String &argument : entry.arguments) stream->writeString2(argument.get());
    }
    stream->writeInt2(cases.size());
    for (const auto &entry : cases) {
        stream->writeInt2(entry.key);
        stream->writeInt2(entry.value);
    }
    // The last three tables run parallel to variables, arrays and functions. They come after them
    // so that the reader can compare the sizes.
    stream->writeInt2(values.size());
    for (const Variable &value : values) value.saveState(stream);
    stream->writeInt2(arrayIDs.size());
    for (int arrayID : arrayIDs) stream->writeInt2(arrayID);
    stream->writeInt2(functionAddresses.size());
    for (int address : functionAddresses) stream->writeInt2(address);
}

// Code addresses are taken as they come; the cache reader checks them
// against the restored code once it is read. Ids of scopes, arrays, user
// classes and constants are checked here, against tables read before.
void NameSpace::restoreState(Stream *stream) {
    treeChanged();
    const int storedID = stream->readInt();
    // The scope must already stand in the interpreter's table at the stored id. The range test
    // comes first because the id is then used as an index, and the pointer comparison refuses a
    // record meant for another scope.
    if (storedID < 0 || storedID >= interpreter->nameSpaces.size() || interpreter->nameSpaces[storedID] != this)
        throwStateError(BAD_DATA);
    id = storedID;
    // A root scope stored -1 and gets a null parent.
    parent = scopeById(interpreter, stream->readInt());
    // The count is read once, in the loop's initialiser, ahead of the first child id. Its unit is
    // 4 bytes, one plain int per id, and it cannot exceed the number of scopes. Children are
    // appended, so the list has to be empty on entry.
    for (int i = 0, n = StateBounds::count(stream, stream->readInt2(), 4, interpreter->nameSpaces.size(), BAD_DATA); i < n; i++)
        children.append(scopeById(interpreter, stream->readInt()));
    StringStack<1024> text = stream->readString2();
    if (text.size()) name = new String(text.get());
    functionID = stream->readInt();
    classID = stream->readInt();
    attribute = readAttribute(stream);
    privateFlag = static_cast<uint8_t>(stream->readUChar());

    attributes.resize(readCount(stream, MIN_TEXT, MAX_ATTRIBUTES));
    for (String &entry : attributes) entry = stream->readString2();
    // The minimum is one byte for the name and one for the index, since the readInt2() form is
    // counted as at least one byte throughout these sizes.
    constants.resize(readCount(stream, MIN_TEXT + 1));
    for (ConstantEntry &entry : constants) {
        entry.name = stream->readString2();
        // The lower bound is 0, so a constant has to name a pool entry; -1 is not accepted here,
        // unlike for user classes and arrays.
        entry.index = StateBounds::index(stream->readInt2(), 0, interpreter->constants.size(), BAD_DATA);
    }
    variables.resize(readCount(stream, MIN_TEXT + 3));
    for (VariableEntry &entry : variables) {
        entry.name = stream->readString2();
        entry.attribute = readAttribute(stream);
        entry.privateFlag = static_cast<uint8_t>(stream->readUChar());
        entry.reserved = static_cast<uint8_t>(stream->readUChar());
        // Not part of the record. It starts at 0 and is set again when isVariable() finds the
        // entry.
        entry.used = 0;
    }
    arrays.resize(readCount(stream, MIN_TEXT + 2));
    for (ArrayEntry &entry : arrays) {
        entry.name = stream->readString2();
        entry.attribute = readAttribute(stream);
        entry.privateFlag = static_cast<uint8_t>(stream->readUChar());
        entry.used = 0;
    }
    // Two texts plus 10 bytes: attribute, private flag, three short-form integers, argument count
    // and a 4-byte scope id make 1 + 1 + 3 + 1 + 4. A field added to the record has to be added to
    // this sum.
    functions.resize(readCount(stream, 2 * MIN_TEXT + 10, MAX_FUNCTIONS));
    for (FunctionEntry &entry : functions) {
        entry.name = stream->readString2();
        entry.type = stream->readString2();
        entry.attribute = readAttribute(stream);
        entry.privateFlag = static_cast<uint8_t>(stream->readUChar());
        entry.start = stream->readInt2();
        entry.end = stream->readInt2();
        entry.depth = stream->readInt2();
        const int numArgs = stream->readUChar();
        // The byte can hold up to 255, more than a vector counted in int8_t can take, so the count
        // is bounded before the resize. An argument takes at least 9 bytes: three texts, two flags
        // and a 4-byte id.
        entry.arguments.resize(StateBounds::count(stream, numArgs, 3 * MIN_TEXT + 6,
                                                  Vector<Argument, int8_t>::MAX_SIZE, BAD_DATA));
        for (Argument &argument : entry.arguments) {
            // The value is not stored, so it gets a defined start; the default itself travels as
            // text in defaultText.
            argument.value.setInt(0);
            argument.name = stream->readString2();
            argument.type = stream->readString2();
            argument.defaultText = stream->readString2();
            argument.reference = static_cast<uint8_t>(stream->readUChar());
            argument.array = static_cast<uint8_t>(stream->readUChar());
            argument.id = stream->readInt();
        }
        entry.space = scopeById(interpreter, stream->readInt());
    }
    // One name byte plus 8: the attribute, three short-form integers and a 4-byte scope id, 1 + 3
    // + 4.
    classes.resize(readCount(stream, MIN_TEXT + 8, MAX_CLASSES));
    for (ClassEntry &entry : classes) {
        entry.name = stream->readString2();
        entry.attribute = readAttribute(stream);
        entry.start = stream->readInt2();
        entry.end = stream->readInt2();
        // -1 is allowed for a class without a user class record; findBaseSpace() then reports no
        // base.
        entry.userClass = StateBounds::index(stream->readInt2(), -1, interpreter->userClasses.size(), BAD_DATA);
        entry.space = scopeById(interpreter, stream->readInt());
    }
    templates.resize(readCount(stream, 2 * MIN_TEXT + 2));
    for (TemplateEntry &entry : templates) {
        entry.name = stream->readString2();
        entry.body = stream->readString2();
        entry.privateFlag = static_cast<uint8_t>(stream->readUChar());
        const int numArgs = stream->readUChar();
        // The count byte is held to the int8_t vector's limit, as for function arguments, with at
        // least one byte per argument name.
        entry.arguments.resize(
            StateBounds::count(stream, numArgs, MIN_TEXT, Vector<String, int8_t>::MAX_SIZE, BAD_DATA));
        for (String &argument : entry.arguments) argument = stream->readString2();
    }
    // INT32_MAX lifts the int16_t table ceiling for the cases, leaving the minimum of 2 bytes per
    // pair as the bound passed on.
    for (int i = 0, n = readCount(stream, 2, INT32_MAX); i < n; i++) {
        // The key is read in a statement of its own so that it surely leaves the stream before the
        // value, whatever the evaluation order of the next line.
        const int key = stream->readInt2();
        cases.append(key)->value = stream->readInt2();
    }
    // One value per variable, one array id per array, one address per
    // function: the machine indexes these tables by the entries' indices.
    const int numValues = readCount(stream, 2);
    // Compares with the variables restored above, so this part cannot move ahead of them. Three
    // variables with two values is refused.
    if (numValues != variables.size()) throwStateError(BAD_DATA);
    values.resize(numValues);
    for (Variable &value : values) value.restoreState(stream);
    const int numArrays = readCount(stream, 1);
    if (numArrays != arrays.size()) throwStateError(BAD_DATA);
    arrayIDs.resize(numArrays);
    // -1 passes as "no user array"; other ids must lie inside the interpreter's array table.
    for (int &arrayID : arrayIDs)
        arrayID = StateBounds::index(stream->readInt2(), -1, interpreter->userArrays.size(), BAD_DATA);
    const int numAddresses = readCount(stream, 1);
    if (numAddresses != functions.size()) throwStateError(BAD_DATA);
    functionAddresses.resize(numAddresses);
    for (int &address : functionAddresses) address = stream->readInt2();

    // The tables were filled directly. sync() notices a replaced table only when it is shorter
    // than what was indexed, so one of equal or greater length would keep stale names without this
    // call.
    invalidateIndex();
    publishTables();
    // Taken last, because the resize above may move the storage. Code that later resizes
    // functionAddresses has to refresh this pointer too.
    functionAddressData = functionAddresses.get();
}

}  // namespace Orvanel
