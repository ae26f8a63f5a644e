#pragma once
// The one value type of the script machine: a tagged union of 48 bytes.
// Numbers, short vectors, quaternions and object handles live inside the
// value; wider values live in a pooled 96-byte cell and text in a pooled
// string object (a long text in a block its copies share, see
// VariableText). Both are taken the first time they are needed and stay
// attached, whatever the value becomes, until the value is destroyed.
// An object value holds one counted reference to the object its handle names.
//
// Values are never copied or moved by their bytes: copies go through set().
#include <cstdint>
#include <cstring>

#include "core/math/Math.h"
#include "core/OGUID.h"
#include "core/String.h"
#include "core/Vector.h"
#include "script/binding/ExternTypeId.h"
#include "script/runtime/UserClass.h"
#include "script/values/VariableText.h"

namespace Orvanel {

class ExternClassBase;
class Interpreter;
class Stream;

class alignas(16) Variable {
public:
    enum Type : int32_t {
        ERROR_STRING = -1,
        INT = 0,
        LONG,
        FLOAT,
        DOUBLE,
        VEC2,
        VEC3,
        VEC4,
        DVEC2,
        DVEC3,
        DVEC4,
        IVEC2,
        IVEC3,
        IVEC4,
        MAT4,
        DMAT4,
        QUAT,
        STRING,
        GUID,
        PALETTE,
        USER_CLASS,
        EXTERN_CLASS,
    };
    static constexpr int NUM_TYPES = 21;

    // The side cell: large enough for the widest cell payload (dmat4).
    static constexpr int DATA_SIZE = 96;
    struct alignas(16) Data {
        unsigned char bytes[DATA_SIZE];
    };
    // One chunk of the data pool: 128 cells; a free cell's first byte links
    // to the next free cell.
    static constexpr int CHUNK_CELLS = 128;
    struct DataChunk {
        unsigned char *begin;
        unsigned char *end;
        uint8_t firstFree;
        uint8_t numFree;
    };

    // Object handle: (class id, object index, generation) of a user class,
    // (class index, object id, instance) of an extern class. Class or object
    // -1 is a null reference.
    struct Handle {
        int32_t classID;
        int32_t object;
        int32_t instance;
        int32_t unused;
    };

    union Scalar {
        int32_t i;
        float f;
    };
    union alignas(16) Payload {
        int64_t l;
        double d;
        Math::vec2 v2;
        Math::vec3 v3;
        Math::vec4 v4;
        Math::ivec2 iv2;
        Math::ivec3 iv3;
        Math::ivec4 iv4;
        Math::quat q;
        Handle handle;
        int32_t words[4];
        Payload() {}
    };

    // A default value reads as int 0.
    Variable() : type(INT), scalar{0}, data(nullptr), string(nullptr) {}
    Variable(const Variable &other) : Variable() { set(other); }
    // Hands over the cell, the string object and the reference together;
    // the source is left an int 0 without side storage.
    Variable(Variable &&other) noexcept;
    // A value referring to a native object (see setExternClassObject).
    Variable(Interpreter *interpreter, const ExternTypeId &type, void *object, int append, int manage);
    ~Variable() noexcept;

    Variable &operator=(const Variable &other) {
        set(other);
        return *this;
    }
    Variable &operator=(Variable &&other);

    Type getType() const { return type; }

    // Script type names, one per tag 0 to 20, "error_string" for -1.
    static const char *typeNameOf(int type);

    // Typed setters: release an object reference, store the tag, attach
    // storage when needed (a new cell zero-filled), store the payload.
    void setInt(int value);
    void setLong(int64_t value);
    void setFloat(float value);
    void setDouble(double value);
    void setVec2(const Math::vec2 &value);
    void setVec3(const Math::vec3 &value);
    void setVec4(const Math::vec4 &value);
    void setIVec2(const Math::ivec2 &value);
    void setIVec3(const Math::ivec3 &value);
    void setIVec4(const Math::ivec4 &value);
    void setQuat(const Math::quat &value);
    void setDVec2(const Math::dvec2 &value);
    void setDVec3(const Math::dvec3 &value);
    void setDVec4(const Math::dvec4 &value);
    void setMat4(const Math::mat4 &value);
    void setDMat4(const Math::dmat4 &value);
    void setGUID(const OGUID &value);
    void setPalette(const Palette &value);
    // Length bytes, embedded NULs included; the source may lie in our own text.
    void setString(const String &value);
    // Up to the first NUL; null gives the empty text.
    void setString(const char *value);
    // count bytes from text on, embedded NULs included; never from our own text.
    void setString(const char *text, int64_t count);
    // count bytes of text's string from start on, sharing its block where
    // VariableText::sharePart allows; false, changing nothing, where the
    // part must be copied (text may be this value).
    bool setStringPart(const Variable &text, int64_t start, int64_t count);

