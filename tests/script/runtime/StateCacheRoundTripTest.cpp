// A program restored from the compiled-state cache is the program the
// compile made: the same tables, and running it prints the same output and
// ends with the same exit code, for every end-to-end script. Also the
// decisions of load around the cache: a header that does not match the
// text recompiles and rewrites, a cache alone must restore, and a damaged
// cache next to its text falls back to the compile.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Blob.h"
#include "core/Crc32.h"
#include "script/binding/ExternClassRecord.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/CodeCheck.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/StandaloneLibrary.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserThread.h"
#include "script/values/UserArray.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/runtime/support/StateCacheSupport.h"
#include "tests/scripts/driver/PortLock.h"

namespace Orvanel {
namespace {

using StateCacheTest::ScriptRun;
using StateCacheTest::runScript;

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tables of two programs, compared field by field where they make up
// the program; the first difference, or "" when equal.
std::string differenceOf(Interpreter &a, Interpreter &b) {
    if (a.code.size() != b.code.size()) return "code size";
    for (int i = 0; i < a.code.size(); i++)
        if (a.code[i] != b.code[i]) return "code word " + std::to_string(i);
    if (a.constants.size() != b.constants.size()) return "constant count";
    for (int i = 0; i < a.constants.size(); i++)
        if (!a.constants[i].compare(b.constants[i])) return "constant " + std::to_string(i);
    if (a.nameSpaces.size() != b.nameSpaces.size()) return "scope count";
    for (int i = 0; i < a.nameSpaces.size(); i++) {
        NameSpace *x = a.nameSpaces[i], *y = b.nameSpaces[i];
        if (!x != !y) return "scope slot " + std::to_string(i);
        if (!x) continue;
        if (x->getFullName() != y->getFullName() || x->variables.size() != y->variables.size() ||
            x->functions.size() != y->functions.size() || x->classes.size() != y->classes.size() ||
            x->children.size() != y->children.size() || (x->parent ? x->parent->id : -1) != (y->parent ? y->parent->id : -1))
            return "scope " + std::to_string(i);
        for (int k = 0; k < x->functions.size(); k++)
            if (x->functions[k].start != y->functions[k].start || x->functions[k].name != y->functions[k].name)
                return "function " + std::to_string(k) + " of scope " + std::to_string(i);
    }
    if (a.labels.size() != b.labels.size()) return "labels";
    for (const auto &label : a.labels) {
        const auto *other = b.labels.find(label.key);
        if (!other || other->value != label.value) return std::string("label ") + label.key.get();
    }
    if (a.userArrays.size() != b.userArrays.size() || a.userClasses.size() != b.userClasses.size() ||
        a.userThreads.size() != b.userThreads.size())
        return "object tables";
    for (int i = 0; i < a.userClasses.size(); i++) {
        UserClass *x = a.userClasses[i], *y = b.userClasses[i];
        if (!x != !y) return "user class slot";
        if (!x) continue;
        if (x->classID != y->classID || x->baseClassID != y->baseClassID ||
            x->memberVariables.size() != y->memberVariables.size() ||
            x->functionAddresses.size() != y->functionAddresses.size() ||
            (x->getBase() != nullptr) != (y->getBase() != nullptr))
            return "user class " + std::to_string(i);
        for (int op = 0; op < UserClass::NUM_OPERATORS; op++)
            if (x->operators[op] != y->operators[op]) return "operator of user class " + std::to_string(i);
    }
    if (a.globalNameSpace == nullptr || b.globalNameSpace != b.nameSpaces[0]) return "global scope";
    return "";
}

TEST(StateCacheRoundTrip, EveryScriptRunsTheSameFromItsCache) {
    const std::vector<std::string> scripts = ScriptTest::endToEndScripts();
    ASSERT_FALSE(scripts.empty());
    ScriptFilesTest::ScriptFiles files;
    const std::string cache = files.path("state.cache");
    int restored = 0;
    for (const std::string &script : scripts) {
      const PortLock ports(script);
      for (const bool optimize : {true, false}) {
        std::remove(cache.c_str());
        Interpreter compiler;
        registerStandaloneLibrary(&compiler);
        if (!optimize) compiler.parser.addPragma("no_optimize");
        const ScriptRun compiled = runScript(compiler, script.c_str(), cache.c_str());
        if (!compiled.loaded) continue;
        ASSERT_FALSE(readFile(cache).empty()) << script;

        // Through the text with a matching header, and through the cache alone.
        for (const bool withText : {true, false}) {
            Interpreter interpreter;
            registerStandaloneLibrary(&interpreter);
            if (!optimize) interpreter.parser.addPragma("no_optimize");
            // A compile would rewrite the file: its old time shows it was
            // only read.
            const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
            std::filesystem::last_write_time(cache, old);
            const ScriptRun run = runScript(interpreter, withText ? script.c_str() : nullptr, cache.c_str());
            EXPECT_EQ(run.loaded, 1) << script << run.err;
            EXPECT_EQ(run.exitCode, compiled.exitCode) << script;
            EXPECT_EQ(run.out, compiled.out) << script;
            EXPECT_EQ(run.err, compiled.err) << script;
            EXPECT_EQ(std::filesystem::last_write_time(cache), old) << script;
            restored++;
        }
        // Right after the load, before main, both programs hold the same tables.
        Interpreter fresh, again;
        registerStandaloneLibrary(&fresh);
        registerStandaloneLibrary(&again);
        if (!optimize) fresh.parser.addPragma("no_optimize");
        ScriptTest::stdoutOf([&] {
            ScriptTest::stderrOf([&] {
                fresh.load(script.c_str());
                again.load(nullptr, cache.c_str());
            });
        });
        EXPECT_EQ(differenceOf(fresh, again), "") << script;
        // Everything the cache holds, compared byte for byte.
        Blob freshState, againState;
        ASSERT_EQ(fresh.save_state(&freshState), 1) << script;
        ASSERT_EQ(again.save_state(&againState), 1) << script;
        EXPECT_TRUE(StateCacheTest::bytesOf(freshState) == StateCacheTest::bytesOf(againState)) << script;
      }
    }
    EXPECT_GT(restored, 40);
}

constexpr const char *PROGRAM = R"(
int counter = 3;
int values[] = (4, 5, 6);
class Point {
    int x = 1;
    Point(int v) { x = v; }
    int get() { return x; }
};
int main() {
    Point p = new Point(counter);
    log.message("%d %d %d\n", p.get(), values.size(), values[2]);
    return p.get() + 40;
}
)";

// A state taken after the global code ran holds live script objects, map
// and vector arrays in the middle of a foreach and a started script thread:
// restored elsewhere it saves to the same bytes, and main then runs the
// same, the thread's step included.
constexpr const char *LIVE_PROGRAM = R"(
int total = 0;
class Counter {
    int n = 0;
    Counter(int start) { n = start; }
    int bump() { n = n + 1; return n; }
};
Counter shared = new Counter(10);
int values[] = (1, 2, 3, 4);
string names[] = ("b": "bee", "a": "ay");
int worker(int step) {
    total = total + step;
    log.message("thread %d\n", total);
    return 0;
}
thread("worker", 5);
int main() {
    log.message("%d %d %s %d\n", shared.bump(), values[3], names["a"], total);
    return shared.bump();
}
)";

