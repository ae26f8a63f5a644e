// The Stream wrappers: each checks that the stream is open before anything
// else and throws the method's fixed message when it is not. The typed
// reads and writes are the native members, bound directly.
#include "corelib/StreamClass.h"

#include <cstdint>

#include "corelib/CoreSupport.h"
#include "corelib/ValueRecords.h"
#include "script/library/FormatFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"
#include "script/values/VariableMap.h"

namespace Orvanel {
namespace StreamClass {

namespace {

using CoreSupport::checkOpened;
using CoreSupport::textOf;

// Bytes that read and write keep in place; copies between streams use a
// larger block on the stack.
constexpr size_t ARRAY_BUFFER = 1024;
constexpr size_t COPY_BUFFER = 4096;

// State and raw bytes ---------------------------------------------------------

// A negative size is refused before anything is read, written or allocated.
void checkSize(const char *method, int size) {
    if (size < 0) throwError("Stream::%s(): bad size %d\n", method, size);
}

int read(Stream *stream, int array, int size) {
    checkOpened(stream, "Stream::read(): stream is not opened\n");
    Vector<Variable> &elements = CoreSupport::interpreter()->getArrayVector(array);
    checkSize("read", size);
    CoreSupport::ByteBuffer<ARRAY_BUFFER> buffer(static_cast<size_t>(size));
    if (!buffer.get()) return 0;
    const int count = static_cast<int>(stream->read(buffer.get(), 1, static_cast<size_t>(size)));
    elements.resize(count);
    for (int i = 0; i < count; i++) elements[i].setInt(buffer.get()[i]);
    return count;
}

// The array is resized to size first: the call changes the caller's array.
int write(Stream *stream, int array, int size) {
    checkOpened(stream, "Stream::write(): stream is not opened\n");
    Vector<Variable> &elements = CoreSupport::interpreter()->getArrayVector(array);
    checkSize("write", size);
    CoreSupport::ByteBuffer<ARRAY_BUFFER> buffer(static_cast<size_t>(size));
    if (!buffer.get()) return 0;
    elements.resize(size);
    for (int i = 0; i < size; i++) buffer.get()[i] = static_cast<uint8_t>(elements[i].getIntSafe());
    return static_cast<int>(stream->write(buffer.get(), 1, static_cast<size_t>(size)));
}

// One raw read from source, one raw write of what came to destination; the
// result is the bytes read.
int copyBytes(Stream *source, Stream *destination, int size) {
    CoreSupport::ByteBuffer<COPY_BUFFER> buffer(static_cast<size_t>(size));
    if (!buffer.get()) return 0;
    const size_t count = source->read(buffer.get(), 1, static_cast<size_t>(size));
    destination->write(buffer.get(), 1, count);
    return static_cast<int>(count);
}

int readStream(Stream *stream, Stream *destination, int size) {
    checkOpened(stream, "Stream::readStream(): stream is not opened\n");
    checkOpened(destination, "Stream::readStream(): destination stream is not opened\n");
    checkSize("readStream", size);
    return copyBytes(stream, destination, size);
}

// Its messages keep the prefix of write, whose text they share.
int writeStream(Stream *stream, Stream *source, int size) {
    checkOpened(stream, "Stream::write(): stream is not opened\n");
    checkOpened(source, "Stream::write(): source stream is not opened\n");
    checkSize("writeStream", size);
    return copyBytes(source, stream, size);
}

// One-byte and 16-bit forms ------------------------------------------------------

int readChar(Stream *stream) {
    checkOpened(stream, "Stream::readChar(): stream is not opened\n");
    return static_cast<signed char>(stream->readChar());
}
int writeChar(Stream *stream, int value) {
    checkOpened(stream, "Stream::writeChar(): stream is not opened\n");
    return stream->writeChar(value);
}
int readUChar(Stream *stream) {
    checkOpened(stream, "Stream::readUChar(): stream is not opened\n");
    return stream->readUChar();
}
int writeUChar(Stream *stream, int value) {
    checkOpened(stream, "Stream::writeUChar(): stream is not opened\n");
    return stream->writeUChar(value);
}
// The native reader answers the 16 bits zero-extended; the row widens them
// with their sign.
short readShort(Stream *stream) { return static_cast<short>(stream->readShort()); }

// The script form of a 3x4 matrix is its first three rows, row by row (the
// native pair stores them column by column); the reader's last row is
// 0, 0, 0, 1.
Math::mat4 readMat44(Stream *stream) {
    float rows[12] = {};
    stream->readFloatArray(rows, 12);
    Math::mat4 m;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) m.m[4 * c + r] = rows[4 * r + c];
    m.m[3] = m.m[7] = m.m[11] = 0.0f;
    m.m[15] = 1.0f;
    return m;
}
int writeMat44(Stream *stream, const Math::mat4 &m) {
    float rows[12];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) rows[4 * r + c] = m.m[4 * c + r];
    return stream->writeFloatArray(rows, 12);
}

// Values, text and arrays ---------------------------------------------------------

Variable readVariable(Stream *stream) {
    checkOpened(stream, "Stream::readVariable(): stream is not opened\n");
    Variable value;
    ValueRecords::read(stream, value);
    return value;
}
int writeVariable(Stream *stream, const Variable &value) {
    checkOpened(stream, "Stream::writeVariable(): stream is not opened\n");
    return ValueRecords::write(stream, value);
}

// The text results below are int 0 until the check has passed.
Variable readString(Stream *stream) {
    checkOpened(stream, "Stream::readString(): stream is not opened\n");
    return textOf(stream->readString());
}
int writeString(Stream *stream, const char *text) {
    checkOpened(stream, "Stream::writeString(): stream is not opened\n");
    return stream->writeString(text);
}
Variable readString2(Stream *stream) {
    checkOpened(stream, "Stream::readString2(): stream is not opened\n");
    return textOf(stream->readString2());
}
int writeString2(Stream *stream, const char *text) {
    checkOpened(stream, "Stream::writeString2(): stream is not opened\n");
    return stream->writeString2(text);
}
Variable readToken(Stream *stream) {
    checkOpened(stream, "Stream::readToken(): stream is not opened\n");
    return textOf(stream->readToken());
}
Variable readLine(Stream *stream) {
    checkOpened(stream, "Stream::readLine(): stream is not opened\n");
    return textOf(stream->readLine());
}
Variable gets(Stream *stream) {
    checkOpened(stream, "Stream::gets(): stream is not opened\n");
    return textOf(stream->gets());
}
int puts(Stream *stream, const char *text) {
    checkOpened(stream, "Stream::puts(): stream is not opened\n");
    return stream->puts(text);
}

// Any other array is left alone.
void readArray(Stream *stream, int array) {
    checkOpened(stream, "Stream::readArray(): stream is not opened\n");
    Interpreter *interpreter = CoreSupport::interpreter();
    if (interpreter->isArrayVector(array))
        ValueRecords::readAll(stream, interpreter->getArrayVector(array));
    else if (interpreter->isArrayMap(array))
        ValueRecords::readAll(stream, interpreter->getArrayMap(array));
}

int writeArray(Stream *stream, int array) {
    checkOpened(stream, "Stream::writeArray(): stream is not opened\n");
    Interpreter *interpreter = CoreSupport::interpreter();
    if (interpreter->isArrayVector(array)) {
        for (const Variable &element : interpreter->getArrayVector(array))
            if (!ValueRecords::write(stream, element)) return 0;
    } else if (interpreter->isArrayMap(array)) {
        for (auto &entry : interpreter->getArrayMap(array))
            if (!ValueRecords::write(stream, entry.key) || !ValueRecords::write(stream, entry.value)) return 0;
    }
    return 1;
}

// A stack method: the format is on top, the values it converts below. When
// the format is no literal the call site sets the count of pushed values, so
// the formatter never takes values that belong to the caller.
void printf(Stream *stream, Interpreter *interpreter, VariableStack &stack) {
    const StringStack<256> format(stack.pop().getStringSafe());
    checkOpened(stream, "Stream::printf(): stream is not opened\n");
    const StringStack<256> text = InterpreterFormatFunction(interpreter, format.get());
    stack.push().setInt(stream->puts(text.get()));
}

}  // namespace