    // Copies any value; object references are counted, side storage is never
    // shared. Values held inside the value (numbers, float and int vectors,
    // quaternions) copy inline without a call when no reference is held, and
    // so does a text (see copyText).
    void set(const Variable &other) {
        if (copiesWithoutCall(other)) return;
        copyFrom(other);
    }
    // set() inside the machine: a reference is counted through the machine's
    // own Interpreter, which is the thread's current one while it runs,
    // instead of looking that up per copy.
    void set(const Variable &other, Interpreter *interpreter) {
        if (copiesWithoutCall(other)) return;
        copyFrom(other, interpreter);
    }
    // The copies of set() that need no Interpreter, done in place; false,
    // changing nothing, for the others.
    [[gnu::always_inline]] bool copiesWithoutCall(const Variable &other) {
        if (type > PALETTE) return false;
        if (isInlineType(other.type)) {
            copyInline(other);
            return true;
        }
        if (other.type != STRING || !string || !other.string) return false;
        copyText(other);
        return true;
    }
    // A text over a value that holds no reference and has its string object
    // already: only the tag and the text change (a text's scalar and payload
    // are never read). A short text is copied inline, a long one shared.
    [[gnu::always_inline]] void copyText(const Variable &other) {
        type = STRING;
        string->share(*other.string);
    }
    // setInt() inside the machine, the reference released the same way.
    // Inline: a value that holds no reference needs no call.
    void setInt(int value, Interpreter *interpreter) {
        if (holdsReference()) releaseHeldOut(interpreter);
        type = INT;
        scalar.i = value;
    }
    // The copy of an inline value (see isInlineType) over one that holds no
    // reference: tag, scalar and the payload's two halves, each by its own
    // load and store. The source was most often just written by a narrower
    // store (an int result, a double): a wider load spanning that store could
    // not take its data from the store buffer and would wait for it to reach
    // the cache. The empty asm keeps the compiler from merging the words into
    // wider moves again; it emits no instruction.
    [[gnu::always_inline]] void copyInline(const Variable &other) {
        int32_t tag, word;
        int64_t low, high;
        std::memcpy(&tag, &other.type, sizeof(tag));
        std::memcpy(&word, &other.scalar, sizeof(word));
        std::memcpy(&low, &other.payload, sizeof(low));
        std::memcpy(&high, reinterpret_cast<const char *>(&other.payload) + sizeof(low), sizeof(high));
        asm("" : "+r"(tag), "+r"(word), "+r"(low), "+r"(high));
        std::memcpy(static_cast<void *>(&type), &tag, sizeof(tag));
        std::memcpy(static_cast<void *>(&scalar), &word, sizeof(word));
        std::memcpy(static_cast<void *>(&payload), &low, sizeof(low));
        std::memcpy(static_cast<void *>(reinterpret_cast<char *>(&payload) + sizeof(low)), &high, sizeof(high));
    }
    // A value's bytes, cell and string object included, held outside it: a
    // value that holds no object reference may move by them (a reference
    // moved this way would change when its object goes). Each cell and
    // string object must end with exactly one owner; nothing records where
    // a value lives (arrays move values by their bytes as well). Loaded and
    // stored word by word, as in copyInline.
    struct Bytes {
        int32_t tag, word;
        int64_t low, high;
        Data *data;
        VariableText *string;
    };
    [[gnu::always_inline]] Bytes takeBytes() const {
        Bytes held;
        std::memcpy(&held.tag, &type, sizeof(held.tag));
        std::memcpy(&held.word, &scalar, sizeof(held.word));
        std::memcpy(&held.low, &payload, sizeof(held.low));
        std::memcpy(&held.high, reinterpret_cast<const char *>(&payload) + sizeof(held.low), sizeof(held.high));
        held.data = data;
        held.string = string;
        return held;
    }
    [[gnu::always_inline]] void putBytes(const Bytes &held) {
        std::memcpy(static_cast<void *>(&type), &held.tag, sizeof(held.tag));
        std::memcpy(static_cast<void *>(&scalar), &held.word, sizeof(held.word));
        std::memcpy(static_cast<void *>(&payload), &held.low, sizeof(held.low));
        std::memcpy(static_cast<void *>(reinterpret_cast<char *>(&payload) + sizeof(held.low)), &held.high,
                    sizeof(held.high));
        data = held.data;
        string = held.string;
    }
    // Two values that hold no reference trade places.
    [[gnu::always_inline]] void exchange(Variable &other) {
        const Bytes mine = takeBytes(), theirs = other.takeBytes();
        putBytes(theirs);
        other.putBytes(mine);
    }
    // The default of a type: zero, identity, empty text or a null reference.
    void setType(int type);
    // An object value becomes a null reference that still names its class.
    void setClassID(int classID);

