// Loading a script: preprocess, compile into the one code vector, patch the
// gotos, check the scopes, optimise, finish the user classes and run the
// global code once. Also the preprocessor settings that outlive a load.
#include <cstring>
#include <utility>

#include "core/Blob.h"
#include "core/Crc32.h"
#include "core/File.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Optimizer.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

namespace {

// The define scripts test for the language version; its value expands to a
// string literal.
constexpr const char *VERSION_DEFINE = "__VERSION__";
constexpr const char *VERSION_VALUE = "\"2.90\"";

bool isReadable(const char *path) {
    File file;
    return path && file.open(path, "rb");
}

// The cache header: the length and CRC-32 of the preprocessed text. A cache
// being written starts with a length no text has, so a file whose body was
// not completed never matches.
constexpr int PLACEHOLDER_LENGTH = -1;

// The body is read in one piece and restored from memory: the reader's
// bounds checks then ask a Blob, not the file system, how much is left.
int readBody(Interpreter *self, File &file) {
    const int64_t size = file.getSize() - file.tell();
    Blob body;
    if (size > 0 && (!body.resize(static_cast<size_t>(size)) ||
                     file.read(body.getData(), 1, static_cast<size_t>(size)) != static_cast<size_t>(size)))
        return self->restore_state(&file);
    body.seekSet(0);
    return self->restore_state(&body);
}

// A state without scopes reads back without an error, but it holds no
// program: the load would compile in its place, on top of its tables, and
// without a text there is nothing to compile. It counts as not restored,
// and nothing of it stays.
int restoreBody(Interpreter *self, File &file) {
    if (!readBody(self, file)) return 0;
    if (self->globalNameSpace) return 1;
    self->clear(false);
    return 0;
}

// Restores from a cache whose header is not compared (there is no text to
// compare it with); failure is the load error.
void restoreRequired(Interpreter *self, const char *cache) {
    File file;
    if (!file.open(cache, "rb")) throwError("Interpreter::load(): can't open \"%s\" file\n", cache);
    file.readInt();
    file.readInt();
    if (!restoreBody(self, file))
        throwError("Interpreter::load(): can't restore interpreter from \"%s\" file\n", cache);
}

// Restores from a cache only when its header matches the text. A failed
// restore leaves the Interpreter cleared, and the caller compiles.
void restoreMatching(Interpreter *self, const char *cache, const char *text) {
    File file;
    if (!file.open(cache, "rb")) return;
    const size_t length = strlen(text);
    if (file.readInt() != static_cast<int>(length)) return;
    if (static_cast<uint32_t>(file.readInt()) != CRC32::of(text, length)) return;
    // The failed restore clears the Interpreter, source-file records
    // included; the compile that follows needs them for its messages.
    Parser::Settings preprocessed = self->parser.getSettings();
    if (!restoreBody(self, file)) self->parser.setSettings(std::move(preprocessed));
}

// Writes the cache after a compile: placeholder header, body, then the real
// header. A body that cannot be written completely removes the file, so no
// later load can take a truncated state for a valid one.
void writeCache(Interpreter *self, const char *cache, const char *text) {
    File file;
    if (!file.open(cache, "wb")) return;
    const size_t length = strlen(text);
    file.writeInt(PLACEHOLDER_LENGTH);
    file.writeInt(0);
    bool written = self->save_state(&file) && !file.isError();
    if (written) {
        written = file.seekSet(0) && file.writeInt(static_cast<int>(length)) &&
                  file.writeInt(static_cast<int>(CRC32::of(text, length))) && file.flush() == 0;
    }
    file.close();
    if (!written) {
        FileSystem::remove(cache);
        Log::error("Interpreter::load(): can't write \"%s\" file\n", cache);
    }
}

}  // namespace

void Interpreter::setDefine(const char *name, const char *value, const char *args) {
    parser.setDefine(name, value, args);
}

void Interpreter::addIncludePath(const char *directory) { parser.addIncludePath(directory); }

