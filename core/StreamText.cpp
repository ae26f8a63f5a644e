// Text and record forms of Stream: strings, lines, tokens, formatted output
// and stream-to-stream copies.
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/Stream.h"

namespace Orvanel {

namespace {

const char READ_STRING_ERROR[] = "Stream::readString(): can't read string\n";
const char READ_STRING2_ERROR[] = "Stream::readString2(): can't read string\n";

// Bytes of a string record are read in chunks of this size, the text growing
// as they arrive: a corrupt or hostile length cannot force a huge allocation
// before the bytes exist.
constexpr int STRING_CHUNK = 0x4000;

// Reads a length-prefixed record body of length bytes (NUL included) and
// throws message unless all arrive and the last is 0.
StringStack<1024> readRecord(Stream &stream, int length, const char *message) {
    if (length < 1) throw message;
    StringStack<1024> text;
    char chunk[STRING_CHUNK];
    int left = length;
    while (left > 0) {
        int count = left < STRING_CHUNK ? left : STRING_CHUNK;
        if (stream.read(chunk, 1, static_cast<size_t>(count)) != static_cast<size_t>(count)) throw message;
        left -= count;
        // The NUL ends the last chunk; the text keeps embedded zeros.
        if (left == 0 && chunk[--count] != 0) throw message;
        // A text the heap cannot hold is a record that cannot be read, and
        // callers catch this one message.
        try {
            text.append(chunk, count);
        } catch (const char *) {
            throw message;
        }
    }
    return text;
}

// The length field counts the NUL; a null text is the empty one.
bool writeRecordBody(Stream &stream, const char *text, size_t length) {
    static const char empty[1] = {0};
    return stream.write(text ? text : empty, 1, length) == length;
}

size_t recordLength(const char *text) {
    return text ? std::strlen(text) + 1 : 1;
}

// Where the text readers put their bytes: a growing String or a caller's
// buffer that holds at most size - 1 bytes and stays NUL-terminated.
class StringSink {
public:
    explicit StringSink(String &text) : text(text) {}
    bool full() const { return false; }
    size_t space(size_t most) const { return most; }
    void put(char c) {
        if (used == sizeof(batch)) flush();
        batch[used++] = c;
    }
    char last() const { return used ? batch[used - 1] : text.size() ? text[text.size() - 1] : 0; }
    int finish() {
        flush();
        return text.size();
    }

private:
    // Bytes are appended in batches instead of one String append per byte.
    void flush() {
        text.append(batch, used);
        used = 0;
    }
    String &text;
    char batch[256];
    int used = 0;
};

class BufferSink {
public:
    BufferSink(char *buffer, int size) : buffer(buffer), room(size - 1) {}
    bool full() const { return used >= room; }
    size_t space(size_t most) const { return static_cast<size_t>(room - used) < most ? static_cast<size_t>(room - used) : most; }
    void put(char c) { buffer[used++] = c; }
    char last() const { return used ? buffer[used - 1] : 0; }
    int finish() {
        buffer[used] = 0;
        return used;
    }

private:
    char *buffer;
    int room;
    int used = 0;
};

bool readByte(Stream &stream, char &c) {
    return stream.read(&c, 1, 1) == 1;
}

// Bytes the line reader and gets ask readUpTo for at a time.
constexpr size_t TEXT_BLOCK = 0x4000;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Every '\r' is dropped; a '\n' is kept and ends the line. A full buffer
// leaves the rest of the line in the stream.
// Each block asks for no more bytes than the sink still takes, so a full
// buffer leaves the same bytes in the stream as a read per byte would.
template <class Sink>
int readLineInto(Stream &stream, Sink &sink) {
    char block[TEXT_BLOCK];
    while (!sink.full()) {
        const size_t wanted = sink.space(TEXT_BLOCK);
        const size_t got = stream.readUpTo(block, wanted, '\n');
        for (size_t i = 0; i < got; i++)
            if (block[i] != '\r') sink.put(block[i]);
        if (got < wanted || block[got - 1] == '\n') break;
    }
    return sink.finish();
}

// Blanks are skipped. A quoted token runs to a quote that does not follow a
// backslash in the token (that backslash stays); quotes are not kept. A plain
// token runs to a blank, which is consumed.
template <class Sink>
int readTokenInto(Stream &stream, Sink &sink) {
    char c;
    do {
        if (!readByte(stream, c)) return sink.finish();
    } while (isBlank(c));
    if (c == '"') {
        while (!sink.full() && readByte(stream, c)) {
            if (c == '"' && sink.last() != '\\') break;
            sink.put(c);
        }
        return sink.finish();
    }
    sink.put(c);
    while (!sink.full() && readByte(stream, c) && !isBlank(c)) sink.put(c);
    return sink.finish();
}

// Stream-to-stream copy through a 4096-byte local buffer, or a heap buffer
// of exactly size * nmemb bytes above that. Sets count to the elements read;
// false, moving nothing, when the byte count overflows or its buffer cannot
// be had.
bool copyStream(Stream &from, Stream &to, size_t size, size_t nmemb, size_t &count) {
    count = 0;
    if (size != 0 && nmemb > SIZE_MAX / size) return false;
    size_t bytes = size * nmemb;
    char local[4096];
    char *buffer = local;
    if (bytes > sizeof(local)) {
        buffer = new char[bytes];
        if (!buffer) return false;
    }
    count = from.read(buffer, size, nmemb);
    if (count > 0) to.write(buffer, size, count);
    if (buffer != local) delete[] buffer;
    return true;
}

}  // namespace

bool Stream::writeString(const char *text) {
    size_t length = recordLength(text);
    if (length > INT_MAX) return false;
    if (!writeInt(static_cast<int>(length))) return false;
    return writeRecordBody(*this, text, length);
}

StringStack<1024> Stream::readString() {
    return readRecord(*this, readInt(), READ_STRING_ERROR);
}

bool Stream::writeString2(const char *text) {
    size_t length = recordLength(text);
    if (length > INT_MAX) return false;
    if (!writeInt2(static_cast<int>(length))) return false;
    return writeRecordBody(*this, text, length);
}

bool Stream::writeString2(const String &text) {
    const size_t length = static_cast<size_t>(text.size()) + 1;
    if (length > INT_MAX) return false;
    if (!writeInt2(static_cast<int>(length))) return false;
    return writeRecordBody(*this, text.get(), length);
}

StringStack<1024> Stream::readString2() {
    return readRecord(*this, readInt2(), READ_STRING2_ERROR);
}

StringStack<1024> Stream::readLine() {
    StringStack<1024> text;
    StringSink sink(text);
    readLineInto(*this, sink);
    return text;
}

int Stream::readLine(char *buffer, int size) {
    if (!buffer || size < 1) return 0;
    BufferSink sink(buffer, size);
    return readLineInto(*this, sink);
}

StringStack<1024> Stream::readToken() {
    StringStack<1024> text;
    StringSink sink(text);
    readTokenInto(*this, sink);
    return text;
}

// Below two bytes of room nothing is read.
int Stream::readToken(char *buffer, int size) {
    if (!buffer || size < 1) return 0;
    BufferSink sink(buffer, size);
    if (size < 2) return sink.finish();
    return readTokenInto(*this, sink);
}

StringStack<1024> Stream::gets() {
    StringStack<1024> text;
    char block[TEXT_BLOCK];
    size_t got;
    do {
        got = readUpTo(block, sizeof(block), -1);
        text.append(block, static_cast<int>(got));
    } while (got == sizeof(block));
    return text;
}

size_t Stream::readUpTo(char *buffer, size_t count, int stop) {
    size_t got = 0;
    while (got < count && readByte(*this, buffer[got]))
        if (static_cast<unsigned char>(buffer[got++]) == stop) break;
    return got;
}

bool Stream::puts(const char *text) {
    if (!text) return true;
    size_t length = std::strlen(text);
    return write(text, 1, length) == length;
}

// The C runtime's rules, not the String formatter: a longer text is cut to
// its first 4095 bytes.
bool Stream::printf(const char *format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length < 0) return false;
    size_t count = length < static_cast<int>(sizeof(buffer)) ? static_cast<size_t>(length) : sizeof(buffer) - 1;
    return write(buffer, 1, count) == count;
}

// A request that cannot be buffered is refused like a failed transfer.
size_t Stream::readStream(Stream *destination, size_t size, size_t nmemb) {
    size_t count = 0;
    if (!destination || !copyStream(*this, *destination, size, nmemb, count)) error = 1;
    return count;
}

size_t Stream::writeStream(Stream *source, size_t size, size_t nmemb) {
    size_t count = 0;
    if (!source || !copyStream(*source, *this, size, nmemb, count)) error = 1;
    return count;
}

}  // namespace Orvanel
