#include "core/FileSystem.h"

#include <cstring>

#include "core/File.h"
#include "core/String.h"
#include "core/platform/FileSystemOs.h"

namespace Orvanel {

namespace FileSystem {

namespace {

constexpr size_t COPY_BLOCK = 0x100000;

bool isEmpty(const char *path) {
    return !path || !path[0];
}

// A name is hidden when its last component (trailing slashes aside) starts
// with '.', "." and ".." excepted.
bool isHiddenName(const char *path) {
    size_t end = std::strlen(path);
    while (end > 1 && path[end - 1] == '/') end--;
    size_t start = end;
    while (start > 0 && path[start - 1] != '/') start--;
    size_t length = end - start;
    if (length == 0 || path[start] != '.') return false;
    return !(length == 1 || (length == 2 && path[start + 1] == '.'));
}

// One directory: created, or already there as a directory.
int makeOne(const char *path) {
    return Platform::makeDir(path) || isDir(path);
}

}  // namespace

int chdir(const char *path) {
    return !isEmpty(path) && Platform::changeDir(path);
}

// Regular files only, at both ends: opening a FIFO waits for its other end
// for ever, and a device such as a source of zeros never ends. Opening the
// destination truncates it, so one file under two names is refused before
// that happens.
int copy(const char *source, const char *destination) {
    if (isEmpty(source) || isEmpty(destination)) return 0;
    Platform::PathInfo info;
    if (!Platform::pathStat(source, info) || !info.isRegular) return 0;
    if (Platform::pathStat(destination, info) && !info.isRegular) return 0;
    File from(source, "rb");
    if (!from.isOpened() || Platform::sameFile(source, destination)) return 0;
    File to(destination, "wb");
    if (!to.isOpened()) return 0;
    char *buffer = new char[COPY_BLOCK];
    if (!buffer) return 0;
    int result = 1;
    while (result) {
        size_t count = from.read(buffer, 1, COPY_BLOCK);
        if (count > 0 && to.write(buffer, 1, count) != count) result = 0;
        if (count < COPY_BLOCK) {
            // A short block ends the copy: at the end of the file, or by a read error.
            if (!from.eof()) result = 0;
            break;
        }
    }
    delete[] buffer;
    if (to.close() != 0) result = 0;
    return result;
}

int getAttributes(const char *path) {
    Platform::PathInfo info;
    if (isEmpty(path) || !Platform::pathStat(path, info)) return 0;
    int mask = 0;
    if (isHiddenName(path)) mask |= ATTRIBUTE_HIDDEN;
    if (!info.ownerWritable) mask |= ATTRIBUTE_READONLY;
    return mask;
}

int setAttributes(const char *path, int mask) {
    if (isEmpty(path)) return 0;
    return Platform::setReadOnly(path, (mask & ATTRIBUTE_READONLY) != 0);
}

int64_t getMTime(const char *path) {
    Platform::PathInfo info;
    if (isEmpty(path) || !Platform::pathStat(path, info)) return -1;
    return info.mtime;
}

int setMTime(const char *path, int64_t seconds) {
    Platform::PathInfo info;
    if (isEmpty(path) || !Platform::pathStat(path, info) || info.isDir) return 0;
    return Platform::setTimes(path, seconds);
}

int isAbsolute(const char *path) {
    if (!path || !path[0]) return 0;
    if (path[0] == '/') return 1;
    if (path[0] == '\\' && path[1] == '\\') return 1;
    return path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

int isDir(const char *path) {
    Platform::PathInfo info;
    return !isEmpty(path) && Platform::pathStat(path, info) && info.isDir;
}

int isFile(const char *path) {
    Platform::PathInfo info;
    return !isEmpty(path) && Platform::pathStat(path, info) && !info.isDir;
}

int mkdir(const char *path, bool recursive) {
    if (isEmpty(path)) return 0;
    if (!recursive) return makeOne(path);
    String prefix(path);
    char *text = prefix.get();
    int result = 0;
    for (int i = 1; i < prefix.size(); i++) {
        if (text[i] != '/') continue;
        text[i] = 0;
        result = makeOne(text);
        text[i] = '/';
    }
    if (text[prefix.size() - 1] != '/') result = makeOne(text);
    return result;
}

int remove(const char *path) {
    return !isEmpty(path) && Platform::removeFile(path);
}

int rename(const char *source, const char *destination) {
    if (isEmpty(source) || isEmpty(destination)) return 0;
    return Platform::renameNoReplace(source, destination);
}

int rmdir(const char *path) {
    return !isEmpty(path) && Platform::removeDir(path);
}

}  // namespace FileSystem

// Each thread keeps its own text, so two threads never race on one buffer.
const char *currdir() {
    thread_local String text;
    if (!Platform::currentDir(text)) text.clear();
    return text.get();
}

}  // namespace Orvanel