int Interpreter::load(const char *path) { return load(path, nullptr); }

void Interpreter::reportCompileError(const char *message, ExecutionContext *context, const char *text) {
    if (context->address >= 0 && context->address < sourceMap.size()) compilePosition = sourceMap[context->address];
    const char *file = text && compilePosition != -1 ? parser.getFileName(compilePosition) : nullptr;
    if (file) {
        Log::error("%s\n", parser.getLineText(text, compilePosition).get());
        Log::error("%s:%d: %s", file, parser.getLineNumber(compilePosition), message);
    } else {
        Log::error("%s", message);
    }
}

// The preprocessor settings are copied first and put back last, so that the
// script's own #define and #pragma lines and __VERSION__ end with the load,
// while what the command line set stays for the next one. Every failure
// ends in the one catch: the program is dropped and 0 returned. A program
// restored from the cache skips the compile and runs its global code as a
// compiled one does.
int Interpreter::load(const char *path, const char *cache) {
    ExecutionContext *context = tryEnterContext();
    if (!context) return 0;
    Parser::Settings saved;
    try {
        saved = parser.getSettings();
    } catch (const char *message) {
        Log::error("%s", message);
        leaveContext();
        return 0;
    }
    clear();
    expressionSources.clear();

    char *text = nullptr;
    int result = 0;
    try {
        parser.setDefine(VERSION_DEFINE, VERSION_VALUE, nullptr);
        if (isReadable(path)) {
            text = parser.load(path);
            if (!text) {
                if (!isReadable(cache)) throwError("Interpreter::load(): can't open \"%s\" file\n", path);
                restoreRequired(this, cache);
            } else if (cache) {
                restoreMatching(this, cache, text);
            }
        } else {
            if (!path && !cache) throwError("Interpreter::load(): bad arguments\n");
            if (!cache) throwError("Interpreter::load(): can't open \"%s\" file\n", path);
            restoreRequired(this, cache);
        }

        if (!globalNameSpace) {
            globalNameSpace = new NameSpace(nullptr, nullptr);
            if (!globalNameSpace) throwError("Interpreter::load(): can't allocate memory\n");
            globalNameSpace->addBuiltinConstants();
            Variable functionName;
            functionName.setString("");
            globalNameSpace->addConstant("__FUNC__", functionName);

            parse(text, globalNameSpace);
            braceDepth = 0;
            compilePosition = -1;
            emit(OP_RET0);
            patchGotos();
            // Checking may not add scopes, but the size is read on every pass all the same.
            for (int id = 0; id < nameSpaces.size(); id++)
                if (nameSpaces[id]) nameSpaces[id]->check(0);
            if (!parser.isPragma("no_optimize")) optimizer->optimize(0);
            for (int id = 0; id < userClasses.size(); id++)
                if (userClasses[id]) userClasses[id]->finish();
            if (path && cache) writeCache(this, cache, text);
        }

        machine->run(0, context);
        context->stack->pop();
        if (context->stack->getTop() != -1)
            throwError("Interpreter::load(): depth of stack is not zero\n%s\n", getStackDump().get());
        if (context->instanceStack->top != -1) throwError("Interpreter::load(): depth of instance is not zero\n");
        result = 1;
    } catch (const char *message) {
        reportCompileError(message, context, text);
        clear();
        result = 0;
    }
    parser.setSettings(std::move(saved));
    leaveContext();
    delete[] text;
    return result;
}

// Forward gotos name labels that come later, so they are resolved once the
// whole text is compiled, in ascending order of their operand's position.
void Interpreter::patchGotos() {
    for (auto &fixup : gotoFixups) {
        const auto *label = labels.find(fixup.value);
        if (!label) throwError("Interpreter::load(): can't find \"%s\" label\n", fixup.value.get());
        if (fixup.key < 0 || fixup.key >= code.size())
            throwError("Interpreter::load(): bad goto position %d\n", fixup.key);
        code[fixup.key] = label->value;
    }
    gotoFixups.clear();
}

}  // namespace Orvanel
