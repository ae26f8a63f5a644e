// The core library as a fresh Interpreter holds it: class order and
// indices, function tables (own rows first, then the inherited ones),
// constructors, the 118 constants and the global isAbsolute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/CoreLibrary.h"
#include "script/binding/ExternClass.h"
#include "script/binding/ExternConstant.h"
#include "script/library/BuiltinLibrary.h"
#include "script/runtime/Interpreter.h"
#include "tests/corelib/support/CoreScripts.h"

using namespace Orvanel;

namespace {

// Compares the registered classes, functions and constants with tables written out here, in which
// position matters as much as content. Most tests read the records of a new Interpreter directly,
// while the last two run short scripts through CoreScripts and compare the text that comes back.
// This array is indexed by class index, and both the order test and the constructor test use it,
// so a new class has to be entered at its exact place.
const char *const CLASS_ORDER[] = {
    "Expression", "Reflection", "Async",  "Dir",       "Stream",      "File",        "Blob",
    "Socket",     "SSLSocket",  "Xml",    "VeskValue", "VeskArg",     "VeskNode",    "Json",
    "SplineGraph", "Path",      "Mesh",   "BoundSphere", "BoundBox",  "BoundFrustum", "OGUID",
    "Palette",    "Image",      "ImageConverter", "Curve2d", "RegExp",
};

TEST(CoreLibrary, ClassesTakeTheirFixedIndices) {
    Interpreter interpreter;
    // The count is asserted first because the loop below uses 26 as its bound for both the
    // interpreter's classes and CLASS_ORDER.
    ASSERT_EQ(interpreter.getNumExternClasses(), 26);
    for (int index = 0; index < 26; index++)
        EXPECT_STREQ(interpreter.getExternClassName(index), CLASS_ORDER[index]) << index;
    EXPECT_EQ(interpreter.findExternClass("Dir"), 3);
    EXPECT_EQ(interpreter.findExternClass("Stream"), 4);
    EXPECT_EQ(interpreter.findExternClass("RegExp"), 25);
}

// Own rows first in registration order, then the snapshot of the base's
// table; an inherited entry names its base and the base's row.
TEST(CoreLibrary, StreamClassesShareStreamsRowsAfterTheirOwn) {
    Interpreter interpreter;
    // Index 4 is Stream, the base whose rows the inherited entries are compared with.
    ExternClassBase *stream = interpreter.getExternClass(4);
    const struct {
        const char *name;
        // entries is the full table and own the part the class registers itself. For the derived
        // classes the difference is Stream's 73 rows: File has 11 + 73 = 84, Blob 26 + 73 = 99 and
        // Socket 19 + 73 = 92. A row added to Stream therefore changes four of these totals.
        int entries;
        int own;
        const char *first;
        const char *last;
    } classes[] = {
        {"Dir", 11, 11, "open", "getFileSize"},
        {"Stream", 73, 73, "getType", "printf"},
        {"File", 84, 11, "open", "flush"},
        {"Blob", 99, 26, "resize", "set"},
        {"Socket", 92, 19, "open", "isReadyToWrite"},
    };
    for (const auto &c : classes) {
        SCOPED_TRACE(c.name);
        ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass(c.name));
        // A wrong count ends the test here, before the code below reads entries by numbers taken
        // from the expected table.
        ASSERT_EQ(record->get_num_functions(), c.entries);
        EXPECT_STREQ(record->get_function_info(0).name.get(), c.first);
        EXPECT_STREQ(record->get_function_info(c.own - 1).name.get(), c.last);
        // Dir and Stream have own equal to entries, so this loop does nothing for them.
        for (int i = c.own; i < c.entries; i++) {
            const ExternClassFunctionInfo &entry = record->get_function_info(i);
            // An inherited entry holds no function of its own and is reached through the base's
            // number and row. For File, entry 11 refers to row 0 of Stream, getType, and entry 83
            // to row 72, printf.
            EXPECT_EQ(entry.function, nullptr) << i;
            EXPECT_EQ(entry.base_index, 0) << i;
            EXPECT_EQ(entry.function_index, i - c.own) << i;
            EXPECT_STREQ(entry.name.get(), stream->get_function_info(i - c.own).name.get()) << i;
        }
    }
    // Default texts and counts of the rows that carry them.
    const struct {
        const char *className;
        const char *method;
        int numArgs;
        const char *defaults;
    } rows[] = {
        {"Stream", "read", 2, "[]"},       {"Stream", "write", 2, "[]"},      {"Stream", "readArray", 1, "[]"},
        {"Stream", "writeArray", 1, "[]"}, {"Stream", "printf", 1, ",..."},   {"File", "open", 2, ",,1"},
        {"Blob", "getSHA1", 2, "[], 1"},   {"Blob", "getCRC32", 2, "[], 1"}, {"Blob", "compress", 2, ""},
    };
    for (const auto &row : rows) {
        ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass(row.className));
        // Rows are found by name together with argument count, since one name can be registered
        // several times with different counts.
        const int index = record->get_function(row.method, row.numArgs);
        EXPECT_STREQ(record->get_function_defaults(index).get(), row.defaults) << row.className << "." << row.method;
    }
}