    // Conversion getters: the value as one native type, or the getter's
    // message. getVec2Safe, getVec3Safe, getVec4Safe and getIVec2Safe write a
    // converted result into the payload, getDVec2Safe into the cell (so it
    // needs one, whatever the tag); the old tag stays over the new bits.
    int getIntSafe() const;
    int64_t getLongSafe() const;
    float getFloatSafe() const;
    double getDoubleSafe() const;
    const Math::vec2 &getVec2Safe();
    const Math::vec3 &getVec3Safe();
    const Math::vec4 &getVec4Safe();
    const Math::dvec2 &getDVec2Safe();
    const Math::dvec3 &getDVec3Safe() const;
    const Math::dvec4 &getDVec4Safe() const;
    const Math::ivec2 &getIVec2Safe();
    const Math::ivec3 &getIVec3Safe() const;
    const Math::ivec4 &getIVec4Safe() const;
    const Math::quat &getQuatSafe() const;
    const Math::mat4 &getMat4Safe() const;
    const Math::dmat4 &getDMat4Safe() const;
    const OGUID &getGUIDSafe() const;
    const Palette &getPaletteSafe() const;
    // Null for the int 0.
    const char *getStringSafe() const;

    // The type's name for people (the class name for objects) and a one-line
    // description of type and content.
    StringStack<256> getTypeName() const;
    StringStack<256> getTypeInfo() const;

    // Object references: one more or one less through the given Interpreter;
    // nothing without one.
    void grabObject(Interpreter *interpreter);
    void releaseObject(Interpreter *interpreter);

    void setUserClass(int classID, int index, int generation);
    // The same counted through the given Interpreter (the machine's own).
    void setUserClass(int classID, int index, int generation, Interpreter *interpreter);
    void setExternClass(int classIndex, int id, int instance);
    void setExternClassObject(Interpreter *interpreter, const ExternTypeId &type, void *object, int append,
                              int manage);

    void *getExternClassObject(Interpreter *interpreter) const;
    void *getExternClassObject(Interpreter *interpreter, const ExternTypeId &type) const;
    ExternTypeId getExternClassType(Interpreter *interpreter) const;
    UserClass::Object *getUserClassObject(Interpreter *interpreter) const;

    // Ownership of native objects between the scripts and native code.
    int appendExternClass(Interpreter *interpreter);
    void manageExternClass(Interpreter *interpreter);
    void removeExternClass(Interpreter *interpreter);
    void releaseExternClass(Interpreter *interpreter);

    // Casts to another extern class (by class type -1 - index, or by name)
    // when the native object can be used as one: the target is its class or
    // a base of it, or a derived class that the object's dynamic type is or
    // derives from. False, with the value unchanged, for any other target.
    bool setExternClassType(Interpreter *interpreter, int classType);
    bool setExternClassType(Interpreter *interpreter, const char *name);

    // 1 when the value is an object of the class or of one derived from it.
    int isBaseClass(int classType) const;
    int isBaseClass(const char *name) const;

    // Arithmetic in place, this = this op right. A failure throws and leaves
    // this value as it was.
    void add(const Variable &right);
    void sub(const Variable &right);
    void mul(const Variable &right);
    void div(const Variable &right);
    void mod(const Variable &right);
    // Unary: negation, plus and minus one, logical not, bitwise complement.
    void neg();
    void inc();
    void dec();
    void inv();
    void one();
    // Integer bitwise operators and shifts in place.
    void band(const Variable &right);
    void bor(const Variable &right);
    void bxor(const Variable &right);
    void shl(const Variable &right);
    void shr(const Variable &right);

    // The same operators returning a new value; this value is left alone.
    Variable operator+(const Variable &right) const;
    Variable operator-(const Variable &right) const;
    Variable operator*(const Variable &right) const;
    Variable operator/(const Variable &right) const;
    Variable operator%(const Variable &right) const;
    Variable operator&(const Variable &right) const;
    Variable operator|(const Variable &right) const;
    Variable operator^(const Variable &right) const;
    Variable operator<<(const Variable &right) const;
    Variable operator>>(const Variable &right) const;

