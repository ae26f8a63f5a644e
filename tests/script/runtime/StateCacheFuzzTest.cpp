// Damaged caches: every prefix of real caches and many mutated copies are
// fed to restore_state, which must answer 0 with a message (or 1 for a
// mutation that left a sound program) and leave the Interpreter either
// cleared or holding a program that passes the code check; never a crash,
// an out-of-bounds access or an allocation out of proportion to the data
// (the sanitizer build runs this too). Through load, a damaged cache next to
// its text ends in the compiled program whenever the damage is noticed.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "script/runtime/CodeCheck.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/runtime/support/StateCacheSupport.h"

namespace Orvanel {
namespace {

using StateCacheTest::bytesOf;
using StateCacheTest::fill;

constexpr const char *PROGRAM = R"(
int counter = 3;
float scale = 1.5;
string names[] = ("a": "x", "b": "y");
int values[] = (4, 5, 6);
vec3 direction = vec3(1, 2, 3);
class Base {
    int n = 1;
    virtual int get() { return n; }
};
class Derived : Base {
    int m = 2;
    Derived(int v) { m = v; }
    int get() { return m * 10; }
    Derived operator+(Derived other) { return new Derived(m + other.m); }
};
int twice(int v) { return v * 2; }
int main() {
    Derived d = new Derived(counter);
    Base b = d;
    int sum = 0;
    foreach (int v; values) sum += v;
    switch (sum) {
        case 15: sum = twice(sum); break;
        default: sum = 0;
    }
    log.message("%d %d %s %f\n", b.get(), sum, names["b"], direction.y);
    return sum;
}
)";

// Caches of the program above and of two end-to-end scripts.
std::vector<std::vector<uint8_t>> sampleCaches(ScriptFilesTest::ScriptFiles &files) {
    std::vector<std::string> scripts = {files.write("program.ovs", PROGRAM)};
    const char *data = getenv("ORVANEL_TEST_DATA");
    if (data) {
        const std::string root = std::string(data) + "/../scripts/";
        scripts.push_back(root + "classes/operators_destructors.ovs");
        scripts.push_back(root + "control/foreach_switch.ovs");
    }
    std::vector<std::vector<uint8_t>> caches;
    for (const std::string &script : scripts) {
        Interpreter interpreter;
        registerStandaloneLibrary(&interpreter);
        int loaded = 0;
        ScriptTest::stdoutOf([&] { ScriptTest::stderrOf([&] { loaded = interpreter.load(script.c_str()); }); });
        if (!loaded) continue;
        // The state right after the compile is what a cache holds; the
        // global code has run here, which only changes values.
        Blob blob;
        EXPECT_EQ(interpreter.save_state(&blob), 1) << script;
        caches.push_back(bytesOf(blob));
    }
    return caches;
}

// One damaged body: the answer and what it leaves.
void restoreDamaged(Interpreter &interpreter, const std::vector<uint8_t> &bytes, const std::string &what) {
    Blob blob;
    fill(blob, bytes, Stream::STREAM_LSB);
    int result = -1;
    const std::string err = ScriptTest::stderrOf([&] { result = interpreter.restore_state(&blob); });
    if (result == 0) {
        EXPECT_NE(err, "") << what;
        EXPECT_EQ(interpreter.globalNameSpace, nullptr) << what;
        EXPECT_EQ(interpreter.code.size(), 0) << what;
        EXPECT_EQ(interpreter.nameSpaces.size(), 0) << what;
    } else {
        EXPECT_EQ(result, 1) << what;
        EXPECT_EQ(CodeCheck::check(&interpreter).size(), 0) << what;
    }
    ScriptTest::stderrOf([&] { interpreter.clear(); });
}

TEST(StateCacheFuzz, TruncatedCachesFailWithAMessage) {
    ScriptFilesTest::ScriptFiles files;
    const auto caches = sampleCaches(files);
    ASSERT_EQ(caches.size(), 3u);
    Interpreter interpreter;
    registerStandaloneLibrary(&interpreter);
    for (const auto &cache : caches) {
        // Every length in the last 600 bytes, a stride before them.
        const size_t size = cache.size();
        for (size_t length = 0; length < size; length += length + 600 < size ? 37 : 1) {
            std::vector<uint8_t> prefix(cache.begin(), cache.begin() + static_cast<long>(length));
            Blob blob;
            fill(blob, prefix, Stream::STREAM_LSB);
            int result = -1;
            const std::string err = ScriptTest::stderrOf([&] { result = interpreter.restore_state(&blob); });
            EXPECT_EQ(result, 0) << "length " << length;
            EXPECT_NE(err, "") << "length " << length;
            EXPECT_EQ(interpreter.globalNameSpace, nullptr);
            ScriptTest::stderrOf([&] { interpreter.clear(); });
        }
        // The whole cache still restores in the same Interpreter.
        Blob whole;
        fill(whole, cache, Stream::STREAM_LSB);
        EXPECT_EQ(interpreter.restore_state(&whole), 1);
        interpreter.clear();
    }
}

TEST(StateCacheFuzz, MutatedCachesFailWithAMessageOrRestoreASoundProgram) {
    ScriptFilesTest::ScriptFiles files;
    const auto caches = sampleCaches(files);
    ASSERT_EQ(caches.size(), 3u);
    Interpreter interpreter;
    registerStandaloneLibrary(&interpreter);
    // Where the program starts: the fingerprint and the empty object
    // sections of a state without a program, less its empty tail.
    Blob empty;
    ASSERT_EQ(interpreter.save_state(&empty), 1);
    const size_t programStart = static_cast<size_t>(empty.getSize()) - 16;

    std::mt19937 random(20261212);
    int mutations = 0;
    for (const auto &cache : caches) {
        for (int round = 0; round < 700; round++) {
            std::vector<uint8_t> bytes = cache;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int k = 0; k < changes; k++) {
                // Most changes hit the program, some the fingerprint.
                const size_t from = random() % 8 ? programStart : 0;
                const size_t at = from + random() % (bytes.size() - from);
                switch (random() % 3) {
                    case 0: bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
                    case 1: bytes[at] = static_cast<uint8_t>(random()); break;
                    default: bytes[at] = random() % 2 ? 0xff : 0x7f; break;
                }
            }
            restoreDamaged(interpreter, bytes, "round " + std::to_string(round));
            mutations++;
        }
    }
    EXPECT_EQ(mutations, 2100);
}