void addRows(ExternClass<Stream> *record) {
    // State and raw bytes.
    record->addFunction("getType", &Stream::getType);
    record->addFunction("read", &read, "[]");
    record->addFunction("write", &write, "[]");
    record->addFunction("readStream", &readStream);
    record->addFunction("writeStream", &writeStream);
    record->addFunction("isOpened", &Stream::isOpened);
    record->addFunction("isAvailable", &Stream::isAvailable);
    record->addFunction("setByteOrder", &Stream::setByteOrder);
    record->addFunction("getByteOrder", &Stream::getByteOrder);

    // Typed reads and writes, each read before its write.
    record->addFunction("readChar", &readChar);
    record->addFunction("writeChar", &writeChar);
    record->addFunction("readUChar", &readUChar);
    record->addFunction("writeUChar", &writeUChar);
    record->addFunction("readInt2", &Stream::readInt2);
    record->addFunction("writeInt2", &Stream::writeInt2);
    record->addFunction("readUInt2", &Stream::readUInt2);
    record->addFunction("writeUInt2", &Stream::writeUInt2);
    record->addFunction("readShort", &readShort);
    record->addFunction("writeShort", &Stream::writeShort);
    record->addFunction("readUShort", &Stream::readUShort);
    record->addFunction("writeUShort", &Stream::writeUShort);
    record->addFunction("readInt", &Stream::readInt);
    record->addFunction("writeInt", &Stream::writeInt);
    record->addFunction("readUInt", &Stream::readUInt);
    record->addFunction("writeUInt", &Stream::writeUInt);
    record->addFunction("readLong", &Stream::readLong);
    record->addFunction("writeLong", &Stream::writeLong);
    record->addFunction("readFloat", &Stream::readFloat);
    record->addFunction("writeFloat", &Stream::writeFloat);
    record->addFunction("readDouble", &Stream::readDouble);
    record->addFunction("writeDouble", &Stream::writeDouble);
    record->addFunction("readVec2", &Stream::readVec2);
    record->addFunction("writeVec2", &Stream::writeVec2);
    record->addFunction("readVec3", &Stream::readVec3);
    record->addFunction("writeVec3", &Stream::writeVec3);
    record->addFunction("readVec4", &Stream::readVec4);
    record->addFunction("writeVec4", &Stream::writeVec4);
    record->addFunction("readDVec2", &Stream::readDVec2);
    record->addFunction("writeDVec2", &Stream::writeDVec2);
    record->addFunction("readDVec3", &Stream::readDVec3);
    record->addFunction("writeDVec3", &Stream::writeDVec3);
    record->addFunction("readDVec4", &Stream::readDVec4);
    record->addFunction("writeDVec4", &Stream::writeDVec4);
    record->addFunction("readIVec2", &Stream::readIVec2);
    record->addFunction("writeIVec2", &Stream::writeIVec2);
    record->addFunction("readIVec3", &Stream::readIVec3);
    record->addFunction("writeIVec3", &Stream::writeIVec3);
    record->addFunction("readIVec4", &Stream::readIVec4);
    record->addFunction("writeIVec4", &Stream::writeIVec4);
    record->addFunction("readMat4", &Stream::readMat4);
    record->addFunction("writeMat4", &Stream::writeMat4);
    record->addFunction("readMat44", &readMat44);
    record->addFunction("writeMat44", &writeMat44);
    record->addFunction("readDMat4", &Stream::readDMat4);
    record->addFunction("writeDMat4", &Stream::writeDMat4);
    record->addFunction("readQuat", &Stream::readQuat);
    record->addFunction("writeQuat", &Stream::writeQuat);
    record->addFunction("readPalette", &Stream::readPalette);
    record->addFunction("writePalette", &Stream::writePalette);

    // Values, text and arrays.
    record->addFunction("readVariable", &readVariable);
    record->addFunction("writeVariable", &writeVariable);
    record->addFunction("readString", &readString);
    record->addFunction("writeString", &writeString);
    record->addFunction("readString2", &readString2);
    record->addFunction("writeString2", &writeString2);
    record->addFunction("readToken", &readToken);
    record->addFunction("readLine", &readLine);
    record->addFunction("readArray", &readArray, "[]");
    record->addFunction("writeArray", &writeArray, "[]");
    record->addFunction("gets", &gets);
    record->addFunction("puts", &puts);
    record->addFunction("isError", &Stream::isError);
    record->add_function("printf", new ExternClassStackFunction<Stream>(&printf, 1, ",..."));
}

}  // namespace StreamClass
}  // namespace Orvanel
