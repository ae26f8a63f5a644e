#include "core/Dir.h"

#include "core/platform/FileSystemOs.h"

namespace Orvanel {

Dir::Dir() = default;

Dir::Dir(const char *path) {
    open(path);
}

Dir::~Dir() {
    close();
}

void Dir::release() {
    if (!hasID()) delete this;
}

OrvanelWeakHolder *Dir::createWeakHolder() {
    return nullptr;
}

// Names are kept whole, however long: a cut name would name another file.
// Only folders and regular files are listed: a caller that opens every
// listed file would wait for ever on a FIFO, and a device, a socket or a
// broken link has no contents to read.
void Dir::addEntry(void *context, const Platform::DirEntry &entry) {
    if (!entry.isDir && !entry.isRegular) return;
    Dir &dir = *static_cast<Dir *>(context);
    String name(dir.path);
    name.append(entry.name);
    if (entry.isDir) {
        name.append('/');
        dir.dirNames.append(static_cast<String &&>(name));
        return;
    }
    FileEntry file;
    file.name = static_cast<String &&>(name);
    file.mtime = entry.mtime;
    file.size = entry.size;
    dir.files.append(static_cast<FileEntry &&>(file));
    dir.totalSize += entry.size;
}

int Dir::open(const char *name) {
    if (opened || !name) return 0;
    close();  // drops what a listing cut short by an exception left behind
    path = String::dirPath(name);
    if (!Platform::listDir(path.get(), addEntry, this)) {
        close();
        return 0;
    }
    opened = true;
    return 1;
}

int Dir::close() {
    bool wasOpened = opened;
    opened = false;
    path.clear();
    totalSize = 0;
    dirNames = Vector<String>();
    files = Vector<FileEntry>();
    return wasOpened;
}

const char *Dir::getDirName(int index) const {
    return index >= 0 && index < dirNames.size() ? dirNames[index].get() : nullptr;
}

const char *Dir::getFileName(int index) const {
    return index >= 0 && index < files.size() ? files[index].name.get() : nullptr;
}

int64_t Dir::getFileMTime(int index) const {
    return index >= 0 && index < files.size() ? files[index].mtime : -1;
}

uint64_t Dir::getFileSize(int index) const {
    return index >= 0 && index < files.size() ? files[index].size : 0;
}

}  // namespace Orvanel
