#pragma once
// A Stream over a disk file (stdio, 64-bit positions). Names are UTF-8 and
// kept exactly as given. Operations on a closed file answer failure.
#include <cstdint>

#include "core/Stream.h"
#include "core/String.h"

namespace Orvanel {

namespace Platform {
struct OsFile;
}

class File : public Stream {
public:
    File();
    File(const char *name, const char *mode);
    ~File() override;

    // 1 when opened; 0 when the name cannot be opened, names a directory or
    // this file is already open. Modes are stdio's ("rb", "wb" ...).
    int open(const char *name, const char *mode);
    // 0 when closed, else the stdio close result; clears the error flag.
    // A file opened by openForSave and closed without commit is abandoned.
    int close();

    // Saving never destroys what it replaces. openForSave writes to a new
    // file beside the target (a device or FIFO is written in place); commit
    // renames it over the target only when every write, the flush and the
    // close went well. A failed commit, a close without commit or the end of
    // the object removes the new file: the target keeps its old bytes and a
    // new name stays absent. openForSave answers 0 when the folder refuses a
    // new file; commit answers 1 only when the whole save is in place.
    int openForSave(const char *name);
    int commit();

    int getType() const override { return STREAM_FILE; }
    int isOpened() const override { return file != nullptr; }
    int isAvailable() const override;
    size_t read(void *ptr, size_t size, size_t nmemb) override;
    size_t readUpTo(char *buffer, size_t count, int stop) override;
    size_t write(const void *ptr, size_t size, size_t nmemb) override;

    int eof() const;
    int flush();     // 0 on success, -1 (stdio's EOF) on failure or when closed
    int getc();      // the next byte 0..255, -1 at the end
    const char *getName() const { return file ? name.get() : nullptr; }
    int64_t getSize();  // the position stays; 0 when closed or not seekable
    int64_t tell();     // -1 when closed
    int seekSet(int64_t offset);
    int seekCur(int64_t offset);
    int seekEnd(int64_t offset);  // seekEnd(-4): four bytes before the end

private:
    void dropTemporary();

    Platform::OsFile *file = nullptr;
    String name;
    String target;     // the name commit replaces
    String temporary;  // the new file beside it; empty unless saving through one
};

}  // namespace Orvanel
