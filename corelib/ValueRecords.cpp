/*
 * Turns one script value into a tagged record on a stream and back, and loads whole containers
 * from a run of such records. The two switches are a matched pair: a tag must be written and read
 * by the same kind of stream call, or the records after it are read from the wrong position. Both
 * readAll loops are built on read and stop on its answer as well as on the stream's own state.
 * Nothing is kept between calls; the position lives in the stream.
 */
#include "corelib/ValueRecords.h"

#include <cstdint>
#include <utility>

#include "core/Stream.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace ValueRecords {

// The getter of a dvec2 is not const because it may convert into the cell;
// for a dvec2 itself it only reads, so the value is not changed.
int write(Stream *stream, const Variable &value) {
    const int type = value.getType();
    // The mask keeps the low byte: type -1 goes out as 255, which read turns back into -1 and
    // refuses.
    if (!stream->writeUChar(type & 0xff)) return 0;
    // Unsigned, so the error-string type -1 counts as too large.
    if (static_cast<unsigned>(type) > LAST_TAG)
        throwError("Stream::writeVariable(): unknown type of argument (%s)\n", value.getTypeName().get());
    bool written = false;
    switch (type) {
        case Variable::INT: written = stream->writeInt(value.scalar.i); break;
        case Variable::LONG: written = stream->writeLong(value.payload.l); break;
        case Variable::FLOAT: written = stream->writeFloat(value.scalar.f); break;
        case Variable::DOUBLE: written = stream->writeDouble(value.payload.d); break;
        case Variable::VEC2: written = stream->writeVec2(value.payload.v2); break;
        case Variable::VEC3: written = stream->writeVec3(value.payload.v3); break;
        case Variable::VEC4: written = stream->writeVec4(value.payload.v4); break;
        case Variable::DVEC2: written = stream->writeDVec2(const_cast<Variable &>(value).getDVec2Safe()); break;
        case Variable::DVEC3: written = stream->writeDVec3(value.getDVec3Safe()); break;
        case Variable::DVEC4: written = stream->writeDVec4(value.getDVec4Safe()); break;
        case Variable::IVEC2: written = stream->writeIVec2(value.payload.iv2); break;
        case Variable::IVEC3: written = stream->writeIVec3(value.payload.iv3); break;
        case Variable::IVEC4: written = stream->writeIVec4(value.payload.iv4); break;
        case Variable::MAT4: written = stream->writeMat4(value.getMat4Safe()); break;
        case Variable::DMAT4: written = stream->writeDMat4(value.getDMat4Safe()); break;
        case Variable::QUAT: written = stream->writeQuat(value.payload.q); break;
        case Variable::STRING: written = stream->writeString2(value.getStringSafe()); break;
    }
    return written ? 1 : 0;
}

bool read(Stream *stream, Variable &result) {
    uint8_t byte = 0;
    // The byte starts at 0, so when nothing is read the tag is 0 and passes the range test instead
    // of being a random value.
    const bool tagRead = stream->read(&byte, 1, 1) == 1;
    // Through the signed cast a byte of 200 becomes -56, so the message shows -56 and the test
    // below needs its lower bound.
    const int tag = static_cast<int8_t>(byte);
    if (tag < 0 || tag > LAST_TAG) throwError("Stream::readVariable(): unknown type of variable (%d)\n", tag);
    switch (tag) {
        case Variable::INT: result.setInt(stream->readInt()); break;
        case Variable::LONG: result.setLong(stream->readLong()); break;
        case Variable::FLOAT: result.setFloat(stream->readFloat()); break;
        case Variable::DOUBLE: result.setDouble(stream->readDouble()); break;
        case Variable::VEC2: result.setVec2(stream->readVec2()); break;
        case Variable::VEC3: result.setVec3(stream->readVec3()); break;
        case Variable::VEC4: result.setVec4(stream->readVec4()); break;
        case Variable::DVEC2: result.setDVec2(stream->readDVec2()); break;
        case Variable::DVEC3: result.setDVec3(stream->readDVec3()); break;
        case Variable::DVEC4: result.setDVec4(stream->readDVec4()); break;
        case Variable::IVEC2: result.setIVec2(stream->readIVec2()); break;
        case Variable::IVEC3: result.setIVec3(stream->readIVec3()); break;
        case Variable::IVEC4: result.setIVec4(stream->readIVec4()); break;
        case Variable::MAT4: result.setMat4(stream->readMat4()); break;
        case Variable::DMAT4: result.setDMat4(stream->readDMat4()); break;
        case Variable::QUAT: result.setQuat(stream->readQuat()); break;
        case Variable::STRING: result.setString(stream->readString2().get()); break;
    }
    // The answer covers the tag byte alone; the loops below use it to stop.
    return tagRead;
}

void readAll(Stream *stream, Vector<Variable> &elements) {
    elements.clear();
    bool more = true;
    while (more && stream->isAvailable()) {
        Variable value;
        more = read(stream, value);
        elements.append(std::move(value));
    }
}

void readAll(Stream *stream, VariableMap &entries) {
    entries.clear();
    bool more = true;
    while (more && stream->isAvailable()) {
        Variable key, value;
        more = read(stream, key);
        // The read stands left of && so that it runs even after a failed key; the other way round
        // the value would be skipped. With three records, the second pass reads the third as a
        // key, finds no tag for its value, stores int 0 and ends the loop.
        more = read(stream, value) && more;
        entries.append(key)->value.set(value);
    }
}

}  // namespace ValueRecords
}  // namespace Orvanel
