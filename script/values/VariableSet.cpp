// Assignment: the typed setters, the copy of another value, the type
// defaults and the null reference of a class. Each first gives up an object
// reference held under the old tag, then stores the tag, then the payload.
#include <cstring>
#include <new>

#include "script/runtime/Interpreter.h"
#include "script/values/HandleCounts.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

// Bytes of the cell that each cell type uses.
int cellSize(int type) {
    switch (type) {
        case Variable::DVEC2: return sizeof(Math::dvec2);
        case Variable::DVEC3: return sizeof(Math::dvec3);
        case Variable::DVEC4: return sizeof(Math::dvec4);
        case Variable::MAT4: return sizeof(Math::mat4);
        case Variable::DMAT4: return sizeof(Math::dmat4);
        case Variable::GUID: return sizeof(OGUID);
        case Variable::PALETTE: return sizeof(Palette);
        default: return 0;
    }
}

}  // namespace

unsigned char *Variable::takeCell() {
    if (!data) {
        data = allocateData();
        memset(data, 0, sizeof(Data));
    }
    return data->bytes;
}

// memmove: the value may be this cell's own contents.
void Variable::setCell(Type newType, const void *value, int size) {
    releaseCurrent();
    type = newType;
    memmove(takeCell(), value, static_cast<size_t>(size));
}

// Built in place the first time: every byte zero, then an empty text on
// the inline 256-byte buffer.
VariableText *Variable::takeString() {
    if (!string) {
        void *memory = allocateString();
        memset(memory, 0, sizeof(VariableText));
        string = ::new (memory) VariableText();
    }
    return string;
}

void Variable::setInt(int value) {
    releaseCurrent();
    type = INT;
    scalar.i = value;
}

// A count that stays above 0 goes down without a call (see copyFrom).
void Variable::releaseHeldOut(Interpreter *interpreter) {
    if (type == USER_CLASS && interpreter && HandleCounts::dropShared(interpreter, payload.handle)) return;
    constexpr auto releaseAny = [](Variable &self, Interpreter *interpreter)
                                    __attribute__((noinline)) { self.releaseHeld(interpreter); };
    releaseAny(*this, interpreter);
}

void Variable::setLong(int64_t value) {
    releaseCurrent();
    type = LONG;
    payload.l = value;
}

void Variable::setFloat(float value) {
    releaseCurrent();
    type = FLOAT;
    scalar.f = value;
}

void Variable::setDouble(double value) {
    releaseCurrent();
    type = DOUBLE;
    payload.d = value;
}

void Variable::setVec2(const Math::vec2 &value) {
    releaseCurrent();
    type = VEC2;
    payload.v2 = value;
}

void Variable::setVec3(const Math::vec3 &value) {
    releaseCurrent();
    type = VEC3;
    payload.v3 = value;
}

void Variable::setVec4(const Math::vec4 &value) {
    releaseCurrent();
    type = VEC4;
    payload.v4 = value;
}

void Variable::setIVec2(const Math::ivec2 &value) {
    releaseCurrent();
    type = IVEC2;
    payload.iv2 = value;
}

void Variable::setIVec3(const Math::ivec3 &value) {
    releaseCurrent();
    type = IVEC3;
    payload.iv3 = value;
}

void Variable::setIVec4(const Math::ivec4 &value) {
    releaseCurrent();
    type = IVEC4;
    payload.iv4 = value;
}

void Variable::setQuat(const Math::quat &value) {
    releaseCurrent();
    type = QUAT;
    payload.q = value;
}

void Variable::setDVec2(const Math::dvec2 &value) {
    setCell(DVEC2, &value, sizeof(value));
}

void Variable::setDVec3(const Math::dvec3 &value) {
    setCell(DVEC3, &value, sizeof(value));
}

void Variable::setDVec4(const Math::dvec4 &value) {
    setCell(DVEC4, &value, sizeof(value));
}

void Variable::setMat4(const Math::mat4 &value) {
    setCell(MAT4, &value, sizeof(value));
}

void Variable::setDMat4(const Math::dmat4 &value) {
    setCell(DMAT4, &value, sizeof(value));
}

void Variable::setGUID(const OGUID &value) {
    setCell(GUID, &value, sizeof(value));
}

void Variable::setPalette(const Palette &value) {
    setCell(PALETTE, &value, sizeof(value));
}

