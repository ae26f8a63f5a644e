// The compiled-state cache body: the fingerprint of the registrations, the
// extern classes' object sections, then the compiled program section by
// section. save_state writes it right after a compile; restore_state reads
// it back into a cleared Interpreter in place of the compile.
//
// The reader trusts nothing it reads: counts are checked against the bytes
// left and the tables they size, ids against the tables they index, the
// scope tree as a whole, and finally the code is walked and every operand
// and stored address checked, so a damaged file fails with a message instead
// of reaching the machine. A failed restore clears the Interpreter: a
// half-restored program never runs.
#include "core/Log.h"
#include "core/Stream.h"
#include "script/binding/ExternAdapters.h"
#include "script/binding/ExternClass.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/CodeCheck.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StateBounds.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserThread.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// "i290" when the stream stores as in memory.
constexpr int STATE_MAGIC = 0x30393269;
constexpr const char *BAD_DATA = "Interpreter::restore_state(): bad data\n";

int readCount(Stream *stream, int minBytes, int limit = INT32_MAX) {
    return StateBounds::count(stream, stream->readInt2(), minBytes, limit, BAD_DATA);
}

void expect(bool condition, const char *message) {
    if (!condition) throwError("%s", message);
}

// Byte fields of the fingerprint are compared as unsigned bytes.
bool sameByte(int stored, int count) { return stored == (count & 0xff); }

template <class T>
void saveOptionalTable(Stream *stream, const Vector<T *> &table) {
    stream->writeInt2(table.size());
    for (T *entry : table) stream->writeUChar(entry ? 1 : 0);
    for (T *entry : table)
        if (entry) entry->saveState(stream);
}

// Presence bytes first, then the records of the present slots. Every slot
// is null before the first object is made, so a failure leaves a table
// that clear() can walk.
template <class T>
void restoreOptionalTable(Stream *stream, Vector<T *> &table, int limit) {
    const int n = readCount(stream, 1, limit);
    table.resize(n);
    for (T *&entry : table) entry = nullptr;
    for (T *&entry : table) {
        if (!stream->readUChar()) continue;
        entry = new T();
        if (!entry) throwError("Interpreter::restore_state(): can't allocate memory\n");
    }
    for (T *entry : table)
        if (entry) entry->restoreState(stream);
}

void saveIds(Stream *stream, const Vector<int> &ids) {
    stream->writeInt2(ids.size());
    for (int id : ids) stream->writeInt2(id);
}

// A free id must name an empty slot of its table, once: a live or repeated
// one would be handed out twice.
template <class T>
void checkFreeIds(const Vector<int> &ids, const Vector<T *> &table) {
    Vector<uint8_t> seen(table.size());
    for (uint8_t &mark : seen) mark = 0;
    for (int id : ids) {
        StateBounds::index(id, 0, table.size(), BAD_DATA);
        expect(!table[id] && !seen[id], BAD_DATA);
        seen[id] = 1;
    }
}

void restoreIds(Stream *stream, Vector<int> &ids) {
    ids.resize(readCount(stream, 1));
    for (int &id : ids) id = stream->readInt2();
}

void saveNameMap(Stream *stream, const Map<String, int> &map) {
    stream->writeInt2(map.size());
    for (const auto &entry : map) {
        stream->writeString2(entry.key.get());
        stream->writeInt2(entry.value);
    }
}

void restoreNameMap(Stream *stream, Map<String, int> &map) {
    for (int i = 0, n = readCount(stream, 2); i < n; i++) {
        String key(stream->readString2().get());
        const int value = stream->readInt2();
        map.append(key)->value = value;
    }
}

// The scopes must form one tree under slot 0: each parent lists its child
// once, each listed child names that parent, every other scope has a
// parent, and every chain of parents ends at the root. Only then may the
// root's destructor delete the tree.
void checkScopeTree(const Vector<NameSpace *> &scopes) {
    const int n = scopes.size();
    if (n == 0) return;
    expect(scopes[0] && !scopes[0]->parent, BAD_DATA);
    int links = 0;
    int withParent = 0;
    for (NameSpace *scope : scopes) {
        if (!scope) continue;
        if (scope->parent) withParent++;
        for (NameSpace *child : scope->children) {
            expect(child->parent == scope, BAD_DATA);
            links++;
        }
        if (NameSpace *parent = scope->parent) {
            int listed = 0;
            for (NameSpace *sibling : parent->children) listed += sibling == scope;
            expect(listed == 1, BAD_DATA);
        }
        int steps = 0;
        for (NameSpace *up = scope; up->parent; up = up->parent) expect(++steps < n, BAD_DATA);
    }
    expect(links == withParent, BAD_DATA);
    for (int i = 1; i < n; i++) expect(!scopes[i] || scopes[i]->parent, BAD_DATA);
}

}  // namespace