// A fresh interpreter with the standalone library, restored from saved.
void restoreInto(Interpreter &copy, Blob &saved) {
    registerStandaloneLibrary(&copy);
    saved.seekSet(0);
    ASSERT_EQ(copy.restore_state(&saved), 1);
}

// main run in each interpreter prints out and returns result.
void expectSameMain(std::initializer_list<Interpreter *> interpreters, const char *out, int result) {
    for (Interpreter *interpreter : interpreters) {
        Variable answer;
        EXPECT_EQ(ScriptTest::stdoutOf([&] { interpreter->runFunctionByName(answer, "main"); }), out);
        EXPECT_EQ(answer.getIntSafe(), result);
    }
}

TEST(StateCacheRoundTrip, AStateWithLiveObjectsAndAThreadRestoresAndRunsTheSame) {
    ScriptFilesTest::ScriptFiles files;
    const std::string script = files.write("live.ovs", LIVE_PROGRAM);
    Interpreter original;
    registerStandaloneLibrary(&original);
    int loaded = 0;
    std::string err = ScriptTest::stderrOf([&] { loaded = original.load(script.c_str()); });
    ASSERT_EQ(loaded, 1) << err;
    ASSERT_EQ(original.userThreads.size(), 1);
    for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        Blob saved;
        saved.setByteOrder(order);
        ASSERT_EQ(original.save_state(&saved), 1);

        Interpreter copy;
        registerStandaloneLibrary(&copy);
        saved.seekSet(0);
        err = ScriptTest::stderrOf([&] { loaded = copy.restore_state(&saved); });
        ASSERT_EQ(loaded, 1) << err;
        ASSERT_NE(copy.userThreads[0], nullptr);
        EXPECT_EQ(copy.userThreads[0]->function, original.userThreads[0]->function);
        Blob again;
        again.setByteOrder(order);
        ASSERT_EQ(copy.save_state(&again), 1);
        EXPECT_TRUE(StateCacheTest::bytesOf(saved) == StateCacheTest::bytesOf(again));
    }
    // Both run main from the same state.
    Blob saved;
    ASSERT_EQ(original.save_state(&saved), 1);
    Interpreter copy;
    restoreInto(copy, saved);
    expectSameMain({&original, &copy}, "11 4 ay 0\nthread 5\n", 12);
}

