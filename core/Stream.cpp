// Binary forms of Stream: scalars, arrays, variable-length integers and math values.
#include "core/Stream.h"

#include <cstring>

namespace Orvanel {

namespace {

// Values move as bytes: a float is never loaded as a float on its way, so
// every bit pattern (signalling NaNs too) crosses unchanged.
void reverseBytes(unsigned char *bytes, size_t width) {
    // Swaps from both ends towards the middle, so 1 2 3 4 becomes 4 3 2 1. With width 1 the loop
    // does not run and the byte stays as it is.
    for (size_t i = 0; i < width / 2; i++) {
        unsigned char b = bytes[i];
        bytes[i] = bytes[width - 1 - i];
        bytes[width - 1 - i] = b;
    }
}

// A reader starts from zero, so a short read yields 0 or the bytes that arrived.
template <class T>
T readScalar(Stream &stream, bool msb) {
    // The result of read is not passed on: a value cut short looks like real data, and only
    // isError() can tell a caller the difference.
    unsigned char bytes[sizeof(T)] = {};
    stream.read(bytes, sizeof(T), 1);
    // Reversing only for msb takes the host to be little-endian. Bytes 12 34 read as a short give
    // 0x3412 without the reversal and 0x1234 with it.
    if (msb) reverseBytes(bytes, sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// T decides how many bytes go out, and it is deduced from the argument. The casts in the callers
// therefore fix the width in the format; dropping one would write an int where a short belongs.
template <class T>
bool writeScalar(Stream &stream, T value, bool msb) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (msb) reverseBytes(bytes, sizeof(T));
    return stream.write(bytes, sizeof(T), 1) == 1;
}

template <class T>
bool readArrayLsb(Stream &stream, T *ptr, int count) {
    // The guard must come before the cast to size_t, where a count of -1 would turn into an
    // enormous one.
    if (count <= 0) return true;
    // The data lands straight in the caller's array with a single read call. After a false result
    // the elements that did arrive are still there.
    return stream.read(ptr, sizeof(T), static_cast<size_t>(count)) == static_cast<size_t>(count);
}

// Every element is reversed, also those a short read left as they were.
template <class T>
bool readArrayMsb(Stream &stream, T *ptr, int count) {
    if (count <= 0) return true;
    // The result is kept until after the loop, because the elements that arrived need reversing
    // even when the read was short.
    bool whole = stream.read(ptr, sizeof(T), static_cast<size_t>(count)) == static_cast<size_t>(count);
    unsigned char *bytes = reinterpret_cast<unsigned char *>(ptr);
    for (int i = 0; i < count; i++) reverseBytes(bytes + static_cast<size_t>(i) * sizeof(T), sizeof(T));
    return whole;
}

template <class T>
bool writeArrayLsb(Stream &stream, const T *ptr, int count) {
    if (count <= 0) return true;
    return stream.write(ptr, sizeof(T), static_cast<size_t>(count)) == static_cast<size_t>(count);
}

// Element by element through a reversed temporary; stops at the first failure.
template <class T>
bool writeArrayMsb(Stream &stream, const T *ptr, int count) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(ptr);
    // A count of 0 or less never enters the loop and so answers true, matching the other array
    // helpers without a guard of its own.
    for (int i = 0; i < count; i++) {
        unsigned char element[sizeof(T)];
        // The copy is needed because the caller's array is const and must keep its own byte order.
        std::memcpy(element, bytes + static_cast<size_t>(i) * sizeof(T), sizeof(T));
        reverseBytes(element, sizeof(T));
        if (stream.write(element, sizeof(T), 1) != 1) return false;
    }
    return true;
}

}  // namespace

Stream::~Stream() = default;

void Stream::release() {
    // A stream that has an id is left alone here. The delete means the stream must come from new,
    // and the caller must not touch it afterwards.
    if (!hasID()) delete this;
}

OrvanelWeakHolder *Stream::createWeakHolder() {
    return nullptr;
}

// Scalars. Chars are never reversed; shorts come back zero-extended.

int Stream::readChar() {
    // Byte 0xFF comes back as 255, not -1, so a caller wanting a signed char has to cast the
    // result.
    return readScalar<uint8_t>(*this, false);
}
int Stream::readUChar() {
    return readScalar<uint8_t>(*this, false);
}
int Stream::readShort() {
    // Going through uint16_t makes bytes FF FF read as 65535. A caller that stored -1 gets it back
    // only by casting to short.
    return readScalar<uint16_t>(*this, byteOrder != 0);
}
int Stream::readUShort() {
    return readScalar<uint16_t>(*this, byteOrder != 0);
}
int Stream::readInt() {
    return readScalar<int32_t>(*this, byteOrder != 0);
}
unsigned Stream::readUInt() {
    return readScalar<uint32_t>(*this, byteOrder != 0);
}
int64_t Stream::readLong() {
    return readScalar<int64_t>(*this, byteOrder != 0);
}
float Stream::readFloat() {
    return readScalar<float>(*this, byteOrder != 0);
}
double Stream::readDouble() {
    return readScalar<double>(*this, byteOrder != 0);
}

bool Stream::writeChar(int value) {
    // Only the low eight bits are kept: 300 is written as 44, and -1 as 255.
    return writeScalar(*this, static_cast<uint8_t>(value), false);
}
bool Stream::writeUChar(int value) {
    return writeScalar(*this, static_cast<uint8_t>(value), false);
}
bool Stream::writeShort(int value) {
    // Keeps the low 16 bits, so 70000 is written as 4464 with no error reported.
    return writeScalar(*this, static_cast<uint16_t>(value), byteOrder != 0);
}
bool Stream::writeUShort(int value) {
    return writeScalar(*this, static_cast<uint16_t>(value), byteOrder != 0);
}
bool Stream::writeInt(int value) {
    return writeScalar(*this, static_cast<int32_t>(value), byteOrder != 0);
}
bool Stream::writeUInt(unsigned value) {
    return writeScalar(*this, static_cast<uint32_t>(value), byteOrder != 0);
}
bool Stream::writeLong(int64_t value) {
    return writeScalar(*this, value, byteOrder != 0);
}
bool Stream::writeFloat(float value) {
    return writeScalar(*this, value, byteOrder != 0);
}
bool Stream::writeDouble(double value) {
    return writeScalar(*this, value, byteOrder != 0);
}

// From here on the order is a constant argument; byteOrder is neither consulted nor changed, so
// these calls can be mixed freely with the ones above.
int Stream::readShortLSB() {
    return readScalar<uint16_t>(*this, false);
}
int Stream::readShortMSB() {
    return readScalar<uint16_t>(*this, true);
}
int Stream::readIntLSB() {
    return readScalar<int32_t>(*this, false);
}
int Stream::readIntMSB() {
    return readScalar<int32_t>(*this, true);
}
int64_t Stream::readLongLSB() {
    return readScalar<int64_t>(*this, false);
}
int64_t Stream::readLongMSB() {
    return readScalar<int64_t>(*this, true);
}
float Stream::readFloatLSB() {
    return readScalar<float>(*this, false);
}
float Stream::readFloatMSB() {
    return readScalar<float>(*this, true);
}
double Stream::readDoubleLSB() {
    return readScalar<double>(*this, false);
}
double Stream::readDoubleMSB() {
    return readScalar<double>(*this, true);
}

bool Stream::writeShortLSB(int value) {
    return writeScalar(*this, static_cast<uint16_t>(value), false);
}
bool Stream::writeShortMSB(int value) {
    return writeScalar(*this, static_cast<uint16_t>(value), true);
}
bool Stream::writeIntLSB(int value) {
    return writeScalar(*this, static_cast<int32_t>(value), false);
}
bool Stream::writeIntMSB(int value) {
    return writeScalar(*this, static_cast<int32_t>(value), true);
}
bool Stream::writeLongLSB(int64_t value) {
    return writeScalar(*this, value, false);
}
bool Stream::writeLongMSB(int64_t value) {
    return writeScalar(*this, value, true);
}
bool Stream::writeFloatLSB(float value) {
    return writeScalar(*this, value, false);
}
bool Stream::writeFloatMSB(float value) {
    return writeScalar(*this, value, true);
}
bool Stream::writeDoubleLSB(double value) {
    return writeScalar(*this, value, false);
}
bool Stream::writeDoubleMSB(double value) {
    return writeScalar(*this, value, true);
}

// Arrays.

bool Stream::readShortArray(short *ptr, int count) {
    // The order is looked up once per array, so a setByteOrder() call takes effect from the next
    // array on.
    return byteOrder ? readArrayMsb(*this, ptr, count) : readArrayLsb(*this, ptr, count);
}
bool Stream::readIntArray(int *ptr, int count) {
    return byteOrder ? readArrayMsb(*this, ptr, count) : readArrayLsb(*this, ptr, count);
}
bool Stream::readFloatArray(float *ptr, int count) {
    return byteOrder ? readArrayMsb(*this, ptr, count) : readArrayLsb(*this, ptr, count);
}
bool Stream::readDoubleArray(double *ptr, int count) {
    return byteOrder ? readArrayMsb(*this, ptr, count) : readArrayLsb(*this, ptr, count);
}
bool Stream::writeShortArray(const short *ptr, int count) {
    return byteOrder ? writeArrayMsb(*this, ptr, count) : writeArrayLsb(*this, ptr, count);
}
bool Stream::writeIntArray(const int *ptr, int count) {
    return byteOrder ? writeArrayMsb(*this, ptr, count) : writeArrayLsb(*this, ptr, count);
}
bool Stream::writeFloatArray(const float *ptr, int count) {
    return byteOrder ? writeArrayMsb(*this, ptr, count) : writeArrayLsb(*this, ptr, count);
}
bool Stream::writeDoubleArray(const double *ptr, int count) {
    return byteOrder ? writeArrayMsb(*this, ptr, count) : writeArrayLsb(*this, ptr, count);
}

// The fixed-order array forms call the same helpers directly, so count and failure behave as in
// the forms that follow byteOrder.
bool Stream::readShortArrayLSB(short *ptr, int count) {
    return readArrayLsb(*this, ptr, count);
}
bool Stream::readShortArrayMSB(short *ptr, int count) {
    return readArrayMsb(*this, ptr, count);
}
bool Stream::readIntArrayLSB(int *ptr, int count) {
    return readArrayLsb(*this, ptr, count);
}
bool Stream::readIntArrayMSB(int *ptr, int count) {
    return readArrayMsb(*this, ptr, count);
}
bool Stream::readFloatArrayLSB(float *ptr, int count) {
    return readArrayLsb(*this, ptr, count);
}
bool Stream::readFloatArrayMSB(float *ptr, int count) {
    return readArrayMsb(*this, ptr, count);
}
bool Stream::readDoubleArrayLSB(double *ptr, int count) {
    return readArrayLsb(*this, ptr, count);
}
bool Stream::readDoubleArrayMSB(double *ptr, int count) {
    return readArrayMsb(*this, ptr, count);
}
bool Stream::writeShortArrayLSB(const short *ptr, int count) {
    return writeArrayLsb(*this, ptr, count);
}
bool Stream::writeShortArrayMSB(const short *ptr, int count) {
    return writeArrayMsb(*this, ptr, count);
}
bool Stream::writeIntArrayLSB(const int *ptr, int count) {
    return writeArrayLsb(*this, ptr, count);
}
bool Stream::writeIntArrayMSB(const int *ptr, int count) {
    return writeArrayMsb(*this, ptr, count);
}
bool Stream::writeDoubleArrayLSB(const double *ptr, int count) {
    return writeArrayLsb(*this, ptr, count);
}
bool Stream::writeDoubleArrayMSB(const double *ptr, int count) {
    return writeArrayMsb(*this, ptr, count);
}

// Variable-length integers. Each form is chosen one below the capacity of
// the shorter form, so 63 takes two bytes in the signed form, 127 in the
// unsigned one. Every byte goes through its own one-byte call.

namespace {

// Signed form: byte 0 holds the sign (bit 6) and magnitude bits 0-5; bytes
// 1-3 seven bits each; byte 4 bits 27-31. Bit 7 says another byte follows.
constexpr int INT2_SHIFT[4] = {6, 13, 20, 27};
// Entry i is 2^INT2_SHIFT[i] - 2, for example 2^6 - 2 = 62 and 2^13 - 2 = 8190. The two tables
// must stay in step.
constexpr uint32_t INT2_LIMIT[4] = {62, 8190, 0xFFFFE, 0x7FFFFFE};
// Unsigned form: seven bits per byte, the fifth byte carries bits 28-31.
constexpr uint32_t UINT2_LIMIT[4] = {126, 16382, 0x1FFFFE, 0xFFFFFFE};

bool writeByte(Stream &stream, uint32_t byte) {
    uint8_t b = static_cast<uint8_t>(byte);
    return stream.write(&b, 1, 1) == 1;
}

// A failed read gives 0, whose clear bit 7 ends the decoding loops below. A number cut short thus
// returns the bits collected so far instead of looping on.
uint32_t readByte(Stream &stream) {
    uint8_t b = 0;
    stream.read(&b, 1, 1);
    return b;
}

}  // namespace

// Sends the lowest bits first and holds back one byte until it is known whether another follows.
// 300 is 0x12C: its low six bits 0x2C go out as AC, then 300 >> 6 = 4 goes out as 04. -300 gives
// EC 04, and 63 gives BF 00.
bool Stream::writeInt2(int value) {
    // Unsigned negation also gives INT_MIN its magnitude 2^31.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    uint32_t byte = (value < 0 ? 0x40u : 0u) | (magnitude & 0x3Fu);
    for (int i = 0; i < 4; i++) {
        // The whole magnitude is compared, not what is left of it, since the limits count the bits
        // of the preceding bytes too.
        if (magnitude <= INT2_LIMIT[i]) return writeByte(*this, byte);
        // A failure here can leave the first bytes of the number in the stream; nothing takes them
        // back.
        if (!writeByte(*this, byte | 0x80u)) return false;
        // The last round leaves the top five bits. INT_MIN has 2^31 >> 27 = 16 there and is
        // written as C0 80 80 80 10.
        byte = (magnitude >> INT2_SHIFT[i]) & (i < 3 ? 0x7Fu : 0x1Fu);
    }
    return writeByte(*this, byte);
}

// Accepts longer forms than needed; a fifth byte gives only its bits 0-4.
int Stream::readInt2() {
    uint32_t byte = readByte(*this);
    bool negative = (byte & 0x40u) != 0;
    uint32_t magnitude = byte & 0x3Fu;
    // Stops at the first byte with bit 7 clear, or after four more bytes; bit 7 of the fifth is
    // ignored. AC 04 gives 0x2C | (4 << 6) = 300.
    for (int i = 0; i < 4 && (byte & 0x80u); i++) {
        byte = readByte(*this);
        magnitude |= (byte & (i < 3 ? 0x7Fu : 0x1Fu)) << INT2_SHIFT[i];
    }
    // Negating while still unsigned lets magnitude 2^31 come back as INT_MIN without signed
    // overflow. A set sign with magnitude 0 reads as plain 0.
    return static_cast<int>(negative ? 0u - magnitude : magnitude);
}

// The limits are checked against value while rest is shifted down to supply the bits. 300 goes out
// as AC 02, and 127 as FF 00.
bool Stream::writeUInt2(unsigned value) {
    uint32_t rest = value;
    for (int i = 0; i < 4; i++) {
        if (value <= UINT2_LIMIT[i]) return writeByte(*this, rest & 0x7Fu);
        if (!writeByte(*this, (rest & 0x7Fu) | 0x80u)) return false;
        rest >>= 7;
    }
    // Four shifts by 7 leave only bits 28-31, so 0xFFFFFFFF ends in 0F after four FF bytes.
    return writeByte(*this, rest & 0x0Fu);
}

unsigned Stream::readUInt2() {
    uint32_t value = 0;
    for (int i = 0; i < 5; i++) {
        uint32_t byte = readByte(*this);
        // The fifth byte always ends the number, whatever its bit 7 says, so a malformed number
        // cannot consume more than five bytes. Its upper four bits are dropped because they would
        // not fit in 32 bits.
        if (i == 4) return value | ((byte & 0x0Fu) << 28);
        value |= (byte & 0x7Fu) << (7 * i);
        if (!(byte & 0x80u)) break;
    }
    return value;
}

// Math values: one array read or write of their elements. A vec3 (and the
// other three-component vectors) store three elements, not their padding slot.

namespace {

Math::mat4 identityMat4() {
    Math::mat4 m{};
    // Elements are stored column by column, row r of column c at 4 * c + r, which puts the
    // diagonal at 0, 5, 10 and 15.
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

}  // namespace

Math::vec2 Stream::readVec2() {
    Math::vec2 v{};
    // The result is dropped here and in the readers below, so a caller learns of a short read only
    // through isError().
    readFloatArray(v.v, 2);
    return v;
}
Math::vec3 Stream::readVec3() {
    Math::vec3 v{};
    readFloatArray(v.v, 3);
    return v;
}
Math::vec4 Stream::readVec4() {
    Math::vec4 v{};
    readFloatArray(v.v, 4);
    return v;
}
Math::dvec2 Stream::readDVec2() {
    Math::dvec2 v{};
    readDoubleArray(v.v, 2);
    return v;
}
Math::dvec3 Stream::readDVec3() {
    Math::dvec3 v{};
    readDoubleArray(v.v, 3);
    return v;
}
Math::dvec4 Stream::readDVec4() {
    Math::dvec4 v{};
    readDoubleArray(v.v, 4);
    return v;
}
Math::ivec2 Stream::readIVec2() {
    Math::ivec2 v{};
    readIntArray(v.v, 2);
    return v;
}
Math::ivec3 Stream::readIVec3() {
    Math::ivec3 v{};
    readIntArray(v.v, 3);
    return v;
}
Math::ivec4 Stream::readIVec4() {
    Math::ivec4 v{};
    readIntArray(v.v, 4);
    return v;
}
Math::quat Stream::readQuat() {
    Math::quat q{};
    // Set before the read, so that a stream with no data left gives w = 1 in LSB order instead of
    // a zero quaternion.
    q.w = 1.0f;
    readFloatArray(q.q, 4);
    return q;
}
Math::mat4 Stream::readMat4() {
    Math::mat4 m = identityMat4();
    // Takes all four rows, 16 floats, unlike readMat44(). Nothing in the stream tells the two
    // forms apart, so the reader must match the writer.
    readFloatArray(m.m, 16);
    return m;
}
// Rows 0-2 of each column; row 3 is (0, 0, 0, 1) whatever the stream holds.
Math::mat4 Stream::readMat44() {
    Math::mat4 m = identityMat4();
    float rows[12];
    // Fills the packed buffer from the identity first; otherwise a short read would copy
    // uninitialised floats into the matrix. Row 2 of column 1 moves from m.m[6] to rows[5].
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 3; r++) rows[3 * c + r] = m.m[4 * c + r];
    readFloatArray(rows, 12);
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 3; r++) m.m[4 * c + r] = rows[3 * c + r];
    // Indices 3, 7, 11 and 15 are row 3 of the four columns, which the packed form does not carry.
    m.m[3] = m.m[7] = m.m[11] = 0.0f;
    m.m[15] = 1.0f;
    return m;
}
Math::dmat4 Stream::readDMat4() {
    Math::dmat4 m{};
    // Here a column has three elements, so the diagonal falls at 0, 4 and 8, and the last column
    // takes 9 to 11.
    m.m[0] = m.m[4] = m.m[8] = 1.0;
    readDoubleArray(m.m, 12);
    return m;
}
Math::Palette Stream::readPalette() {
    Math::Palette p{};
    readFloatArray(p.v, 12);
    return p;
}

