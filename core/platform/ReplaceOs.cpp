#include "core/platform/ReplaceOs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Orvanel::Platform {

namespace {

std::atomic<unsigned> nextSerial{0};

// The folder part of the name with its final '/', empty for a bare name.
String folderOf(const char *target) {
    const char *slash = strrchr(target, '/');
    return slash ? String(target, static_cast<int>(slash - target + 1)) : String();
}

}  // namespace

bool canReplace(const char *target) {
    struct stat info;
    if (stat(target, &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

void replaceTarget(const char *target, String &resolved) {
    resolved = target;
    struct stat info;
    if (lstat(target, &info) != 0 || !S_ISLNK(info.st_mode)) return;
    char *real = realpath(target, nullptr);
    if (real) resolved = real;
    free(real);
}

// A hidden name made of the target's own, the process and a serial: unique
// among the savers of this process, and O_EXCL settles any other meeting.
// A few tries are enough; a folder that keeps refusing refuses for good.
OsFile *fileCreateBeside(const char *target, String &temporary) {
    const String folder = folderOf(target);
    const char *base = target + folder.size();
    struct stat existing;
    const bool hasMode = stat(target, &existing) == 0 && S_ISREG(existing.st_mode);
    for (int attempt = 0; attempt < 16; attempt++) {
        // The longest names keep the folder's name limit (255 bytes) with the suffix.
        temporary = String::format("%s.%.200s.%d-%u.tmp", folder.get(), base, static_cast<int>(getpid()),
                                   nextSerial.fetch_add(1));
        const int fd = ::open(temporary.get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // The owner too where the system lets this process give it (the
        // superuser saving another user's file); elsewhere the new file stays ours.
        if (hasMode) {
            [[maybe_unused]] const int owned = fchown(fd, existing.st_uid, existing.st_gid);
            fchmod(fd, existing.st_mode & 07777);
        }
        FILE *file = fdopen(fd, "wb");
        if (file) return reinterpret_cast<OsFile *>(file);
        ::close(fd);
        unlink(temporary.get());
        break;
    }
    temporary.clear();
    return nullptr;
}

int fileSync(OsFile *file) {
    FILE *stdio = reinterpret_cast<FILE *>(file);
    if (std::fflush(stdio) != 0) return 0;
    // A file system without fsync (EINVAL) has nothing more to flush.
    return fsync(fileno(stdio)) == 0 || errno == EINVAL;
}

int replaceWith(const char *temporary, const char *target) {
    return ::rename(temporary, target) == 0;
}

}  // namespace Orvanel::Platform