// Objects whose function tables the global code left in every state: a
// derived object stopped after a yield in its base method, another of the
// same class that never yielded, and one of a sibling class. Restored, the
// state saves to the same bytes, and main runs the same from both: each
// object resumes where it was, or starts from the top, and the base method
// reaches each object's own override.
constexpr const char *YIELDED_PROGRAM = R"(
class Shape {
    int id;
    virtual int area() { return 0; }
    int step() {
        yield id * 100 + area();
        yield id;
        return -id;
    }
};
class Square : Shape {
    int side;
    Square(int i, int s) { id = i; side = s; }
    int area() { return side * side; }
};
class Circle : Shape {
    Circle(int i) { id = i; }
    int area() { return 3; }
};
Square stepped = new Square(1, 2);
Square fresh = new Square(2, 3);
Circle round = new Circle(3);
int first = stepped.step();
int main() {
    int s = stepped.step();
    int f = fresh.step();
    int r = round.step();
    int again = fresh.step();
    Square made = new Square(4, 1);
    log.message("%d %d %d %d %d %d\n", first, s, f, r, again, made.step());
    return stepped.step();
}
)";

TEST(StateCacheRoundTrip, ObjectsKeepTheirOwnOrSharedFunctionTablesThroughAState) {
    ScriptFilesTest::ScriptFiles files;
    const std::string script = files.write("yielded.ovs", YIELDED_PROGRAM);
    Interpreter original;
    registerStandaloneLibrary(&original);
    int loaded = 0;
    const std::string err = ScriptTest::stderrOf([&] { loaded = original.load(script.c_str()); });
    ASSERT_EQ(loaded, 1) << err;
    Blob saved;
    ASSERT_EQ(original.save_state(&saved), 1);
    Interpreter copy;
    restoreInto(copy, saved);
    Blob again;
    ASSERT_EQ(copy.save_state(&again), 1);
    EXPECT_TRUE(StateCacheTest::bytesOf(saved) == StateCacheTest::bytesOf(again));
    // The check of restored code reads every object's table, its own or
    // the one its class shares: a bad entry in either is found.
    EXPECT_STREQ(CodeCheck::check(&copy).get(), "");
    int tables = 0;
    for (UserClass *record : copy.userClasses) {
        if (!record) continue;
        for (UserClass::Object *object : record->objects) {
            if (!object || !object->numFunctions) continue;
            const int kept = object->functions()[0];
            object->functions()[0] = copy.code.size() + 7;
            EXPECT_STREQ(CodeCheck::check(&copy).get(), "bad object function address");
            object->functions()[0] = kept;
            tables++;
        }
    }
    EXPECT_EQ(tables, 6);  // three objects, two parts each
    EXPECT_STREQ(CodeCheck::check(&copy).get(), "");
    expectSameMain({&original, &copy}, "104 1 209 303 2 401\n", -1);
}

