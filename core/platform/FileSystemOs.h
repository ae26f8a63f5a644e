#pragma once
// File-system calls by UTF-8 name. Relative names resolve against the current
// directory at the call. Every function answers 1 (or true) on success.
#include <cstdint>

#include "core/String.h"

namespace Orvanel::Platform {

struct PathInfo {
    bool isDir;
    bool isRegular;  // not a directory, device, FIFO or socket
    bool ownerWritable;
    int64_t mtime;  // Unix seconds
    uint64_t size;
};

// Follows symbolic links.
bool pathStat(const char *path, PathInfo &info);
// Whether both names are one existing file.
bool sameFile(const char *first, const char *second);
// Whether the path itself (trailing '/' aside) is a symbolic link.
bool isSymbolicLink(const char *path);

int changeDir(const char *path);
// The current directory; false when the system cannot give it.
bool currentDir(String &text);

int makeDir(const char *path);  // mode 0777 through the umask
int removeDir(const char *path);
int removeFile(const char *path);
// Never replaces an existing destination.
int renameNoReplace(const char *source, const char *destination);
// The same without the system's no-replace flag, for file systems that refuse
// it (renameNoReplace falls back to it).
int renameWithoutFlag(const char *source, const char *destination);
// Read-only clears every write bit; writable sets the owner's.
int setReadOnly(const char *path, bool readOnly);
// Sets the access and modification times.
int setTimes(const char *path, int64_t seconds);

struct DirEntry {
    const char *name;  // the bare entry name
    bool isDir;        // a folder, or a link to one
    bool isRegular;    // a regular file, or a link to one (mtime and size are its own)
    bool isLink;       // the entry itself is a symbolic link
    int64_t mtime;
    uint64_t size;
};
using DirEntryCallback = void (*)(void *context, const DirEntry &entry);
// Calls back once per entry except "." and ".."; an entry that is neither
// a folder nor a regular file (FIFO, socket, device, broken link) comes with
// both flags clear. An empty path lists the current directory. 0 when the
// directory cannot be read.
int listDir(const char *path, DirEntryCallback callback, void *context);

}  // namespace Orvanel::Platform
