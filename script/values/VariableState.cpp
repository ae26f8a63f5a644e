// The value record of the compiled-state cache: one tag byte, then the
// payload of that tag. Ints, longs and the float and double elements follow
// the stream's byte order; texts are byte order independent. Object handles
// are stored as they are: the object tables saved with them already count
// the references these values hold, so neither side touches a count.
#include <cstring>

#include "core/Stream.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

template <class T>
const T &cellOf(const Variable::Data *data) {
    return *reinterpret_cast<const T *>(data->bytes);
}

}  // namespace

// The tag goes out first, also for a tag that cannot be stored: a reader of
// the partial file then fails on the same byte.
void Variable::saveState(Stream *stream) const {
    stream->writeUChar(static_cast<int>(type) & 0xff);
    switch (type) {
        case INT: stream->writeInt(scalar.i); return;
        case LONG: stream->writeLong(payload.l); return;
        case FLOAT: stream->writeFloat(scalar.f); return;
        case DOUBLE: stream->writeDouble(payload.d); return;
        case VEC2: stream->writeVec2(payload.v2); return;
        case VEC3: stream->writeVec3(payload.v3); return;
        case VEC4: stream->writeVec4(payload.v4); return;
        case DVEC2: stream->writeDVec2(cellOf<Math::dvec2>(data)); return;
        case DVEC3: stream->writeDVec3(cellOf<Math::dvec3>(data)); return;
        case DVEC4: stream->writeDVec4(cellOf<Math::dvec4>(data)); return;
        case IVEC2: stream->writeIVec2(payload.iv2); return;
        case IVEC3: stream->writeIVec3(payload.iv3); return;
        case IVEC4: stream->writeIVec4(payload.iv4); return;
        case MAT4: stream->writeMat4(cellOf<Math::mat4>(data)); return;
        case DMAT4: stream->writeDMat4(cellOf<Math::dmat4>(data)); return;
        case QUAT: stream->writeQuat(payload.q); return;
        case STRING:
            if (string) string->terminated();
            stream->writeString2(string ? *string : String());
            return;
        case GUID: stream->writeString2(cellOf<OGUID>(data).getString()); return;
        case PALETTE: stream->writePalette(cellOf<Palette>(data)); return;
        case USER_CLASS:
        case EXTERN_CLASS:
            stream->writeInt(payload.handle.classID);
            stream->writeInt(payload.handle.object);
            stream->writeInt(payload.handle.instance);
            return;
        default: break;
    }
    throwError("Variable::saveState(): unknown type of variable %d\n", static_cast<int>(type));
}

// The value is first made a plain int, so a held reference is given back
// and no handle is left under a tag that does not count it.
void Variable::restoreState(Stream *stream) {
    const int tag = stream->readUChar();
    setInt(0);
    switch (tag) {
        case INT: scalar.i = stream->readInt(); return;
        case LONG: setLong(stream->readLong()); return;
        case FLOAT: setFloat(stream->readFloat()); return;
        case DOUBLE: setDouble(stream->readDouble()); return;
        case VEC2: setVec2(stream->readVec2()); return;
        case VEC3: setVec3(stream->readVec3()); return;
        case VEC4: setVec4(stream->readVec4()); return;
        case DVEC2: setDVec2(stream->readDVec2()); return;
        case DVEC3: setDVec3(stream->readDVec3()); return;
        case DVEC4: setDVec4(stream->readDVec4()); return;
        case IVEC2: setIVec2(stream->readIVec2()); return;
        case IVEC3: setIVec3(stream->readIVec3()); return;
        case IVEC4: setIVec4(stream->readIVec4()); return;
        case MAT4: setMat4(stream->readMat4()); return;
        case DMAT4: setDMat4(stream->readDMat4()); return;
        case QUAT: setQuat(stream->readQuat()); return;
        case STRING: setString(stream->readString2()); return;
        case GUID: {
            // Anything but exactly 40 digits is the empty guid.
            OGUID guid;
            guid.setString(stream->readString2().get());
            setGUID(guid);
            return;
        }
        case PALETTE: setPalette(stream->readPalette()); return;
        case USER_CLASS:
        case EXTERN_CLASS: {
            Handle handle;
            handle.classID = stream->readInt();
            handle.object = stream->readInt();
            handle.instance = stream->readInt();
            handle.unused = 0;
            type = static_cast<Type>(tag);
            payload.handle = handle;
            return;
        }
        default: break;
    }
    throwError("Variable::restoreState(): unknown type of variable %d\n", tag);
}

}  // namespace Orvanel
