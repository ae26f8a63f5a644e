// System, time and file built-ins: thin calls into the file system, the
// clock and the process layer. None raises an error of its own; failures
// show in the result (1 or 0, -1 for get_mtime and system).
#include "script/library/BuiltinSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/CommandLine.h"
#include "core/File.h"
#include "core/FileSystem.h"
#include "core/InterpreterLock.h"
#include "core/Log.h"
#include "core/StringFormat.h"
#include "core/Thread.h"
#include "core/Time.h"
#include "core/Vector.h"
#include "core/platform/FileSystemOs.h"
#include "core/platform/SpawnOs.h"
#include "script/compiler/Parser.h"

namespace Orvanel {
namespace Builtin {

namespace {

// The entries of one directory, split for removal: everything that is not
// a folder of its own (files, links, FIFOs, sockets, devices) goes as it
// is; the folders are emptied first.
struct TreeEntries {
    String base;  // the directory's path with its '/'
    Vector<String> removals;
    Vector<String> folders;
};

void collectEntry(void *context, const Platform::DirEntry &entry) {
    TreeEntries &tree = *static_cast<TreeEntries *>(context);
    String name(tree.base);
    name.append(entry.name);
    if (entry.isDir && !entry.isLink) {
        tree.folders.append(static_cast<String &&>(name));
    } else {
        tree.removals.append(static_cast<String &&>(name));
    }
}

// Removes the entries of the directory, then its subdirectories, then the
// directory itself; 0 at the first failure. A symbolic link is removed as
// the link and never followed: walking into it would empty a directory
// outside the tree. The walk lists every entry, also those a Dir leaves
// out (a FIFO, a socket, a broken link), or the directory would never be
// empty. A path with a '\' is not listed, because the listing reads '\' as
// '/' and so would walk another directory than the one named.
int removeTree(const char *path) {
    if (Platform::isSymbolicLink(path)) return 0;
    if (!std::strchr(path, '\\')) {
        TreeEntries tree;
        tree.base = String::dirPath(path);
        if (Platform::listDir(tree.base.get(), collectEntry, &tree)) {
            for (const String &name : tree.removals)
                if (!FileSystem::remove(name.get())) return 0;
            for (const String &name : tree.folders)
                if (!removeTree(name.get())) return 0;
        }
    }
    return FileSystem::rmdir(path);
}

// The whole file as text; false when it cannot be opened (open set) or read.
// Only regular files: opening a FIFO would wait for a writer forever.
bool readSource(const char *name, String &text, bool &opened) {
    opened = false;
    Platform::PathInfo info;
    if (!Platform::pathStat(name, info) || !info.isRegular) return false;
    File file;
    if (!file.open(name, "rb")) return false;
    opened = true;
    const int64_t size = file.getSize();
    if (size < 0 || size > Parser::MAX_TEXT) return false;
    char *buffer = new char[size + 1];
    const bool whole = file.read(buffer, 1, static_cast<size_t>(size)) == static_cast<size_t>(size);
    buffer[size] = 0;
    if (whole) text = buffer;
    delete[] buffer;
    return whole;
}

}  // namespace

int64_t time() { return static_cast<int64_t>(::time(nullptr)); }

StringStack<256> date_1(const char *format) { return Orvanel::date(format); }

StringStack<256> date_2(const char *format, int64_t time) { return Orvanel::date(format, time); }

void clock(Variable &result) { result.setDouble(static_cast<double>(Time::getMicroseconds()) * 1e-6); }

// Whole milliseconds only; below one (and for a negative count, which would
// otherwise read as a wait of weeks) the rest of the time slice is given up.
void usleep(int microseconds) {
    const int milliseconds = microseconds / 1000;
    InterpreterLock::Released released;
    if (milliseconds > 0) Thread::sleep(static_cast<uint32_t>(milliseconds));
    else Thread::pause();
}

// The command is cut into words and started directly, never through a shell.
// Output written so far goes out first, so it comes before the child's.
void system(Variable &result, const char *command, int wait) {
    Vector<String> words;
    int code = -1;
    if (splitCommandLine(command, words) && words.size() > 0) {
        Vector<const char *> argv;
        for (int i = 0; i < words.size(); i++) argv.append(words[i].get());
        argv.append(nullptr);
        std::fflush(stdout);
        std::fflush(stderr);
        code = Platform::spawnProcess(&argv[0], wait != 0);
    }
    result.setInt(code);
}

// A variable that is not set reads as the empty text.
void getenv(Variable &result, const char *name) {
    const char *value = name ? std::getenv(name) : nullptr;
    const StringStack<256> text(value ? value : "");
    result.setString(text);
}

void chdir(Variable &result, const char *path) { result.setInt(FileSystem::chdir(path)); }

void mkdir(Variable &result, const char *path, int recursive) {
    result.setInt(FileSystem::mkdir(path, recursive != 0));
}

void rmdir(Variable &result, const char *path, int recursive) {
    int done = 0;
    if (path && path[0]) done = recursive ? removeTree(path) : FileSystem::rmdir(path);
    result.setInt(done);
}

void remove(Variable &result, const char *name) { result.setInt(FileSystem::remove(name)); }

void rename(Variable &result, const char *from, const char *to) { result.setInt(FileSystem::rename(from, to)); }

void copy(Variable &result, const char *from, const char *to) { result.setInt(FileSystem::copy(from, to)); }

// Permissions are not a script concern: both answer 0 and change nothing.
void chmod(Variable &result, const char *, int) { result.setInt(0); }

void getmod(Variable &result, const char *) { result.setInt(0); }

void is_dir(Variable &result, const char *path) { result.setInt(FileSystem::isDir(path)); }

void is_file(Variable &result, const char *path) { result.setInt(FileSystem::isFile(path)); }

void set_mtime(Variable &result, const char *path, int64_t time) { result.setInt(FileSystem::setMTime(path, time)); }

void get_mtime(Variable &result, const char *path) { result.setLong(FileSystem::getMTime(path)); }

// Hidden is part of the name here (a leading '.'), which an attribute write
// cannot change: a request for the other state fails instead of answering 1
// for a change that did not happen. The rest of the mask is written back.
void set_hidden(Variable &result, const char *path, int hidden) {
    int done = 0;
    if (FileSystem::isDir(path) || FileSystem::isFile(path)) {
        const int mask = FileSystem::getAttributes(path);
        const bool isHidden = (mask & FileSystem::ATTRIBUTE_HIDDEN) != 0;
        if (isHidden == (hidden != 0)) done = FileSystem::setAttributes(path, mask);
    }
    result.setInt(done);
}

void is_hidden(Variable &result, const char *path) {
    result.setInt((FileSystem::getAttributes(path) & FileSystem::ATTRIBUTE_HIDDEN) != 0);
}

void is_absolute(Variable &result, const char *path) { result.setInt(FileSystem::isAbsolute(path)); }

// A source with a newline is the text itself, else a file name. The result
// is the preprocessed text without its leading blanks.
void preprocessor(Variable &result, const char *source, const char *defines) {
    if (!source) source = "";
    const bool inMemory = std::strchr(source, '\n') != nullptr;
    const char *name = inMemory ? "memory" : source;
    StringStack<256> text;
    if (inMemory) {
        text = source;
    } else {
        bool opened = false;
        if (!readSource(source, text, opened)) {
            if (opened) Log::error("preprocessor(): can't read \"%s\" file\n", source);
            else Log::error("preprocessor(): can't open \"%s\" file\n", source);
            result.setString("");
            return;
        }
    }
    Parser parser;
    parser.addDefaultDefines();
    if (defines) parser.setDefines(defines);
    char *output = parser.preprocessor(text.get(), name);
    if (!output) {
        Log::error("preprocessor(): can't parse \"%s\" file\n", name);
        result.setString("");
        return;
    }
    const char *start = output;
    while (Parser::isBlank(*start)) start++;
    const StringStack<256> processed(start);
    delete[] output;
    result.setString(processed);
}

}  // namespace Builtin
}  // namespace Orvanel
