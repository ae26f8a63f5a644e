// The Parser's share of the compiled-state record: pragmas, defines and
// source-file records in the variable-length stream forms. Include
// directories belong to the running program and are not stored.
#include "core/Stream.h"
#include "script/compiler/Parser.h"

namespace Orvanel {

int Parser::saveState(Stream *stream) const {
    stream->writeInt2(pragmas.size());
    for (const auto &pragma : pragmas) stream->writeString2(pragma.key.get());
    stream->writeInt2(defines.size());
    for (const auto &node : defines) {
        const Define &define = node.value;
        stream->writeString2(define.name.get());
        stream->writeString2(define.value.get());
        stream->writeInt2(define.args.size());
        for (const String &arg : define.args) stream->writeString2(arg.get());
    }
    stream->writeInt2(files.size());
    for (const SourceFile &file : files) {
        stream->writeString2(file.name.get());
        stream->writeInt2(file.lines.size());
        for (int entry : file.lines) stream->writeInt2(entry);
    }
    return 1;
}

namespace {

// Counts come from the stream: nothing is reserved for them, and the record
// ends with a throw as soon as a count is negative or the data runs out, so
// a damaged record can neither allocate without bound nor loop for long.
// A short read shows in the stream's error flag; when an earlier read had
// already set it, the flag tells nothing, and running out is seen before
// the read instead.
class RecordReader {
public:
    explicit RecordReader(Stream *stream) : stream(stream), errorBefore(stream->isError() != 0) {}

    int count() {
        const int value = number();
        if (value < 0) fail();
        return value;
    }
    int number() {
        if (errorBefore && !stream->isAvailable()) fail();
        const int value = stream->readInt2();
        if (!errorBefore && stream->isError()) fail();
        return value;
    }
    // A text needs at least its length byte: none left means a count larger
    // than the record. A text cut short throws the stream's own message.
    StringStack<1024> text() {
        if (!stream->isAvailable()) fail();
        return stream->readString2();
    }

private:
    [[noreturn]] static void fail() { throw "Parser::restoreState(): bad record\n"; }

    Stream *stream;
    bool errorBefore;
};

}  // namespace

int Parser::restoreState(Stream *stream) {
    RecordReader reader(stream);
    pragmas.clear();
    for (int i = 0, n = reader.count(); i < n; i++) pragmas.append(reader.text());

    defines.clear();
    for (int i = 0, n = reader.count(); i < n; i++) {
        Define define;
        define.name = reader.text();
        define.value = reader.text();
        for (int k = 0, args = reader.count(); k < args; k++) define.args.append(reader.text());
        Map<String, Define>::Node *node = defines.append(define.name);
        node->value = static_cast<Define &&>(define);
    }

    const int fileCount = reader.count();
    Vector<SourceFile> restored;
    for (int i = 0; i < fileCount; i++) {
        SourceFile file;
        file.name = reader.text();
        for (int k = 0, entries = reader.count(); k < entries; k++) file.lines.append(reader.number());
        restored.append(static_cast<SourceFile &&>(file));
    }
    files = static_cast<Vector<SourceFile> &&>(restored);
    return 1;
}

}  // namespace Orvanel