bool Stream::writeVec2(const Math::vec2 &v) {
    // The writers pass on the array result: false can also mean that part of the value was already
    // written.
    return writeFloatArray(v.v, 2);
}
bool Stream::writeVec3(const Math::vec3 &v) {
    return writeFloatArray(v.v, 3);
}
bool Stream::writeVec4(const Math::vec4 &v) {
    return writeFloatArray(v.v, 4);
}
bool Stream::writeDVec2(const Math::dvec2 &v) {
    return writeDoubleArray(v.v, 2);
}
bool Stream::writeDVec3(const Math::dvec3 &v) {
    return writeDoubleArray(v.v, 3);
}
bool Stream::writeDVec4(const Math::dvec4 &v) {
    return writeDoubleArray(v.v, 4);
}
bool Stream::writeIVec2(const Math::ivec2 &v) {
    return writeIntArray(v.v, 2);
}
bool Stream::writeIVec3(const Math::ivec3 &v) {
    return writeIntArray(v.v, 3);
}
bool Stream::writeIVec4(const Math::ivec4 &v) {
    return writeIntArray(v.v, 4);
}
bool Stream::writeQuat(const Math::quat &q) {
    return writeFloatArray(q.q, 4);
}
bool Stream::writeMat4(const Math::mat4 &m) {
    return writeFloatArray(m.m, 16);
}
bool Stream::writeMat44(const Math::mat4 &m) {
    // Packs three floats per column in the layout readMat44() unpacks, 12 floats instead of 16.
    // Row 3 is lost, so a matrix whose row 3 is not (0, 0, 0, 1) does not survive the round trip.
    float rows[12];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 3; r++) rows[3 * c + r] = m.m[4 * c + r];
    return writeFloatArray(rows, 12);
}
bool Stream::writeDMat4(const Math::dmat4 &m) {
    // The matrix already holds just three rows per column, so it goes out as stored, with no
    // packing step.
    return writeDoubleArray(m.m, 12);
}
bool Stream::writePalette(const Math::Palette &p) {
    return writeFloatArray(p.v, 12);
}

}  // namespace Orvanel