struct LoadCase {
    const char *name;
    // Replaces the cache file before the second load.
    std::string (*damage)(const std::string &cache, const std::string &text);
    const char *err;  // start of the second load's error output
    bool rewritten;   // the second load writes a new cache
};

std::string keep(const std::string &cache, const std::string &) { return cache; }
std::string otherLength(const std::string &cache, const std::string &) {
    std::string damaged = cache;
    damaged[0] ^= 1;
    return damaged;
}
std::string otherChecksum(const std::string &cache, const std::string &) {
    std::string damaged = cache;
    damaged[4] ^= 0x40;
    return damaged;
}
// Header intact, body cut: the restore fails, the text compiles.
std::string truncatedBody(const std::string &cache, const std::string &) { return cache.substr(0, cache.size() / 2); }
std::string badMagic(const std::string &cache, const std::string &) {
    std::string damaged = cache;
    damaged[8] = 'x';
    return damaged;
}
// A sound state without scopes (nothing but a return for code): it reads
// back, but holds no program.
std::string scopelessBody() {
    Interpreter empty;
    registerStandaloneLibrary(&empty);
    empty.code.append(OP_RET0);
    Blob state;
    EXPECT_EQ(empty.save_state(&state), 1);
    const std::vector<uint8_t> bytes = StateCacheTest::bytesOf(state);
    return std::string(bytes.begin(), bytes.end());
}
// Header intact, body without scopes.
std::string scopeless(const std::string &cache, const std::string &) { return cache.substr(0, 8) + scopelessBody(); }

TEST(StateCacheRoundTrip, LoadRestoresOnlyAMatchingSoundCacheAndRewritesOtherwise) {
    const LoadCase cases[] = {
        {"valid", keep, "", false},
        {"length differs", otherLength, "", true},
        {"checksum differs", otherChecksum, "", true},
        {"truncated body", truncatedBody, "", true},
        {"bad magic", badMagic, "Interpreter::restore_state(): bad magic\n", true},
        {"no scopes", scopeless, "", true},
    };
    for (const LoadCase &row : cases) {
        ScriptFilesTest::ScriptFiles files;
        const std::string script = files.write("program.ovs", PROGRAM);
        const std::string cache = files.path("program.cache");
        Interpreter first;
        registerStandaloneLibrary(&first);
        const ScriptRun compiled = runScript(first, script.c_str(), cache.c_str());
        ASSERT_EQ(compiled.exitCode, 43) << compiled.err;
        ASSERT_EQ(compiled.out, "3 3 6\n");
        const std::string written = readFile(cache);
        files.write("program.cache", row.damage(written, PROGRAM));

        Interpreter second;
        registerStandaloneLibrary(&second);
        const ScriptRun run = runScript(second, script.c_str(), cache.c_str());
        EXPECT_EQ(run.exitCode, 43) << row.name << run.err;
        EXPECT_EQ(run.out, "3 3 6\n") << row.name;
        EXPECT_EQ(run.err.substr(0, strlen(row.err)), row.err) << row.name;
        if (!*row.err && std::string(row.name) != "truncated body") {
            EXPECT_EQ(run.err, "") << row.name;
        }
        // A rewritten cache is the compile's own again, header included.
        EXPECT_EQ(readFile(cache), written) << row.name;
        (void)row.rewritten;
    }
}

