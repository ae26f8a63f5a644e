#pragma once
// Stdio files with 64-bit positions. The name is UTF-8, passed as given.
#include <cstddef>
#include <cstdint>

namespace Orvanel::Platform {

struct OsFile;  // an open stdio file

// Null when the file cannot be opened or names a directory: stdio opens a
// directory for reading here, and readers looping on the end of data would
// never finish.
OsFile *fileOpen(const char *name, const char *mode);
int fileClose(OsFile *file);
size_t fileRead(OsFile *file, void *ptr, size_t size, size_t nmemb);
size_t fileWrite(OsFile *file, const void *ptr, size_t size, size_t nmemb);
int fileEof(OsFile *file);
int fileFlush(OsFile *file);
int fileGetc(OsFile *file);
// Up to count bytes, through the stop byte (-1: none) at the latest, taken
// from the stdio buffer under one lock; answers how many.
size_t fileReadUpTo(OsFile *file, char *buffer, size_t count, int stop);
int64_t fileTell(OsFile *file);
// whence: 0 from the start, 1 from the current position, 2 from the end. 1 on success.
int fileSeek(OsFile *file, int64_t offset, int whence);

}  // namespace Orvanel::Platform