// Through load: a cut body is always noticed, so the program that runs is
// the compiled one. (A mutated body that still forms a sound program
// restores as that program: the header covers the text, not the body, so
// mutations are not run here; a changed jump could loop for ever.)
TEST(StateCacheFuzz, LoadFallsBackToTheCompileForTruncatedCaches) {
    ScriptFilesTest::ScriptFiles files;
    const std::string script = files.write("program.ovs", PROGRAM);
    const std::string cache = files.path("program.cache");
    Interpreter first;
    registerStandaloneLibrary(&first);
    const auto compiled = StateCacheTest::runScript(first, script.c_str(), cache.c_str());
    ASSERT_EQ(compiled.exitCode, 30) << compiled.err;
    ASSERT_EQ(compiled.out, "30 30 y 2.000000\n");
    std::ifstream in(cache, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(written.size(), 100u);

    std::mt19937 random(7);
    for (int round = 0; round < 40; round++) {
        const std::string damaged = written.substr(0, 8 + random() % (written.size() - 8));
        files.write("program.cache", damaged);
        Interpreter interpreter;
        registerStandaloneLibrary(&interpreter);
        const auto run = StateCacheTest::runScript(interpreter, script.c_str(), cache.c_str());
        EXPECT_EQ(run.loaded, 1) << "round " << round << run.err;
        EXPECT_EQ(run.out, compiled.out) << "round " << round;
        EXPECT_EQ(run.exitCode, compiled.exitCode) << "round " << round;
        EXPECT_NE(run.err, "") << "round " << round;
    }
}

}  // namespace
}  // namespace Orvanel
