#pragma once
// One directory listing: the subdirectories and the files of a path, each
// named by the normalised path followed by the entry (directories with a
// trailing '/'), in the order the system reports them.
#include <cstdint>

#include "core/BaseObject.h"
#include "core/String.h"
#include "core/Vector.h"

namespace Orvanel {

namespace Platform {
struct DirEntry;
}

class Dir : public OrvanelBaseObject {
public:
    Dir();
    explicit Dir(const char *path);
    ~Dir() override;

    // Deletes a listing that never got an id.
    void release() override;
    // Listings carry no weak holder.
    OrvanelWeakHolder *createWeakHolder() override;

    // Every '\' becomes '/' and a '/' is appended unless the path is empty or
    // ends with one; an empty path lists the current directory. 1 on success;
    // 0 when the directory cannot be listed or this listing is already open.
    int open(const char *path);
    // 0 when closed; else forgets the listing and answers 1.
    int close();

    int isOpened() const { return opened; }
    const char *getName() const { return opened ? path.get() : nullptr; }
    uint64_t getSize() const { return totalSize; }  // sum of the file sizes
    int getNumDirs() const { return dirNames.size(); }
    int getNumFiles() const { return files.size(); }
    // Indices outside the counts answer null, 0 or -1 for the time.
    const char *getDirName(int index) const;
    const char *getFileName(int index) const;
    int64_t getFileMTime(int index) const;  // Unix seconds
    uint64_t getFileSize(int index) const;

private:
    struct FileEntry {
        String name;
        int64_t mtime = 0;
        uint64_t size = 0;
    };

    static void addEntry(void *context, const Platform::DirEntry &entry);

    bool opened = false;
    String path;
    uint64_t totalSize = 0;
    Vector<String> dirNames;
    Vector<FileEntry> files;
};

}  // namespace Orvanel
