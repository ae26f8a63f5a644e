#pragma once
// File-system operations by UTF-8 name. Each answers 1 on success and 0 on
// failure unless said otherwise, and prints nothing. Relative names resolve
// against the current directory at the call.
#include <cstdint>

namespace Orvanel {

namespace FileSystem {

// Attribute mask bits.
enum {
    ATTRIBUTE_HIDDEN = 1,     // the last path component starts with '.'
    ATTRIBUTE_READONLY = 2,   // the owner write bit is clear
    ATTRIBUTE_TEMPORARY = 4,  // always reads 0 here
};

int chdir(const char *path);
// Copies in 1 MiB blocks; 0 when either side cannot be opened, a block is not
// written whole, a read fails, or both names are one file.
int copy(const char *source, const char *destination);
// 0 for a missing path.
int getAttributes(const char *path);
// Only read-only can be changed here; hidden and temporary are ignored.
// 1 when the path exists and the change worked.
int setAttributes(const char *path, int mask);
// Last-write time in Unix seconds; -1 when the path cannot be read.
int64_t getMTime(const char *path);
// Sets access and write times of a file; 0 for a directory.
int setMTime(const char *path, int64_t seconds);
// Drive forms ("c:/", "c:\"), "//" and "\\" prefixes, and a leading '/'.
int isAbsolute(const char *path);
int isDir(const char *path);
int isFile(const char *path);
// An existing directory answers 1, an existing file 0. recursive creates each
// prefix ending before a '/' first, from the left, and answers the last result.
int mkdir(const char *path, bool recursive = false);
int remove(const char *path);
// Never replaces an existing destination.
int rename(const char *source, const char *destination);
int rmdir(const char *path);

}  // namespace FileSystem

// The current directory with '/' separators. The text is the calling thread's
// and stays valid until its next call; empty when the system cannot give it.
const char *currdir();

}  // namespace Orvanel