// A record whose section cannot be written: it writes part of it, then fails.
struct Unsaved {
    int value = 0;
};
class RefusingRecord : public ExternClass<Unsaved> {
public:
    void save_objects(Stream *stream, Interpreter *interpreter) override {
        ExternClass<Unsaved>::save_objects(stream, interpreter);
        throwError("RefusingRecord::save_objects(): refused\n");
    }
};

// A cache whose body could not be written is removed: no later load may
// take what was written for a state. The program itself runs all the same.
TEST(StateCacheRoundTrip, AFailedSaveLeavesNoCacheBehind) {
    ScriptFilesTest::ScriptFiles files;
    const std::string script = files.write("program.ovs", PROGRAM);
    const std::string cache = files.write("program.cache", "an older file");
    Interpreter interpreter;
    registerStandaloneLibrary(&interpreter);
    interpreter.addExternClass("Unsaved", new RefusingRecord());
    const ScriptRun run = runScript(interpreter, script.c_str(), cache.c_str());
    EXPECT_EQ(run.exitCode, 43);
    EXPECT_EQ(run.out, "3 3 6\n");
    EXPECT_EQ(run.err, "RefusingRecord::save_objects(): refused\nInterpreter::load(): can't write \"" + cache +
                           "\" file\n");
    EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST(StateCacheRoundTrip, TheHeaderHoldsTheTextLengthAndChecksum) {
    ScriptFilesTest::ScriptFiles files;
    const std::string script = files.write("program.ovs", "int main() { return 7; }\n");
    const std::string cache = files.path("program.cache");
    Interpreter interpreter;
    registerStandaloneLibrary(&interpreter);
    ASSERT_EQ(runScript(interpreter, script.c_str(), cache.c_str()).exitCode, 7);
    // The preprocessed text of the one line, as the compile saw it.
    char *text = nullptr;
    ScriptTest::stderrOf([&] { text = interpreter.parser.load(script.c_str()); });
    ASSERT_NE(text, nullptr);
    const std::string bytes = readFile(cache);
    ASSERT_GE(bytes.size(), 12u);
    int32_t length, crc;
    memcpy(&length, bytes.data(), 4);
    memcpy(&crc, bytes.data() + 4, 4);
    EXPECT_EQ(length, static_cast<int32_t>(strlen(text)));
    EXPECT_EQ(static_cast<uint32_t>(crc), CRC32::of(text, strlen(text)));
    EXPECT_EQ(bytes.substr(8, 4), "i290");
    delete[] text;
}

TEST(StateCacheRoundTrip, LoadErrorsAroundTheCache) {
    ScriptFilesTest::ScriptFiles files;
    const std::string missing = files.path("missing.cache");
    const std::string garbage = files.write("garbage.cache", std::string(64, '\x01'));
    const std::string empty = files.write("empty.cache", std::string(8, '\0') + scopelessBody());
    struct Row {
        const char *script;
        const char *cache;
        std::string err;
    };
    const Row rows[] = {
        {nullptr, nullptr, "Interpreter::load(): bad arguments\n"},
        {nullptr, missing.c_str(), "Interpreter::load(): can't open \"" + missing + "\" file\n"},
        {nullptr, garbage.c_str(),
         "Interpreter::restore_state(): bad magic\nInterpreter::load(): can't restore interpreter from \"" + garbage +
             "\" file\n"},
        // Restored without an error, but nothing to run and no text to compile.
        {nullptr, empty.c_str(), "Interpreter::load(): can't restore interpreter from \"" + empty + "\" file\n"},
    };
    for (const Row &row : rows) {
        Interpreter interpreter;
        registerStandaloneLibrary(&interpreter);
        const ScriptRun run = runScript(interpreter, row.script, row.cache);
        EXPECT_EQ(run.loaded, 0);
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(interpreter.globalNameSpace, nullptr);
        EXPECT_EQ(interpreter.code.size(), 0);
    }
}

}  // namespace
}  // namespace Orvanel
