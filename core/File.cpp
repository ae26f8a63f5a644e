/*
 * Holds at most one platform handle at a time and sends each transfer, seek and query through it.
 * A file is opened either directly or for a save, which may write to a temporary neighbour of the
 * target. A transfer that falls short sets an error flag, which lasts until close or commit, so a
 * caller can write many pieces and let commit judge them together. Whether temporary holds a name
 * decides if commit has a rename to do and if close has a file to remove.
 */
#include "core/File.h"

#include <cstdint>

#include "core/platform/FileOs.h"
#include "core/platform/FileSystemOs.h"
#include "core/platform/ReplaceOs.h"

namespace Orvanel {

File::File() = default;

File::File(const char *name, const char *mode) {
    open(name, mode);
}

File::~File() {
    close();
}

int File::open(const char *fileName, const char *mode) {
    if (file || !fileName || !mode) return 0;
    file = Platform::fileOpen(fileName, mode);
    if (!file) return 0;
    name = fileName;
    return 1;
}

int File::close() {
    if (!file) return 0;
    int result = Platform::fileClose(file);
    file = nullptr;
    name.clear();
    error = 0;
    // A name still held here means commit did not run, so the half-made file goes once its handle
    // is closed.
    dropTemporary();
    return result;
}

int File::openForSave(const char *fileName) {
    if (file || !fileName) return 0;
    // Written in place, the save leaves temporary empty, and commit then only flushes and closes.
    if (!Platform::canReplace(fileName)) return open(fileName, "wb");
    Platform::replaceTarget(fileName, target);
    file = Platform::fileCreateBeside(target.get(), temporary);
    if (!file) return 0;
    name = fileName;
    return 1;
}

int File::commit() {
    if (!file) return 0;
    // An earlier transfer error skips the sync or flush and fails the save, but the handle is
    // still closed below.
    bool ok = !error && (temporary.size() ? Platform::fileSync(file) : Platform::fileFlush(file) == 0);
    const String finished = temporary;
    temporary.clear();
    if (Platform::fileClose(file) != 0) ok = false;
    file = nullptr;
    name.clear();
    error = 0;
    if (!finished.size()) return ok;
    if (ok && Platform::replaceWith(finished.get(), target.get())) return 1;
    Platform::removeFile(finished.get());
    return 0;
}

void File::dropTemporary() {
    if (temporary.size()) Platform::removeFile(temporary.get());
    temporary.clear();
}

int File::isAvailable() const {
    return file && !Platform::fileEof(file);
}

// A byte count that overflows is refused, as is any transfer on a closed file.
size_t File::read(void *ptr, size_t size, size_t nmemb) {
    size_t count = 0;
    if (file && (size == 0 || nmemb <= SIZE_MAX / size)) count = Platform::fileRead(file, ptr, size, nmemb);
    // Ten items asked for and four read sets the flag, even when the file simply ended.
    if (count != nmemb) error = 1;
    return count;
}

size_t File::readUpTo(char *buffer, size_t count, int stop) {
    const size_t got = file ? Platform::fileReadUpTo(file, buffer, count, stop) : 0;
    // With count 10 and stop '\n', reading "ab\n" gives 3 and no error, while "ab" at the end of
    // the file sets the flag. Testing got == 0 first keeps the index from going below the buffer.
    if (got < count && (got == 0 || static_cast<unsigned char>(buffer[got - 1]) != stop)) error = 1;
    return got;
}

size_t File::write(const void *ptr, size_t size, size_t nmemb) {
    size_t count = 0;
    if (file && (size == 0 || nmemb <= SIZE_MAX / size)) count = Platform::fileWrite(file, ptr, size, nmemb);
    if (count != nmemb) error = 1;
    return count;
}

int File::eof() const {
    return file ? Platform::fileEof(file) : 0;
}

int File::flush() {
    return file ? Platform::fileFlush(file) : -1;
}

int File::getc() {
    return file ? Platform::fileGetc(file) : -1;
}

int64_t File::getSize() {
    if (!file) return 0;
    int64_t position = Platform::fileTell(file);
    if (position < 0 || !Platform::fileSeek(file, 0, 2)) return 0;
    int64_t size = Platform::fileTell(file);
    Platform::fileSeek(file, position, 0);
    return size < 0 ? 0 : size;
}

int64_t File::tell() {
    return file ? Platform::fileTell(file) : -1;
}

int File::seekSet(int64_t offset) {
    return file ? Platform::fileSeek(file, offset, 0) : 0;
}

int File::seekCur(int64_t offset) {
    return file ? Platform::fileSeek(file, offset, 1) : 0;
}

int File::seekEnd(int64_t offset) {
    return file ? Platform::fileSeek(file, offset, 2) : 0;
}

}  // namespace Orvanel
