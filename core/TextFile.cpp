/*
 * Loads a whole file into one zero-terminated buffer and hands it on as UTF-8. loadDocument()
 * calls readUtf8(), which calls read() and replaces the buffer through utf16ToUtf8() when
 * isUtf16() finds a mark. Each successful step leaves exactly one new[] buffer, which the caller
 * must delete[].
 */
#include "core/TextFile.h"

#include <climits>
#include <cstring>

#include "core/File.h"
#include "core/Log.h"
#include "core/platform/FileSystemOs.h"

namespace Orvanel {

TextFile::Status TextFile::read(const char *name, int64_t maxSize, char **buffer, int64_t *size) {
    *buffer = nullptr;
    *size = 0;
    Platform::PathInfo info;
    if (!name || !Platform::pathStat(name, info) || !info.isRegular) return NOT_OPENED;
    File file;
    if (!file.open(name, "rb")) return NOT_OPENED;
    const int64_t length = file.getSize();
    // A file of exactly maxSize bytes is still accepted.
    if (length < 0 || length > maxSize) return NOT_READ;
    char *bytes = new char[length + 1];
    if (!bytes) return NOT_READ;
    memset(bytes, 0, static_cast<size_t>(length) + 1);
    // A file that grew while it was read is not read whole either.
    if ((length > 0 && file.read(bytes, 1, static_cast<size_t>(length)) != static_cast<size_t>(length)) ||
        file.getc() != -1) {
        // Reached on a short read or when a byte follows the reported length, so a file that
        // reports 0 bytes but delivers some fails too.
        delete[] bytes;
        return NOT_READ;
    }
    *buffer = bytes;
    *size = length;
    return READ;
}

bool TextFile::isUtf16(const char *buffer, int64_t size) {
    if (size < 2) return false;
    // Unsigned copies are needed because a plain char may be signed, and 0xFF would then compare
    // as -1.
    const unsigned char b0 = buffer[0], b1 = buffer[1];
    return (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF);
}

// Two passes: the exact length first, so that memory follows the text
// instead of three bytes for every byte of the file.
char *TextFile::utf16ToUtf8(const char *buffer, int64_t size, int64_t maxLength, int64_t *length) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(buffer) + 2;
    const bool bigEndian = static_cast<unsigned char>(buffer[0]) == 0xFE;
    // The buffer's final zero completes an odd last unit.
    const int64_t units = (size - 1) / 2;
    // Needs the zero byte that read() puts after the text: with size 5 there are two units, and
    // the second one's last byte is buffer[5].
    auto unit = [&](int64_t i) -> unsigned {
        const unsigned first = bytes[2 * i], second = bytes[2 * i + 1];
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    *length = 0;
    // The size steps must match the branches of the writing pass below, or the buffer overflows.
    // The bytes FF FE AC 20 hold the unit 0x20AC, which counts 3 and is written as E2 82 AC.
    for (int64_t i = 0; i < units; i++) {
        const unsigned u = unit(i);
        *length += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    // Checked again after read() because two bytes of UTF-16 can become three of UTF-8.
    if (*length > maxLength) return nullptr;
    char *text = new char[*length + 1];
    if (!text) return nullptr;
    char *out = text;
    for (int64_t i = 0; i < units; i++) {
        const unsigned u = unit(i);
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
        } else if (u < 0x800) {
            *out++ = static_cast<char>(0xC0 | u >> 6);
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | u >> 12);
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    *out = 0;
    return text;
}

TextFile::Status TextFile::readUtf8(const char *name, int64_t maxSize, char **buffer, int64_t *size) {
    Status status = read(name, maxSize, buffer, size);
    if (status != READ || !isUtf16(*buffer, *size)) return status;
    int64_t length = 0;
    char *text = utf16ToUtf8(*buffer, *size, maxSize, &length);
    // The UTF-16 bytes are freed whether or not the conversion worked; on failure the caller gets
    // null and size 0.
    delete[] *buffer;
    *buffer = text;
    *size = text ? length : 0;
    return text ? READ : NOT_READ;
}

int64_t TextFile::utf8MarkLength(const char *buffer, int64_t size) {
    return size >= 3 && !memcmp(buffer, "\xEF\xBB\xBF", 3) ? 3 : 0;
}

char *TextFile::loadDocument(const char *owner, const char *name, const char **text) {
    char *buffer = nullptr;
    int64_t size = 0;
    const Status status = readUtf8(name, INT_MAX, &buffer, &size);
    if (status != READ) {
        Log::error("%s::load(): can't %s \"%s\" file\n", owner, status == NOT_OPENED ? "open" : "load", name);
        return nullptr;
    }
    *text = buffer + utf8MarkLength(buffer, size);
    // This pointer is the one to delete[]; *text may lie 3 bytes further in.
    return buffer;
}

}  // namespace Orvanel