TEST(CoreLibrary, ConstructorsAndTheirTexts) {
    Interpreter interpreter;
    const struct {
        const char *name;
        // numArgs and defaults run in parallel, one element per constructor in registration order,
        // so both lists of a class must have the same length. Blob has a single constructor whose
        // argument defaults to 0, which is why scripts may write both new Blob() and new Blob(0).
        // Stream has none, so its lists are empty.
        std::vector<int> numArgs;
        std::vector<std::string> defaults;
    } classes[] = {
        {"Dir", {0, 1}, {"", ""}},
        {"Stream", {}, {}},
        {"File", {0, 2}, {"", ""}},
        {"Blob", {1}, {"0"}},
        {"Socket", {1, 2, 3}, {"", "", ""}},
        {"SSLSocket", {0, 2}, {"", ""}},
        {"Xml", {0, 2}, {"", ",0"}},
        {"VeskValue", {0, 1}, {"", ""}},
        {"VeskArg", {0}, {""}},
        {"VeskNode", {0}, {""}},
        {"Json", {0, 1}, {"", ""}},
        {"SplineGraph", {0, 1}, {"", ""}},
        {"Path", {0, 1}, {"", ""}},
        {"Curve2d", {0}, {""}},
        {"RegExp", {0, 1}, {"", ""}},
    };
    for (const auto &c : classes) {
        ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass(c.name));
        // The count must match before the loop asks the record for constructors by index.
        ASSERT_EQ(record->get_num_constructors(), static_cast<int>(c.numArgs.size())) << c.name;
        for (size_t i = 0; i < c.numArgs.size(); i++) {
            EXPECT_EQ(record->get_constructor_num_args(static_cast<int>(i)), c.numArgs[i]) << c.name;
            EXPECT_EQ(record->get_constructor_defaults(static_cast<int>(i)).get(), c.defaults[i]) << c.name;
        }
    }
    // Classes built elsewhere hold their place with no constructor and no row.
    for (int index = 22; index < 24; index++) {
        // Indices 22 and 23 are Image and ImageConverter in CLASS_ORDER.
        ExternClassBase *record = interpreter.getExternClass(index);
        EXPECT_EQ(record->get_num_constructors(), 0) << CLASS_ORDER[index];
        EXPECT_EQ(record->get_num_functions(), 0) << CLASS_ORDER[index];
    }
}

