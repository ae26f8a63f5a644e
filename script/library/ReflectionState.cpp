// The stream form of a Reflection record: the three texts, then the counted
// tables of namespaces, variables, arrays, functions (id, name, attribute,
// one byte of argument count, each argument's name and type) and classes.
// Function types, constants and the Interpreter are not stored.
#include "core/Stream.h"
#include "script/library/Reflection.h"
#include "script/runtime/StateBounds.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

// The fewest bytes an entry takes: an empty text is its length and its NUL.
constexpr int TEXT_BYTES = 2;
constexpr int ITEM_BYTES = 2 * TEXT_BYTES;
constexpr int FUNCTION_BYTES = 4 + 2 * TEXT_BYTES + 1;
// The argument count is one byte.
constexpr int MAX_ARGUMENTS = 255;

void writeItems(Stream *stream, const Vector<Reflection::Item> &items) {
    stream->writeInt2(items.size());
    for (const Reflection::Item &item : items) {
        stream->writeString2(item.name.get());
        stream->writeString2(item.attribute.get());
    }
}

// A count below zero or beyond what the bytes left can hold is refused
// before anything is allocated; entries are appended as they are read.
bool readCount(Stream *stream, int count, int minBytes) {
    return count >= 0 && static_cast<int64_t>(count) * minBytes <= StateBounds::remaining(stream);
}

bool readItems(Stream *stream, Vector<Reflection::Item> &items) {
    const int count = stream->readInt2();
    if (!readCount(stream, count, ITEM_BYTES)) return false;
    items.clear();
    for (int i = 0; i < count; i++) {
        Reflection::Item item;
        item.name = stream->readString2().get();
        item.attribute = stream->readString2().get();
        items.append(static_cast<Reflection::Item &&>(item));
    }
    return true;
}

}  // namespace

int Reflection::saveState(Stream *stream) const {
    stream->writeString2(name.get());
    stream->writeString2(baseName.get());
    stream->writeString2(attribute.get());
    writeItems(stream, nameSpaces);
    writeItems(stream, variables);
    writeItems(stream, arrays);
    stream->writeInt2(functions.size());
    for (const Function &function : functions) {
        stream->writeInt(function.id);
        stream->writeString2(function.name.get());
        stream->writeString2(function.attribute.get());
        // A native may take more arguments than the byte counts: the byte
        // and the entries written agree, so the record reads back whole.
        const int count = function.arguments.size() < MAX_ARGUMENTS ? function.arguments.size() : MAX_ARGUMENTS;
        stream->writeUChar(static_cast<unsigned char>(count));
        for (int j = 0; j < count; j++) {
            stream->writeString2(function.arguments[j].name.get());
            stream->writeString2(function.arguments[j].attribute.get());
        }
    }
    writeItems(stream, classes);
    return stream->isError() ? 0 : 1;
}

int Reflection::restoreState(Stream *stream) {
    clear();
    name = stream->readString2().get();
    baseName = stream->readString2().get();
    attribute = stream->readString2().get();
    if (!readItems(stream, nameSpaces) || !readItems(stream, variables) || !readItems(stream, arrays)) return 0;
    const int count = stream->readInt2();
    if (!readCount(stream, count, FUNCTION_BYTES)) return 0;
    for (int i = 0; i < count; i++) {
        Function function;
        function.id = stream->readInt();
        function.name = stream->readString2().get();
        function.attribute = stream->readString2().get();
        const int numArgs = stream->readUChar();
        if (!readCount(stream, numArgs, ITEM_BYTES)) return 0;
        for (int j = 0; j < numArgs; j++) {
            Item argument;
            argument.name = stream->readString2().get();
            argument.attribute = stream->readString2().get();
            function.arguments.append(static_cast<Item &&>(argument));
        }
        functions.append(static_cast<Function &&>(function));
    }
    if (!readItems(stream, classes)) return 0;
    return stream->isError() ? 0 : 1;
}

void ExternClassSaveState(Stream *stream, Reflection *reflection) {
    if (!reflection->saveState(stream)) throwError("ExternClassSaveState(): can't save object state\n");
}

// The record goes with the failure: nothing else holds it yet.
Reflection *ExternClassRestoreState(Stream *stream) {
    Reflection *reflection = new Reflection();
    try {
        if (reflection->restoreState(stream)) return reflection;
    } catch (const char *) {
        delete reflection;
        throw;
    }
    delete reflection;
    throwError("ExternClassRestoreState(): can't restore object state\n");
}

}  // namespace Orvanel