int Interpreter::save_state(Stream *stream) {
    if (!tryEnterContext()) return 0;
    int result = 0;
    try {
        stream->writeInt(STATE_MAGIC);

        stream->writeInt2(externLibraries.size());
        for (const auto &library : externLibraries) stream->writeString2(library.key.get());
        stream->writeInt2(externVariables.size());
        for (const ExternVariableEntry &entry : externVariables) stream->writeInt2(entry.name.size());
        stream->writeInt2(externFunctions.size());
        for (const ExternFunctionEntry &entry : externFunctions) {
            stream->writeInt2(entry.name.size());
            stream->writeUChar(entry.function->get_num_args() & 0xff);
        }
        stream->writeInt2(externClasses.size());
        for (const ExternClassEntry &entry : externClasses) {
            ExternClassBase *record = entry.record;
            stream->writeInt2(entry.name.size());
            stream->writeInt2(record->get_num_constructors());
            for (int i = 0; i < record->get_num_constructors(); i++)
                stream->writeUChar(record->get_constructor_num_args(i) & 0xff);
            stream->writeInt2(record->get_num_functions());
            for (int i = 0; i < record->get_num_functions(); i++) {
                stream->writeInt2(record->get_function_info(i).name.size());
                stream->writeUChar(record->get_function_num_args(i) & 0xff);
            }
        }
        for (int j = 0; j < externClasses.size(); j++) {
            externClasses[j].record->save_constructed_objects(stream);
            stream->writeInt2(j);
        }
        for (int j = 0; j < externClasses.size(); j++) {
            externClasses[j].record->save_objects(stream, this);
            stream->writeInt2(j);
        }

        stream->writeInt2(constants.size());
        for (const Variable &constant : constants) constant.saveState(stream);
        saveOptionalTable(stream, userArrays);
        saveOptionalTable(stream, userClasses);
        saveOptionalTable(stream, userThreads);
        saveIds(stream, freeArrayIds);
        saveIds(stream, freeThreadIds);
        saveIds(stream, freeNameSpaceIds);
        saveOptionalTable(stream, nameSpaces);
        saveNameMap(stream, labels);
        saveNameMap(stream, functionCache);

        stream->writeInt2(code.size());
        stream->writeIntArray(code.get(), code.size());
        // Runs of equal entries: (length, value) pairs.
        stream->writeInt2(sourceMap.size());
        for (int i = 0; i < sourceMap.size();) {
            int run = 1;
            while (i + run < sourceMap.size() && sourceMap[i + run] == sourceMap[i]) run++;
            stream->writeInt2(run);
            stream->writeInt2(sourceMap[i]);
            i += run;
        }
        stream->writeInt2(waits.size());
        for (int value : waits) stream->writeInt2(value);
        // Every id given has its record in the file, a placeholder for one
        // removed, so that a restored handle still finds its id removed.
        stream->writeInt2(expressions.size());
        for (int id = 0; id < expressions.size(); id++) {
            const ExpressionEntry &entry = expressions[id];
            stream->writeUChar(entry.removed ? 1 : 0);
            stream->writeInt2(entry.constant);
            stream->writeInt2(entry.begin);
            stream->writeInt2(entry.end);
            stream->writeInt(entry.scope);
        }
        stream->writeInt2(expressionSources.size());
        for (int i = 0; i < expressionSources.size(); i++) {
            const ExpressionSource &source = expressionSources[i];
            stream->writeString2(source.name.get());
            stream->writeString2(source.text.get());
            source.parser.saveState(stream);
            stream->writeInt2(source.begin);
            stream->writeInt2(source.end);
        }
        if (stream->isError()) throwError("Interpreter::save_state(): can't write state\n");
        result = 1;
    } catch (const char *message) {
        Log::error("%s", message);
    }
    leaveContext();
    return result;
}