// The whole constant table, in registration order after the six axis
// constants of the built-in library.
TEST(CoreLibrary, ConstantsInOrderWithTheirValues) {
    // The list is built piece by piece in table order, because the final loop compares by
    // position: one entry missing or out of place makes the entries after it fail as well.
    std::vector<std::pair<std::string, int>> expected = {
        {"DIR_ATTRIBUTE_HIDDEN", 1}, {"DIR_ATTRIBUTE_READONLY", 2}, {"DIR_ATTRIBUTE_TEMPORARY", 4},
        {"STREAM_LSB", 0},           {"STREAM_MSB", 1},             {"STREAM_BLOB", 0},
        {"STREAM_FILE", 1},          {"STREAM_SOCKET", 2},          {"STREAM_SSL_SOCKET", 3},
        {"STREAM_USER", 4},          {"STREAM_NUM_STREAMS", 5},     {"SOCKET_SOCKET_TYPE_STREAM", 0},
        {"SOCKET_SOCKET_TYPE_DGRAM", 1},
    };
    const char *const methods[] = {"TLS", "TLS_1_0", "TLS_1_1", "TLS_1_2", "DTLS", "DTLS_1", "DTLS_1_2"};
    // The value is the position in the array, from 0 for TLS to 6 for DTLS_1_2, so reordering the
    // names changes the expected values.
    for (int i = 0; i < 7; i++) expected.push_back({std::string("SSL_SOCKET_SSL_CTX_METHOD_") + methods[i], i});
    const char *const errors[] = {"NONE",    "SSL",         "WANT_READ",    "WANT_WRITE",  "WANT_X509_LOOKUP",
                                  "SYSCALL", "ZERO_RETURN", "WANT_CONNECT", "WANT_ACCEPT", "WANT_ASYNC",
                                  "WANT_ASYNC_JOB", "WANT_CLIENT_HELLO_CB"};
    for (int i = 0; i < 12; i++) expected.push_back({std::string("SSL_SOCKET_SSL_HANDSHAKE_ERROR_") + errors[i], i});
    // These values don't follow their position, so they are written out: the two handshake results
    // start at 100, and the loader types come in the order 3, 1, 2.
    expected.insert(expected.end(), {{"SSL_SOCKET_SSL_HANDSHAKE_OK", 100},
                                     {"SSL_SOCKET_SSL_HANDSHAKE_FAILED", 101},
                                     {"SSL_SOCKET_LOADER_TYPE_RSA_KEY", 3},
                                     {"SSL_SOCKET_LOADER_TYPE_X509_CERT", 1},
                                     {"SSL_SOCKET_LOADER_TYPE_X509_CACERT", 2}});
    // The name carries the resolution and the value is only the step: i = 0 gives 32 with value 0,
    // and i = 7 gives 32 << 7 = 4096 with value 7.
    for (int i = 0; i < 8; i++)
        expected.push_back({"MESH_LIGHTMAP_RESOLUTION_MODE_" + std::to_string(32 << i), i});
    expected.insert(expected.end(), {{"MESH_VERTEX_CACHE", 1}, {"MESH_BACK_TO_FRONT", 2}, {"MESH_NUM_WEIGHTS", 4},
                                     {"AUTO_IMAGE_TYPE", -1}, {"IMAGE_2D", 0}, {"IMAGE_3D", 1}, {"IMAGE_CUBE", 2},
                                     {"IMAGE_2D_ARRAY", 3}, {"IMAGE_CUBE_ARRAY", 4}, {"IMAGE_AUTO_FORMAT", -1}});
    // Position is the value here as well, so R8 is 0, RGB565 is 16 and ATI2 is 25. A format
    // inserted in the middle would shift the ones after it.
    const char *const formats[] = {"R8",    "RG8",    "RGB8",    "RGBA8",  "R16",     "RG16",      "RGB16",
                                   "RGBA16", "R16F",  "RG16F",   "RGB16F", "RGBA16F", "R32F",      "RG32F",
                                   "RGB32F", "RGBA32F", "RGB565", "RGBA4", "RGB5A1",  "RGB10A2",   "RG11B10F",
                                   "DXT1",  "DXT3",   "DXT5",    "ATI1",   "ATI2"};
    for (int i = 0; i < 26; i++) expected.push_back({std::string("IMAGE_FORMAT_") + formats[i], i});
    // Each group starts again from 0. In the last one the closing NUM_REPEAT_MODES gets 3, which
    // equals the number of modes before it.
    const std::vector<std::pair<const char *, std::vector<const char *>>> groups = {
        {"IMAGE_FILE_COMPRESSION_", {"DISABLE", "ZLC_LOW", "ZLC_HIGH", "LZ4_LOW", "LZ4_HIGH"}},
        {"IMAGE_FILTER_", {"POINT", "LINEAR", "MIN", "BLUR", "SHARPEN"}},
        {"IMAGE_GGX_MIPMAPS_QUALITY_", {"LOW", "MEDIUM", "HIGH", "ULTRA"}},
        {"IMAGE_CONVERTER_MIPMAPS_MODE_", {"DISABLE", "POINT", "LINEAR", "BLUR", "SHARPEN", "COMBINED", "GGX"}},
        {"IMAGE_CONVERTER_RESOLUTION_MODE_", {"AUTO", "ORIGINAL", "MANUAL"}},
        {"IMAGE_CONVERTER_COMPRESSION_QUALITY_", {"LOW", "HIGH"}},
        {"IMAGE_CONVERTER_RESIZE_FILTER_", {"POINT", "LINEAR", "MIN"}},
        {"IMAGE_CONVERTER_RANGE_MODE_", {"DISABLE", "NORMALIZE", "NORMALIZE_PER_CHANNEL", "MANUAL"}},
        {"CURVE2D_", {"REPEAT_MODE_CLAMP", "REPEAT_MODE_LOOP", "REPEAT_MODE_PING_PONG", "NUM_REPEAT_MODES"}},
    };
    for (const auto &[prefix, names] : groups)
        for (size_t i = 0; i < names.size(); i++) expected.push_back({std::string(prefix) + names[i], int(i)});
    // The pieces above add up to 13 + 7 + 12 + 5 + 8 + 10 + 26 + 37 = 118. Checking this first
    // separates a gap in the expected list from a fault in the interpreter's table.
    ASSERT_EQ(expected.size(), static_cast<size_t>(CoreLibrary::NUM_CONSTANTS));

    Interpreter interpreter;
    // The axis constants take entries 0 to 5, so expected entry i is found at 6 + i, and the table
    // must end right after the last core constant.
    ASSERT_EQ(interpreter.externVariables.size(), 6 + CoreLibrary::NUM_CONSTANTS);
    for (size_t i = 0; i < expected.size(); i++) {
        const auto &entry = interpreter.externVariables[6 + static_cast<int>(i)];
        EXPECT_EQ(entry.name.get(), expected[i].first) << i;
        // The cast on the next line is unchecked, so an entry that is not a constant has to stop
        // the test before it.
        ASSERT_EQ(entry.variable->is_constant(), 1) << expected[i].first;
        EXPECT_EQ(static_cast<ExternConstant<int> *>(entry.variable)->getValue(), expected[i].second)
            << expected[i].first;
    }
}