// The String assignment copies the source before it frees an old buffer,
// so a source inside our own text is safe.
void Variable::setString(const String &value) {
    releaseCurrent();
    type = STRING;
    takeString()->assign(value.get(), value.size());
}

void Variable::setString(const char *value) {
    releaseCurrent();
    type = STRING;
    takeString()->assign(value);
}

void Variable::setString(const char *text, int64_t count) {
    releaseCurrent();
    type = STRING;
    takeString()->assign(text, count);
}

bool Variable::setStringPart(const Variable &text, int64_t start, int64_t count) {
    if (text.type != STRING || !text.string->withoutNul()) return false;
    if (this == &text) return string->sharePart(*string, start, count);
    if (!takeString()->sharePart(*text.string, start, count)) return false;
    releaseCurrent();
    type = STRING;
    return true;
}

// Numbers, vectors and handles are copied inside the value, touching no pool
// and no lock; only object tags ask for the current Interpreter.
void Variable::copyFrom(const Variable &other) {
    if (this == &other) return;
    // The lookup only where a reference is counted.
    copyFrom(other, holdsReference() || other.holdsReference() ? Interpreter::current() : nullptr);
}

// The copies that set() leaves to a call, commonest first: a number or a
// handle over a number, a null handle or a handle, where every part
// concerned is a live one that moves its count alone (see CountedParts),
// found in the machine's table, and the one let go
// keeps other references (a dead stack slot written again, a local walking
// a list, a list's `null` end). Only those words and counts change, without
// a call, so that nothing here saves a register; everything else goes on
// to copyOther. A null handle finds no part (object -1 is past every
// table), so it is told from a stale one only on that miss.
void Variable::copyFrom(const Variable &other, Interpreter *interpreter) {
    using namespace HandleCounts;
    if (!interpreter) [[unlikely]]
        return copyOther(other, interpreter);
    constexpr auto isNull = [](const Handle &h) { return h.classID == -1 || h.object == -1; };
    // The parts this value lets go, none where it holds no reference. A
    // handle copied over itself needs no test of its own: its counts go
    // down and up again, as the object keeps other references.
    UserClass *record = nullptr;
    CountedParts held;
    if (type > PALETTE) {
        if (type != USER_CLASS) return copyOther(other, interpreter);
        const Handle &h = payload.handle;
        record = recentClass(interpreter, h.classID);
        if (UserClass::Object *part = record ? livePart(record, h) : nullptr) {
            held = partsOf(part);
            if (!held.count || !held.shared()) return copyOther(other, interpreter);
        } else if (!isNull(h)) {
            return copyOther(other, interpreter);
        }
    }
    if (other.type == USER_CLASS) {
        const Handle &next = other.payload.handle;
        // A handle over one of its own class looks the class up once.
        UserClass *taken = held.count && next.classID == payload.handle.classID
                               ? record
                               : recentClass(interpreter, next.classID);
        if (UserClass::Object *part = taken ? livePart(taken, next) : nullptr) {
            const CountedParts added = partsOf(part);
            if (!added.count) return copyOther(other, interpreter);
            added.add(1);
        } else if (!isNull(next)) {
            return copyOther(other, interpreter);
        }
        if (held.count) held.add(-1);
        type = USER_CLASS;
        payload.handle = next;
        return;
    }
    if (!isInlineType(other.type)) return copyOther(other, interpreter);
    if (held.count) held.add(-1);
    copyInline(other);
}

