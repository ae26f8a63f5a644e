#pragma once
// The one byte-stream interface. Implementations give read and write; every
// typed form below is built on those two, so a stream written through one
// implementation reads back identically through any other. The forms are a
// file and wire format: change none of them.
#include <cstddef>
#include <cstdint>

#include "core/BaseObject.h"
#include "core/math/Math.h"
#include "core/String.h"

namespace Orvanel {

class Stream : public OrvanelBaseObject {
public:
    // Values of getType().
    enum {
        STREAM_BLOB = 0,
        STREAM_FILE = 1,
        STREAM_SOCKET = 2,
        STREAM_SSL_SOCKET = 3,
        STREAM_USER = 4,
        STREAM_NUM_STREAMS = 5,
    };
    // Byte orders: any non-zero value means most significant byte first.
    enum {
        STREAM_LSB = 0,
        STREAM_MSB = 1,
    };

    Stream() = default;
    ~Stream() override;

    // Deletes a stream that never got an id.
    void release() override;
    // Streams carry no weak holder.
    OrvanelWeakHolder *createWeakHolder() override;

    virtual int getType() const = 0;
    virtual int isOpened() const = 0;
    virtual int isAvailable() const = 0;
    // Transfer up to nmemb elements of size bytes; answer the whole elements moved.
    // A short transfer sets the error flag.
    virtual size_t read(void *ptr, size_t size, size_t nmemb) = 0;
    virtual size_t write(const void *ptr, size_t size, size_t nmemb) = 0;
    // Reads up to count bytes, stopping after the first one equal to stop
    // (-1: none), and answers how many came. Fewer than count without the
    // stop byte means the data ended: the error flag is set, as by a short
    // read. The text readers are built on it. This one reads a byte per
    // call, which any stream allows; streams that can take many bytes at
    // once without reading past the stop byte do so.
    virtual size_t readUpTo(char *buffer, size_t count, int stop);

    void setByteOrder(int order) { byteOrder = order; }
    int getByteOrder() const { return byteOrder; }
    int isError() const { return error; }

    // Scalars. Readers answer the zero-filled value after a short read; chars
    // and shorts come back zero-extended. Writers answer true when written.
    int readChar();
    int readUChar();
    int readShort();
    int readUShort();
    int readInt();
    unsigned readUInt();
    int64_t readLong();
    float readFloat();
    double readDouble();

    bool writeChar(int value);
    bool writeUChar(int value);
    bool writeShort(int value);
    bool writeUShort(int value);
    bool writeInt(int value);
    bool writeUInt(unsigned value);
    bool writeLong(int64_t value);
    bool writeFloat(float value);
    bool writeDouble(double value);

    // Fixed-order variants of the scalar forms.
    int readShortLSB();
    int readShortMSB();
    int readIntLSB();
    int readIntMSB();
    int64_t readLongLSB();
    int64_t readLongMSB();
    float readFloatLSB();
    float readFloatMSB();
    double readDoubleLSB();
    double readDoubleMSB();

    bool writeShortLSB(int value);
    bool writeShortMSB(int value);
    bool writeIntLSB(int value);
    bool writeIntMSB(int value);
    bool writeLongLSB(int64_t value);
    bool writeLongMSB(int64_t value);
    bool writeFloatLSB(float value);
    bool writeFloatMSB(float value);
    bool writeDoubleLSB(double value);
    bool writeDoubleMSB(double value);

    // Arrays: each element in the stream's byte order. True when all count
    // elements moved; a count of 0 or less moves nothing and answers true.
    bool readShortArray(short *ptr, int count);
    bool readIntArray(int *ptr, int count);
    bool readFloatArray(float *ptr, int count);
    bool readDoubleArray(double *ptr, int count);
    bool writeShortArray(const short *ptr, int count);
    bool writeIntArray(const int *ptr, int count);
    bool writeFloatArray(const float *ptr, int count);
    bool writeDoubleArray(const double *ptr, int count);

    bool readShortArrayLSB(short *ptr, int count);
    bool readShortArrayMSB(short *ptr, int count);
    bool readIntArrayLSB(int *ptr, int count);
    bool readIntArrayMSB(int *ptr, int count);
    bool readFloatArrayLSB(float *ptr, int count);
    bool readFloatArrayMSB(float *ptr, int count);
    bool readDoubleArrayLSB(double *ptr, int count);
    bool readDoubleArrayMSB(double *ptr, int count);
    bool writeShortArrayLSB(const short *ptr, int count);
    bool writeShortArrayMSB(const short *ptr, int count);
    bool writeIntArrayLSB(const int *ptr, int count);
    bool writeIntArrayMSB(const int *ptr, int count);
    bool writeDoubleArrayLSB(const double *ptr, int count);
    bool writeDoubleArrayMSB(const double *ptr, int count);

    // Variable-length integers, byte order independent (1 to 5 bytes).
    bool writeInt2(int value);
    int readInt2();
    bool writeUInt2(unsigned value);
    unsigned readUInt2();

    // Strings: an int32 length (or an Int2 length) counting the NUL, then the
    // bytes with the NUL. A null text is written as the empty one. The readers
    // throw their constant message text (const char *) on a bad record.
    bool writeString(const char *text);
    StringStack<1024> readString();
    bool writeString2(const char *text);
    // All of the text's bytes, zeros inside it included; the reader keeps them.
    bool writeString2(const String &text);
    StringStack<1024> readString2();

    // Text, read through readUpTo. Lines drop every '\r' and keep the '\n'.
    StringStack<1024> readLine();
    int readLine(char *buffer, int size);
    StringStack<1024> readToken();
    int readToken(char *buffer, int size);
    StringStack<1024> gets();
    bool puts(const char *text);
    // C runtime formatting; at most 4095 bytes are written.
    bool printf(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // Copy up to nmemb elements from this stream to destination (readStream)
    // or from source to this stream (writeStream); answers the elements read.
    size_t readStream(Stream *destination, size_t size, size_t nmemb);
    size_t writeStream(Stream *source, size_t size, size_t nmemb);

    // Math values, element by element in the stream's byte order.
    Math::vec2 readVec2();
    Math::vec3 readVec3();
    Math::vec4 readVec4();
    Math::dvec2 readDVec2();
    Math::dvec3 readDVec3();
    Math::dvec4 readDVec4();
    Math::ivec2 readIVec2();
    Math::ivec3 readIVec3();
    Math::ivec4 readIVec4();
    Math::quat readQuat();
    Math::mat4 readMat4();
    Math::mat4 readMat44();  // rows 0-2 only; row 3 becomes (0, 0, 0, 1)
    Math::dmat4 readDMat4();
    Math::Palette readPalette();

    bool writeVec2(const Math::vec2 &v);
    bool writeVec3(const Math::vec3 &v);
    bool writeVec4(const Math::vec4 &v);
    bool writeDVec2(const Math::dvec2 &v);
    bool writeDVec3(const Math::dvec3 &v);
    bool writeDVec4(const Math::dvec4 &v);
    bool writeIVec2(const Math::ivec2 &v);
    bool writeIVec3(const Math::ivec3 &v);
    bool writeIVec4(const Math::ivec4 &v);
    bool writeQuat(const Math::quat &q);
    bool writeMat4(const Math::mat4 &m);
    bool writeMat44(const Math::mat4 &m);
    bool writeDMat4(const Math::dmat4 &m);
    bool writePalette(const Math::Palette &p);

protected:
    int error = 0;      // set by an implementation on a short transfer
    int byteOrder = 0;  // STREAM_LSB or any non-zero value for MSB
};

}  // namespace Orvanel
