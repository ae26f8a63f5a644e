#include "core/platform/FileSystemOs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace Orvanel::Platform {

namespace {

void fillInfo(const struct stat &st, PathInfo &info) {
    info.isDir = S_ISDIR(st.st_mode);
    info.isRegular = S_ISREG(st.st_mode);
    info.ownerWritable = (st.st_mode & S_IWUSR) != 0;
    info.mtime = static_cast<int64_t>(st.st_mtime);
    info.size = static_cast<uint64_t>(st.st_size);
}

}  // namespace

bool pathStat(const char *path, PathInfo &info) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    fillInfo(st, info);
    return true;
}

bool sameFile(const char *first, const char *second) {
    struct stat a, b;
    if (stat(first, &a) != 0 || stat(second, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A trailing '/' would make lstat follow the link, so it is cut first.
bool isSymbolicLink(const char *path) {
    if (!path || !path[0]) return false;
    size_t length = std::strlen(path);
    while (length > 1 && path[length - 1] == '/') length--;
    const String name(path, static_cast<int>(length));
    struct stat st;
    return lstat(name.get(), &st) == 0 && S_ISLNK(st.st_mode);
}

int changeDir(const char *path) {
    return ::chdir(path) == 0;
}

// The buffer doubles while the directory name does not fit.
bool currentDir(String &text) {
    char local[1024];
    if (getcwd(local, sizeof(local))) {
        text = local;
        return true;
    }
    for (size_t size = 2 * sizeof(local); errno == ERANGE && size <= (1u << 20); size *= 2) {
        char *buffer = new char[size];
        if (!buffer) return false;
        bool done = getcwd(buffer, size) != nullptr;
        if (done) text = buffer;
        delete[] buffer;
        if (done) return true;
    }
    return false;
}

int makeDir(const char *path) {
    return ::mkdir(path, 0777) == 0;
}

int removeDir(const char *path) {
    return ::rmdir(path) == 0;
}

int removeFile(const char *path) {
    return ::unlink(path) == 0;
}

int renameNoReplace(const char *source, const char *destination) {
    if (renameat2(AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE) == 0) return 1;
    if (errno != EINVAL && errno != ENOSYS) return 0;
    return renameWithoutFlag(source, destination);
}

// A file moves by link + unlink: link itself fails on an existing target, so
// nothing is ever replaced. A directory, or a file on a file system without
// hard links, is checked for a free target and then renamed; a target made
// between the two steps is the one case left to the system.
int renameWithoutFlag(const char *source, const char *destination) {
    struct stat st;
    if (lstat(source, &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(source, destination) == 0) {
            if (::unlink(source) == 0) return 1;
            ::unlink(destination);  // the file keeps its one original name
            return 0;
        }
        if (errno != EPERM && errno != EOPNOTSUPP) return 0;
    }
    if (lstat(destination, &st) == 0 || errno != ENOENT) return 0;
    return ::rename(source, destination) == 0;
}

int setReadOnly(const char *path, bool readOnly) {
    struct stat st;
    if (stat(path, &st) != 0) return 0;
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? mode & ~static_cast<mode_t>(0222) : mode | S_IWUSR;
    return ::chmod(path, mode) == 0;
}

int setTimes(const char *path, int64_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

// Every entry is looked at through its links, with the rule copy uses: a
// folder, a regular file, or something else (FIFO, socket, device, broken
// link), which readers of a listing must never open. A directory the system
// already reports as one needs no stat.
int listDir(const char *path, DirEntryCallback callback, void *context) {
    DIR *dir = opendir(path[0] ? path : ".");
    if (!dir) return 0;
    // Closed also when the callback throws.
    struct Closer {
        DIR *dir;
        ~Closer() { closedir(dir); }
    } closer{dir};
    int fd = dirfd(dir);
    while (struct dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        DirEntry item = {name, entry->d_type == DT_DIR, false, false, 0, 0};
        if (!item.isDir) {
            struct stat st;
            item.isLink = entry->d_type == DT_LNK ||
                          (entry->d_type == DT_UNKNOWN && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISLNK(st.st_mode));
            if (fstatat(fd, name, &st, 0) == 0) {
                PathInfo info;
                fillInfo(st, info);
                item.isDir = info.isDir;
                item.isRegular = info.isRegular;
                if (item.isRegular) {
                    item.mtime = info.mtime;
                    item.size = info.size;
                }
            }
        }
        callback(context, item);
    }
    return 1;
}

}  // namespace Orvanel::Platform