// The rest of copyFrom: handles of records found beyond the machine's
// table (see keptPart) or of parts of chains of blocks of their own, a
// release that could drop an object's last reference, and values
// with side storage. The count steps go first where they only move counts,
// else the whole copy runs with its own lookups, the release first.
void Variable::copyOther(const Variable &other, Interpreter *interpreter) {
    using namespace HandleCounts;
    // The steps on the parts found: found is the held part over a handle,
    // else the part other names, and record its class.
    constexpr auto copyCounted = [](Variable &self, const Variable &other, Interpreter *interpreter,
                                    UserClass *record, UserClass::Object *found) __attribute__((always_inline)) {
        if (self.type != USER_CLASS) {
            const CountedParts taken = partsOf(found);
            if (!taken.count) return false;
            taken.add(1);
            self.type = USER_CLASS;
            self.payload.handle = other.payload.handle;
            return true;
        }
        const CountedParts held = partsOf(found);
        if (!held.count || !held.shared()) return false;
        if (other.type == USER_CLASS) {
            const Handle &next = other.payload.handle;
            UserClass::Object *nextPart = next.classID == self.payload.handle.classID
                                              ? livePart(record, next)
                                              : keptPart(interpreter, next, record);
            const CountedParts taken = nextPart ? partsOf(nextPart) : CountedParts();
            if (!taken.count) return false;
            held.add(-1);
            taken.add(1);
            self.payload.handle = next;
            return true;
        }
        if (!isInlineType(other.type)) return false;
        held.add(-1);
        self.copyInline(other);
        return true;
    };
    UserClass *record = nullptr;
    UserClass::Object *found = nullptr;
    if (interpreter) {
        if (type == USER_CLASS)
            found = keptPart(interpreter, payload.handle, record);
        else if (type <= PALETTE && other.type == USER_CLASS)
            found = keptPart(interpreter, other.payload.handle, record);
        if (found && copyCounted(*this, other, interpreter, record, found)) return;
    }
    // Copying onto itself changes nothing (a release first could drop the last reference).
    if (this == &other) return;
    // A held part found above goes through its record without a second lookup.
    if (found && type == USER_CLASS)
        record->releaseObject(payload.handle.object, payload.handle.instance);
    else if (holdsReference())
        releaseHeld(interpreter);
    type = other.type;
    switch (other.type) {
        case INT:
        case FLOAT: scalar = other.scalar; break;
        case LONG:
        case DOUBLE: payload.l = other.payload.l; break;
        case VEC2:
        case VEC3:
        case VEC4:
        case IVEC2:
        case IVEC3:
        case IVEC4:
        case QUAT: payload.handle = other.payload.handle; break;
        case DVEC2:
        case DVEC3:
        case DVEC4:
        case MAT4:
        case DMAT4:
        case GUID:
        case PALETTE: memcpy(takeCell(), other.data, static_cast<size_t>(cellSize(other.type))); break;
        case STRING:
        case ERROR_STRING:
            if (other.string)
                takeString()->share(*other.string);
            else
                takeString()->empty();
            break;
        case USER_CLASS:
            payload.handle = other.payload.handle;
            HandleCounts::retainUser(interpreter, payload.handle);
            break;
        case EXTERN_CLASS:
            payload.handle = other.payload.handle;
            grabObject(interpreter);
            break;
        default: break;  // an unknown tag is copied as a tag only
    }
}

void Variable::setType(int newType) {
    releaseCurrent();
    type = static_cast<Type>(newType);
    switch (newType) {
        case INT:
        case FLOAT: scalar.i = 0; break;  // the bits of 0.0f
        case LONG: payload.l = 0; break;
        case DOUBLE: payload.d = 0.0; break;
        case VEC2:
        case VEC3:
        case VEC4:
        case IVEC2:
        case IVEC3:
        case IVEC4: payload.iv4 = Math::ivec4(); break;
        case QUAT: payload.q = Math::quat(); break;
        case DVEC2: setDVec2(Math::dvec2()); break;
        case DVEC3: setDVec3(Math::dvec3()); break;
        case DVEC4: setDVec4(Math::dvec4()); break;
        case MAT4: setMat4(Math::mat4()); break;
        case DMAT4: setDMat4(Math::dmat4()); break;
        case STRING: setString(static_cast<const char *>(nullptr)); break;
        // Not a declared type, but a text tag must never stand without its
        // string object: every reader of the tag dereferences it.
        case ERROR_STRING:
            setString(static_cast<const char *>(nullptr));
            type = ERROR_STRING;
            break;
        case GUID: setGUID(OGUID::empty); break;
        case PALETTE: setPalette(Palette()); break;
        case USER_CLASS:
        case EXTERN_CLASS: payload.handle = Handle{-1, -1, -1, 0}; break;
        default: break;  // no caller passes another tag; only the tag is stored (no reader trusts it)
    }
}

void Variable::setClassID(int classID) {
    if (type <= PALETTE) return;
    releaseCurrentObject();
    payload.handle.classID = classID;
    payload.handle.object = -1;
    payload.handle.instance = -1;
}

}  // namespace Orvanel