namespace {

// The reading half, kept apart so that restore_state has one place that
// turns any failure into a cleared Interpreter.
void readFingerprint(Interpreter *self, Stream *stream) {
    expect(stream->readInt() == STATE_MAGIC, "Interpreter::restore_state(): bad magic\n");

    expect(stream->readInt2() == self->externLibraries.size(),
           "Interpreter::restore_state(): different number of libraries\n");
    for (const auto &library : self->externLibraries) {
        StringStack<1024> name = stream->readString2();
        expect(name.size() == library.key.size() && name == library.key,
               "Interpreter::restore_state(): different library name\n");
    }
    expect(stream->readInt2() == self->externVariables.size(),
           "Interpreter::restore_state(): different number of variables\n");
    for (const Interpreter::ExternVariableEntry &entry : self->externVariables)
        expect(stream->readInt2() == entry.name.size(), "Interpreter::restore_state(): different variable length\n");
    expect(stream->readInt2() == self->externFunctions.size(),
           "Interpreter::restore_state(): different number of functions\n");
    for (const Interpreter::ExternFunctionEntry &entry : self->externFunctions) {
        expect(stream->readInt2() == entry.name.size(), "Interpreter::restore_state(): different function length\n");
        expect(sameByte(stream->readUChar(), entry.function->get_num_args()),
               "Interpreter::restore_state(): different function arguments\n");
    }
    expect(stream->readInt2() == self->externClasses.size(),
           "Interpreter::restore_state(): different number of classes\n");
    for (const Interpreter::ExternClassEntry &entry : self->externClasses) {
        ExternClassBase *record = entry.record;
        expect(stream->readInt2() == entry.name.size(), "Interpreter::restore_state(): different class length\n");
        expect(stream->readInt2() == record->get_num_constructors(),
               "Interpreter::restore_state(): different class constructors\n");
        for (int i = 0; i < record->get_num_constructors(); i++)
            expect(sameByte(stream->readUChar(), record->get_constructor_num_args(i)),
                   "Interpreter::restore_state(): different number of class constructor arguments\n");
        expect(stream->readInt2() == record->get_num_functions(),
               "Interpreter::restore_state(): different number of class functions\n");
        for (int i = 0; i < record->get_num_functions(); i++) {
            expect(stream->readInt2() == record->get_function_info(i).name.size(),
                   "Interpreter::restore_state(): different class function length\n");
            expect(sameByte(stream->readUChar(), record->get_function_num_args(i)),
                   "Interpreter::restore_state(): different number of class function arguments\n");
        }
    }
}

void readExternSections(Interpreter *self, Stream *stream) {
    for (int j = 0; j < self->externClasses.size(); j++) {
        self->externClasses[j].record->restore_constructed_objects(stream);
        if (stream->readInt2() != j)
            throwError("Interpreter::restore_state(): can't restore constructed objects in \"%s\" class\n",
                       self->externClasses[j].name.get());
    }
    for (int j = 0; j < self->externClasses.size(); j++) {
        self->externClasses[j].record->restore_objects(stream, self);
        if (stream->readInt2() != j)
            throwError("Interpreter::restore_state(): can't restore object in \"%s\" class\n",
                       self->externClasses[j].name.get());
    }
}

void readScopes(Interpreter *self, Stream *stream) {
    const int n = readCount(stream, 1, NameSpace::MAX_SCOPES);
    self->nameSpaces.resize(n);
    self->classRecords.clear();
    for (NameSpace *&scope : self->nameSpaces) scope = nullptr;
    self->nameSpaceVariables.resize(n);
    self->nameSpaceArrays.resize(n);
    for (int i = 0; i < n; i++) {
        self->nameSpaceVariables[i] = nullptr;
        self->nameSpaceArrays[i] = nullptr;
    }
    for (NameSpace *&scope : self->nameSpaces) {
        if (!stream->readUChar()) continue;
        scope = new NameSpace();
        if (!scope) throwError("Interpreter::restore_state(): can't allocate memory\n");
    }
    for (NameSpace *scope : self->nameSpaces)
        if (scope) scope->restoreState(stream);
    checkScopeTree(self->nameSpaces);
    if (n > 0 && !self->nameSpaces[0]->parent) self->globalNameSpace = self->nameSpaces[0];
}

void readProgram(Interpreter *self, Stream *stream) {
    self->constants.resize(readCount(stream, 2));
    for (Variable &constant : self->constants) constant.restoreState(stream);
    restoreOptionalTable(stream, self->userArrays, INT32_MAX);
    restoreOptionalTable(stream, self->userClasses, INT32_MAX);
    restoreOptionalTable(stream, self->userThreads, INT32_MAX);
    restoreIds(stream, self->freeArrayIds);
    restoreIds(stream, self->freeThreadIds);
    restoreIds(stream, self->freeNameSpaceIds);
    checkFreeIds(self->freeArrayIds, self->userArrays);
    checkFreeIds(self->freeThreadIds, self->userThreads);
    readScopes(self, stream);
    checkFreeIds(self->freeNameSpaceIds, self->nameSpaces);
    restoreNameMap(stream, self->labels);
    restoreNameMap(stream, self->functionCache);

    const int numWords = readCount(stream, 4);
    self->code.resize(numWords);
    stream->readIntArray(self->code.get(), numWords);

    // One source position per code word, or none at all.
    const int numPositions = readCount(stream, 0);
    expect(numPositions == 0 || numPositions == numWords, BAD_DATA);
    self->sourceMap.resize(numPositions);
    for (int filled = 0; filled < numPositions;) {
        const int run = stream->readInt2();
        const int value = stream->readInt2();
        // A run past n, or data that ends with runs still missing, is damage.
        expect(run >= 0 && run <= numPositions - filled && !stream->isError(), BAD_DATA);
        for (int k = 0; k < run; k++) self->sourceMap[filled++] = value;
    }

    self->waits.resize(readCount(stream, 1));
    for (int &value : self->waits) value = stream->readInt2();
    // A removed record takes its id and no memory.
    self->expressions.clear();
    for (int i = 0, n = readCount(stream, 8); i < n; i++) {
        ExpressionEntry entry;
        entry.removed = stream->readUChar() ? 1 : 0;
        entry.constant = stream->readInt2();
        entry.begin = stream->readInt2();
        entry.end = stream->readInt2();
        entry.scope = stream->readInt();
        self->expressions.append(entry);
    }
    self->expressionSources.clear();
    for (int i = 0, n = readCount(stream, 7); i < n; i++) {
        ExpressionSource &source = self->expressionSources.append();
        source.name = stream->readString2();
        source.text = stream->readString2();
        source.parser.restoreState(stream);
        source.begin = stream->readInt2();
        source.end = stream->readInt2();
    }
    expect(!stream->isError(), BAD_DATA);

    StringStack<256> problem = CodeCheck::check(self);
    if (problem.size()) throwError("Interpreter::restore_state(): bad code: %s\n", problem.get());

    // Thread slots count their fills so that a step tells a new thread from
    // a killed one; restored threads count as filled once.
    self->userThreadStarts.clear();
    for (UserThread *thread : self->userThreads) self->userThreadStarts.append(thread ? 1 : 0);
}

// Takes a partly restored scope table apart without trusting its links:
// every scope forgets its parent and children before any is deleted.
void dropScopes(Interpreter *self) {
    NameSpace::treeChanged();
    self->globalNameSpace = nullptr;
    for (NameSpace *scope : self->nameSpaces) {
        if (!scope) continue;
        scope->parent = nullptr;
        scope->children.clear();
    }
    for (int i = 0; i < self->nameSpaces.size(); i++) {
        NameSpace *scope = self->nameSpaces[i];
        if (!scope) continue;
        self->nameSpaces[i] = nullptr;
        delete scope;
    }
}

}  // namespace

int Interpreter::restore_state(Stream *stream) {
    if (!tryEnterContext()) return 0;
    int result = 0;
    try {
        readFingerprint(this, stream);
        readExternSections(this, stream);
        readProgram(this, stream);
        result = 1;
    } catch (const char *message) {
        Log::error("%s", message);
    }
    if (!result) {
        dropScopes(this);
        expressionSources.clear();
        // The half-restored program was never checked: none of its code runs.
        clear(false);
    }
    leaveContext();
    return result;
}

}  // namespace Orvanel