    // Comparisons: 1 or 0 (a user-class operator's own int result).
    int operator==(const Variable &other) const;
    int operator!=(const Variable &other) const;
    int operator<(const Variable &other) const;
    int operator<=(const Variable &other) const;
    int operator>(const Variable &other) const;
    int operator>=(const Variable &other) const;
    // Exact identity of tag and payload bits (constant interning).
    int compare(const Variable &other) const;
    // The order of two texts under the comparison operators: by unsigned
    // bytes, the shorter first where one begins with the other. <0, 0 or >0.
    static int textOrder(const String &a, const String &b);

    // One component, element or byte by an int index.
    void getElement(Variable &result, const Variable &index) const;
    void setElement(const Variable &index, const Variable &value);
    // Several components by a swizzle code: the count in bits 0-5, then one
    // 6-bit selector per component. The converting getters that read the
    // new value may leave their conversion in it.
    void getSwizzle(Variable &result, int code) const;
    void setSwizzle(int code, Variable &value);

    // The compiled-state cache record: a tag byte and its payload. Object
    // handles are written and read as they are, without touching a count.
    // Both throw their message for a tag that has no record.
    void saveState(Stream *stream) const;
    void restoreState(Stream *stream);

    // Side storage pools, process-wide, each behind its own lock.
    static Data *allocateData();
    static void deallocateData(Data *cell);
    static void *allocateString();
    static void deallocateString(VariableText *object);

    // Pool state, for tests and diagnostics.
    struct DataPoolInfo {
        int chunks;
        int capacity;
        int live;
        int allocationCache;  // chunk index, -1 when none
        int releaseCache;
    };
    static DataPoolInfo getDataPoolInfo();
    // Index of the chunk holding the cell, -1 when none.
    static int findDataChunk(const Data *cell);
    static int64_t getStringPoolSize();

    // Fields, in storage order.
    Type type;
    Scalar scalar;
    Payload payload;
    Data *data;
    VariableText *string;

private:
    // Tags whose whole payload lies in scalar and payload.
    static constexpr uint32_t INLINE_TYPES = (1u << INT) | (1u << LONG) | (1u << FLOAT) | (1u << DOUBLE) |
                                             (1u << VEC2) | (1u << VEC3) | (1u << VEC4) | (1u << IVEC2) |
                                             (1u << IVEC3) | (1u << IVEC4) | (1u << QUAT);
    static bool isInlineType(int type) {
        return static_cast<uint32_t>(type) < 32 && ((INLINE_TYPES >> type) & 1) != 0;
    }
    // set() for side storage, object handles and a held reference.
    void copyFrom(const Variable &other);
    void copyFrom(const Variable &other, Interpreter *interpreter);
    [[gnu::noinline]] void copyOther(const Variable &other, Interpreter *interpreter);
    // The cell, attached and zero-filled on first use.
    unsigned char *takeCell();
    // Stores bytes into the cell under a new tag.
    void setCell(Type newType, const void *value, int size);
    // The string object, built empty on first use.
    VariableText *takeString();
    // Whether the value holds a counted reference: an object tag with a
    // handle that names an object. The others need no Interpreter at all.
    bool holdsReference() const { return type > PALETTE && payload.handle.classID != -1 && payload.handle.object != -1; }
    // Releases an object reference held under the current tag.
    void releaseCurrent() {
        if (type > PALETTE) releaseCurrentObject();
    }
    void releaseCurrentObject();
    // The release of a value that holds a reference (see HandleCounts.h),
    // and the same as a call.
    inline void releaseHeld(Interpreter *interpreter);
    void releaseHeldOut(Interpreter *interpreter);
    // Registers the object with a record and moves the handle there.
    bool moveExternHandle(Interpreter *interpreter, int classIndex, void *object, ExternClassBase *from);
    // The extern object of this value, or the operation's messages.
    void *ownedExternObject(Interpreter *interpreter, const char *operation, const char *verb,
                            ExternClassBase **record) const;
};

// A value's move hands over its bytes and leaves the source holding nothing,
// so a moved value's old bytes need no destructor: arrays of values grow in place.
template <>
inline constexpr bool movesByBytes<Variable> = true;

static_assert(sizeof(Variable) == 48, "a value is 48 bytes");
static_assert(sizeof(Variable::Payload) == 2 * sizeof(int64_t), "set() copies the payload as two halves");
static_assert(alignof(Variable) == 16);
static_assert(sizeof(VariableText) == 64, "the pooled string object is 64 bytes");
static_assert(sizeof(OGUID) <= Variable::DATA_SIZE && sizeof(Math::dmat4) == Variable::DATA_SIZE);

}  // namespace Orvanel
