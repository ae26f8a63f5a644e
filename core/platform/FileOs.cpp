/*
 * Thin wrappers over C stdio: an OsFile pointer is the FILE pointer itself under another type, so
 * a handle from fileOpen stays valid until fileClose.
 */
#include "core/platform/FileOs.h"

#include <sys/stat.h>

#include <cstdio>

namespace Orvanel::Platform {

namespace {

FILE *stdioFile(OsFile *file) {
    return reinterpret_cast<FILE *>(file);
}

}  // namespace

OsFile *fileOpen(const char *name, const char *mode) {
    FILE *file = std::fopen(name, mode);
    if (!file) return nullptr;
    struct stat info;
    // Asks the open descriptor, not the name, so the answer concerns the very file that was
    // opened.
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return reinterpret_cast<OsFile *>(file);
}

// 0 is success here and in fileFlush, the reverse of fileSeek.
int fileClose(OsFile *file) {
    return std::fclose(stdioFile(file));
}

size_t fileRead(OsFile *file, void *ptr, size_t size, size_t nmemb) {
    return std::fread(ptr, size, nmemb, stdioFile(file));
}

size_t fileWrite(OsFile *file, const void *ptr, size_t size, size_t nmemb) {
    return std::fwrite(ptr, size, nmemb, stdioFile(file));
}

int fileEof(OsFile *file) {
    return std::feof(stdioFile(file));
}

int fileFlush(OsFile *file) {
    return std::fflush(stdioFile(file));
}

int fileGetc(OsFile *file) {
    int c = std::fgetc(stdioFile(file));
    return c == EOF ? -1 : c;
}

size_t fileReadUpTo(OsFile *file, char *buffer, size_t count, int stop) {
    FILE *stream = stdioFile(file);
    size_t got = 0;
    flockfile(stream);
    while (got < count) {
        const int c = getc_unlocked(stream);
        if (c == EOF) break;
        buffer[got++] = static_cast<char>(c);
        // Tested after storing, so the stop byte is counted: "ab\ncd" with stop 10 gives 3. Bytes
        // arrive as 0 to 255, so -1 never matches.
        if (c == stop) break;
    }
    funlockfile(stream);
    return got;
}

int64_t fileTell(OsFile *file) {
    return ftello(stdioFile(file));
}

int fileSeek(OsFile *file, int64_t offset, int whence) {
    static const int origins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // An unknown whence fails before it can index past origins; the position stays put.
    if (whence < 0 || whence > 2) return 0;
    return fseeko(stdioFile(file), static_cast<off_t>(offset), origins[whence]) == 0;
}

}  // namespace Orvanel::Platform