// isAbsolute follows the built-in functions; a leading '/' is absolute.
TEST(CoreLibrary, IsAbsoluteIsTheFirstCoreGlobal) {
    Interpreter interpreter;
    // The built-in functions take the numbers from 0 to NUM_FUNCTIONS - 1, so this value means
    // directly after them.
    EXPECT_EQ(interpreter.get_extern_function("isAbsolute"), Builtin::NUM_FUNCTIONS);
    CoreScriptsTest::CoreScripts scripts;
    // Each path is pasted into script source between quotes, so a backslash is escaped twice: the
    // four in this table reach the script as two, which it reads as one. A drive letter counts as
    // absolute only with a slash or backslash after it, so C: alone gives 0.
    const struct {
        const char *path;
        const char *result;
    } cases[] = {
        {"/x", "1"},  {"//server", "1"}, {"C:/x", "1"}, {"C:\\\\x", "1"},
        {"C:", "0"},  {"x/y", "0"},      {"", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scripts.run(std::string("int main() { return isAbsolute(\"") + c.path + "\"); }"), c.result)
            << c.path;
}

// A script cannot make a Stream, and File.open needs both arguments.
TEST(CoreLibrary, ScriptsThatMisuseTheClassesFailToLoad) {
    CoreScriptsTest::CoreScripts scripts;
    // A script that fails gives its error text as the result, and the check searches inside that
    // text instead of comparing it whole.
    EXPECT_NE(scripts.run("int main() { Stream s = new Stream(); return 1; }")
                  .find("ExternClass::get_constructor(): can't find constructor with 0 arguments\n"),
              std::string::npos);
    EXPECT_NE(scripts.run("int main() { File f = new File(); return f.open(\"x\"); }")
                  .find("Interpreter::parse_args(): too few arguments\n"),
              std::string::npos);
    // The sum of two empty sizes prints as 0L, the suffix showing that getSize returns a long and
    // not an int.
    EXPECT_EQ(scripts.run("int main() { Blob a = new Blob(); Blob b = new Blob(0); return a.getSize() + b.getSize(); }"),
              "0L");
}

}  // namespace
