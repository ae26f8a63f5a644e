// The File and Dir wrappers: each asks isOpened first and throws its fixed
// message, so a member row on a closed file never reaches the file.
#include "corelib/FileClass.h"

#include "corelib/CoreSupport.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace FileClass {

namespace {

using CoreSupport::checkOpened;

// Dir -----------------------------------------------------------------------

int dirOpen(Dir *dir, const char *path) {
    // The test runs the other way round here: an object that is already open is refused before the
    // path is looked at, so a script has to close it before opening another directory.
    if (dir->isOpened()) throw "Dir::open(): directory is already opened\n";
    // A null path becomes the empty text, so Dir::open gets a real string to work on. Its result
    // goes back to the script as it is.
    return dir->open(path ? path : "");
}
void dirClose(Dir *dir) {
    checkOpened(dir, "Dir::close(): directory is not opened\n");
    dir->close();
}
const char *dirGetName(Dir *dir) {
    checkOpened(dir, "Dir::getName(): directory is not opened\n");
    return dir->getName();
}
uint64_t dirGetSize(Dir *dir) {
    checkOpened(dir, "Dir::getSize(): directory is not opened\n");
    return dir->getSize();
}
int dirGetNumDirs(Dir *dir) {
    checkOpened(dir, "Dir::getNumDirs(): directory is not opened\n");
    return dir->getNumDirs();
}
int dirGetNumFiles(Dir *dir) {
    checkOpened(dir, "Dir::getNumFiles(): directory is not opened\n");
    return dir->getNumFiles();
}

// An index outside the lists is refused with the accessor's own message
// rather than answered with a made-up entry.
void checkIndex(int index, int count, const char *method, const char *what) {
    // count is one past the last valid index: with 3 entries, 0 to 2 pass while -1 and 3 throw,
    // and with an empty list every index throws. Index 3 for getDirName gives "Dir::getDirName():
    // bad directory number 3".
    if (index < 0 || index >= count) throwError("Dir::%s(): bad %s number %d\n", method, what, index);
}
const char *dirGetDirName(Dir *dir, int index) {
    checkOpened(dir, "Dir::getDirName(): directory is not opened\n");
    // The open check has to come first, because the limit itself is read from the directory.
    checkIndex(index, dir->getNumDirs(), "getDirName", "directory");
    return dir->getDirName(index);
}
const char *dirGetFileName(Dir *dir, int index) {
    checkOpened(dir, "Dir::getFileName(): directory is not opened\n");
    // Files and directories are numbered apart, both from 0, so the limit here is getNumFiles:
    // with 2 directories and 5 files, index 4 is accepted here but refused by getDirName.
    checkIndex(index, dir->getNumFiles(), "getFileName", "file");
    return dir->getFileName(index);
}
int64_t dirGetFileMTime(Dir *dir, int index) {
    checkOpened(dir, "Dir::getFileMTime(): directory is not opened\n");
    // The limit is the one getFileName uses, so one index serves for a file's name, time and size.
    checkIndex(index, dir->getNumFiles(), "getFileMTime", "file");
    return dir->getFileMTime(index);
}
uint64_t dirGetFileSize(Dir *dir, int index) {
    checkOpened(dir, "Dir::getFileSize(): directory is not opened\n");
    checkIndex(index, dir->getNumFiles(), "getFileSize", "file");
    return dir->getFileSize(index);
}

// File ----------------------------------------------------------------------

int fileOpen(File *file, const char *name, const char *mode) {
    if (file->isOpened()) throw "File::open(): file is already opened\n";
    return file->open(name ? name : "", mode ? mode : "");
}
void fileClose(File *file) {
    // Closing a file that is not open is an error for the script, not a silent no-op.
    checkOpened(file, "File::close(): file is not opened\n");
    file->close();
}
const char *fileGetName(File *file) {
    checkOpened(file, "File::getName(): file is not opened\n");
    return file->getName();
}
int64_t fileGetSize(File *file) {
    checkOpened(file, "File::getSize(): file is not opened\n");
    return file->getSize();
}
int fileEof(File *file) {
    // A closed file throws instead of reporting its end, so a script loop that waits for eof stops
    // with the message rather than running on.
    checkOpened(file, "File::eof(): file is not opened\n");
    return file->eof();
}
int fileGetc(File *file) {
    checkOpened(file, "File::getc(): file is not opened\n");
    return file->getc();
}
int fileSeekSet(File *file, int64_t offset) {
    checkOpened(file, "File::seekSet(): file is not opened\n");
    return file->seekSet(offset);
}
int fileSeekEnd(File *file, int64_t offset) {
    checkOpened(file, "File::seekEnd(): file is not opened\n");
    return file->seekEnd(offset);
}
int fileSeekCur(File *file, int64_t offset) {
    checkOpened(file, "File::seekCur(): file is not opened\n");
    return file->seekCur(offset);
}
int64_t fileTell(File *file) {
    checkOpened(file, "File::tell(): file is not opened\n");
    return file->tell();
}
int fileFlush(File *file) {
    checkOpened(file, "File::flush(): file is not opened\n");
    return file->flush();
}

// A failed open leaves the object closed, without a message.
Dir *newDir(const char *path) { return new Dir(path ? path : ""); }
// A null name or mode turns into the empty text, as in fileOpen.
File *newFile(const char *name, const char *mode) { return new File(name ? name : "", mode ? mode : ""); }

}  // namespace

void addDir(ExternClass<Dir> *record) {
    record->addConstructor<>();
    record->addConstructor(&newDir);
}

// Rows take their function indices in this order, so adding or moving one shifts those behind it.
void addDirRows(ExternClass<Dir> *record) {
    record->addFunction("open", &dirOpen);
    record->addFunction("close", &dirClose);
    // Bound without a wrapper, since it has to answer on a closed directory too; behind
    // checkOpened it would throw in just the case a script asks about.
    record->addFunction("isOpened", &Dir::isOpened);
    record->addFunction("getName", &dirGetName);
    record->addFunction("getSize", &dirGetSize);
    record->addFunction("getNumDirs", &dirGetNumDirs);
    record->addFunction("getDirName", &dirGetDirName);
    record->addFunction("getNumFiles", &dirGetNumFiles);
    record->addFunction("getFileName", &dirGetFileName);
    record->addFunction("getFileMTime", &dirGetFileMTime);
    record->addFunction("getFileSize", &dirGetFileSize);
}

void addFile(ExternClass<File> *record) {
    record->addConstructor<>();
    record->addConstructor(&newFile);
    record->addFunction("open", &fileOpen, ",,1");
    record->addFunction("close", &fileClose);
    record->addFunction("getName", &fileGetName);
    record->addFunction("getSize", &fileGetSize);
    record->addFunction("eof", &fileEof);
    record->addFunction("getc", &fileGetc);
    record->addFunction("seekSet", &fileSeekSet);
    record->addFunction("seekEnd", &fileSeekEnd);
    record->addFunction("seekCur", &fileSeekCur);
    record->addFunction("tell", &fileTell);
    record->addFunction("flush", &fileFlush);
}

}  // namespace FileClass
}  // namespace Orvanel
