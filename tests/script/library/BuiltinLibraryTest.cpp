// The table of built-in functions: every row's name, argument count,
// calling kind, default text and result type, in registration order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "script/binding/ExternCallArguments.h"
#include "script/binding/ExternFunction.h"
#include "script/library/BuiltinConversions.h"
#include "script/library/BuiltinLibrary.h"
#include "script/library/BuiltinSystem.h"
#include "script/library/BuiltinLanguage.h"
#include "script/library/BuiltinRandom.h"
#include "script/library/BuiltinStrings.h"
#include "tests/script/library/support/LibraryFixture.h"

namespace Orvanel::LibraryTest {
namespace {

// Holds the expected table of built-in functions and compares it with what the Interpreter has
// registered. ROWS is in registration order, so its position is the table index, and the tests
// walk both in step. LibraryTableTest makes sure the table is present, and its adapter method
// gives access to the registered function objects. On top of the plain comparison, the tests run
// the rows on sample arguments, check native signatures and overloads, and complete call sites
// from the default texts. Inserting or moving a row means changing ROWS, the row numbers used in
// the tests and the totals 228 and 196 together.
enum Result { VOID, LONG, STRING };

// The expected registration of one built-in. For kinds R and F, params must list as many items as
// args says, and one sample value is made per item. Stack functions take their values untyped, so
// their params stay empty even when args is not 0, as for class_cast with 2.
struct Row {
    const char *name;
    // Counts parameters that have a default as well: functionid has 2 although its second may be
    // left out. In a row whose defaults end in "..." a call may pass more values than this.
    int args;
    char kind;           // R value-returning, F plain, S stack
    const char *params;  // the converted parameters, "" for none or a stack function
    // One item per parameter, separated by commas and left blank where the caller must supply the
    // argument. ",-1" thus makes the first argument required and gives the second the value -1.
    // The string is compared literally with the adapter's own, so spelling counts: "1e-6" and
    // "0.000001" would differ.
    const char *defaults;
    // The native return type. The R rows are VOID because they hand their value back through a
    // Variable and not as a C++ result; LONG and STRING occur only in plain rows such as time and
    // date.
    Result result;
};

// Index = row - 1.
const std::vector<Row> ROWS = {
        {"int", 1, 'R', "value", "", VOID},
        {"long", 1, 'R', "value", "", VOID},
        {"float", 1, 'R', "value", "", VOID},
        {"double", 1, 'R', "value", "", VOID},
        {"vec2", 1, 'R', "value", "", VOID},
        {"vec2", 2, 'R', "float,float", "", VOID},
        {"vec3", 1, 'R', "value", "", VOID},
        {"vec3", 3, 'R', "float,float,float", "", VOID},
        {"vec4", 1, 'R', "value", "", VOID},
        {"vec4", 2, 'R', "value,float", "", VOID},
        {"vec4", 4, 'R', "float,float,float,float", "", VOID},
        {"dvec2", 1, 'R', "value", "", VOID},
        {"dvec2", 2, 'R', "double,double", "", VOID},
        {"dvec3", 1, 'R', "value", "", VOID},
        {"dvec3", 3, 'R', "double,double,double", "", VOID},
        {"dvec4", 1, 'R', "value", "", VOID},
        {"dvec4", 2, 'R', "value,double", "", VOID},
        {"dvec4", 4, 'R', "double,double,double,double", "", VOID},
        {"ivec2", 1, 'R', "value", "", VOID},
        {"ivec2", 2, 'R', "int,int", "", VOID},
        {"ivec3", 1, 'R', "value", "", VOID},
        {"ivec3", 3, 'R', "int,int,int", "", VOID},
        {"ivec4", 1, 'R', "value", "", VOID},
        {"ivec4", 4, 'R', "int,int,int,int", "", VOID},
        {"mat4", 1, 'R', "value", "", VOID},
        {"mat4", 2, 'R', "value,value", "", VOID},
        {"mat4", 3, 'R', "float,float,float", "", VOID},
        {"mat4", 4, 'R', "value,value,value,value", "", VOID},
        {"dmat4", 1, 'R', "value", "", VOID},
        {"dmat4", 2, 'R', "value,value", "", VOID},
        {"dmat4", 3, 'R', "double,double,double", "", VOID},
        {"dmat4", 4, 'R', "value,value,value,value", "", VOID},
        {"quat", 1, 'R', "value", "", VOID},
        {"quat", 2, 'R', "value,float", "", VOID},
        {"quat", 3, 'R', "value,value,value", "", VOID},
        {"quat", 4, 'R', "float,float,float,float", "", VOID},
        {"string", 1, 'R', "value", "", VOID},
        {"string", 2, 'R', "value,int", "", VOID},
        {"throw", 1, 'S', "", "0,...", VOID},
        {"typeid", 1, 'R', "value", "", VOID},
        {"typeof", 1, 'R', "value", "", VOID},
        {"typeinfo", 1, 'R', "value", "", VOID},
        {"classid", 1, 'R', "value", "", VOID},
        {"functionid", 2, 'R', "value,int", ",-1", VOID},
        {"instanceid", 1, 'R', "value", "", VOID},
        {"instanceinfo", 1, 'R', "value", "", VOID},
        {"class_cast", 2, 'S', "", "", VOID},
        {"class_append", 1, 'S', "", "", VOID},
        {"class_manage", 1, 'S', "", "", VOID},
        {"class_remove", 1, 'S', "", "", VOID},
        {"class_release", 1, 'S', "", "", VOID},
        {"is_deleted", 1, 'R', "value", "", VOID},
        {"get_thread", 0, 'S', "", "", VOID},
        {"is_thread", 1, 'S', "", "", VOID},
        {"kill_thread", 1, 'S', "", "", VOID},
        {"run_threads", 0, 'S', "", "", VOID},
        {"as_short", 1, 'R', "value", "", VOID},
        {"as_int", 1, 'R', "value", "", VOID},
        {"as_long", 1, 'R', "value", "", VOID},
        {"as_half", 1, 'R', "value", "", VOID},
        {"as_float", 1, 'R', "value", "", VOID},
        {"as_double", 1, 'R', "value", "", VOID},
        {"is_null", 1, 'R', "value", "", VOID},
        {"is_int", 1, 'R', "value", "", VOID},
        {"is_long", 1, 'R', "value", "", VOID},
        {"is_float", 1, 'R', "value", "", VOID},
        {"is_double", 1, 'R', "value", "", VOID},
        {"is_vec2", 1, 'R', "value", "", VOID},
        {"is_vec3", 1, 'R', "value", "", VOID},
        {"is_vec4", 1, 'R', "value", "", VOID},
        {"is_dvec2", 1, 'R', "value", "", VOID},
        {"is_dvec3", 1, 'R', "value", "", VOID},
        {"is_dvec4", 1, 'R', "value", "", VOID},
        {"is_ivec2", 1, 'R', "value", "", VOID},
        {"is_ivec3", 1, 'R', "value", "", VOID},
        {"is_ivec4", 1, 'R', "value", "", VOID},
        {"is_mat4", 1, 'R', "value", "", VOID},
        {"is_dmat4", 1, 'R', "value", "", VOID},
        {"is_quat", 1, 'R', "value", "", VOID},
        {"is_string", 1, 'R', "value", "", VOID},
        {"is_variable", 1, 'R', "text", "", VOID},
        {"set_variable", 2, 'F', "text,value", "", VOID},
        {"get_variable", 1, 'R', "text", "", VOID},
        {"is_function", 2, 'R', "value,int", ",0", VOID},
        {"get_function", 2, 'R', "text,int", ",0", VOID},
        {"is_user_class", 1, 'R', "value", "", VOID},
        {"is_extern_class", 1, 'R', "value", "", VOID},
        {"is_base_class", 2, 'R', "value,value", "", VOID},
        {"is_vector", 1, 'R', "int", "[]", VOID},
        {"is_map", 1, 'R', "int", "[]", VOID},
        {"get_extern_info", 1, 'R', "int", "~0", VOID},
        {"get_stack_dump", 0, 'R', "", "", VOID},
        {"get_call_stack", 0, 'R', "", "", VOID},
        {"get_analyze", 0, 'R', "", "", VOID},
        {"get_disassemble", 0, 'R', "", "", VOID},
        {"get_memory_usage", 0, 'R', "", "", VOID},
        {"time", 0, 'F', "", "", LONG},
        {"date", 1, 'F', "text", "", STRING},
        {"date", 2, 'F', "text,long", "", STRING},
        {"clock", 0, 'R', "", "", VOID},
        {"usleep", 1, 'F', "int", "", VOID},
        {"system", 2, 'R', "text,int", ",1", VOID},
        {"getenv", 1, 'R', "text", "", VOID},
        {"chdir", 1, 'R', "text", "", VOID},
        {"mkdir", 2, 'R', "text,int", ",0", VOID},
        {"rmdir", 2, 'R', "text,int", ",0", VOID},
        {"remove", 1, 'R', "text", "", VOID},
        {"rename", 2, 'R', "text,text", "", VOID},
        {"copy", 2, 'R', "text,text", "", VOID},
        {"chmod", 2, 'R', "text,int", "", VOID},
        {"getmod", 1, 'R', "text", "", VOID},
        {"is_dir", 1, 'R', "text", "", VOID},
        {"is_file", 1, 'R', "text", "", VOID},
        {"set_mtime", 2, 'R', "text,long", "", VOID},
        {"get_mtime", 1, 'R', "text", "", VOID},
        {"set_hidden", 2, 'R', "text,int", "", VOID},
        {"is_hidden", 1, 'R', "text", "", VOID},
        {"is_absolute", 1, 'R', "text", "", VOID},
        {"preprocessor", 2, 'R', "text,text", ",0", VOID},
        {"format", 1, 'S', "", ",...", VOID},
        {"printf", 1, 'S', "", ",...", VOID},
        {"sscanf", 3, 'R', "text,text,int", ",,[]", VOID},
        {"strsplit", 3, 'R', "text,text,int", ",,[]", VOID},
        {"strlen", 1, 'R', "string", "", VOID},
        {"strchr", 3, 'R', "string,char,int", ",,1", VOID},
        {"strrchr", 3, 'R', "string,char,int", ",,1", VOID},
        {"strstr", 3, 'R', "string,text,int", ",,1", VOID},
        {"strrstr", 3, 'R', "string,text,int", ",,1", VOID},
        {"strcmp", 2, 'R', "text,text", "", VOID},
        {"strncmp", 3, 'R', "text,text,int", "", VOID},
        {"memory", 1, 'R', "uint64", "", VOID},
        {"lower", 1, 'R', "string", "", VOID},
        {"upper", 1, 'R', "string", "", VOID},
        {"trim", 2, 'R', "text,text", ",0", VOID},
        {"replace", 4, 'R', "text,text,text,int", ",,,1", VOID},
        {"substr", 3, 'R', "string,int,int", ",,-1", VOID},
        {"addslashes", 1, 'R', "text", "", VOID},
        {"stripslashes", 1, 'R', "text", "", VOID},
        {"dirname", 1, 'R', "text", "", VOID},
        {"basename", 1, 'R', "text", "", VOID},
        {"currdir", 0, 'F', "", "", STRING},
        {"pathname", 1, 'R', "text", "", VOID},
        {"extension", 1, 'R', "text", "", VOID},
        {"absname", 2, 'R', "text,text", "", VOID},
        {"relname", 2, 'R', "text,text", "", VOID},
        {"extension", 2, 'R', "text,text", "", VOID},
        {"unicodeToUtf8", 1, 'R', "int", "[]", VOID},
        {"utf8ToUnicode", 2, 'R', "text,int", ",[]", VOID},
        {"utf8strlen", 1, 'R', "text", "", VOID},
        {"utf8substr", 3, 'R', "text,int,int", ",,-1", VOID},
        {"match", 2, 'R', "text,text", "", VOID},
        {"crc32", 1, 'R', "string", "", VOID},
        {"sign", 1, 'R', "value", "", VOID},
        {"round", 1, 'R', "value", "", VOID},
        {"ceil", 1, 'R', "value", "", VOID},
        {"floor", 1, 'R', "value", "", VOID},
        {"frac", 1, 'R', "value", "", VOID},
        {"sqrt", 1, 'R', "value", "", VOID},
        {"rcp", 1, 'R', "value", "", VOID},
        {"rsqrt", 1, 'R', "value", "", VOID},
        {"exp", 1, 'R', "value", "", VOID},
        {"log", 1, 'R', "value", "", VOID},
        {"log10", 1, 'R', "value", "", VOID},
        {"sin", 1, 'R', "value", "", VOID},
        {"cos", 1, 'R', "value", "", VOID},
        {"tan", 1, 'R', "value", "", VOID},
        {"asin", 1, 'R', "value", "", VOID},
        {"acos", 1, 'R', "value", "", VOID},
        {"atan", 1, 'R', "value", "", VOID},
        {"atan2", 2, 'R', "value,value", "", VOID},
        {"pow", 2, 'R', "value,value", "", VOID},
        {"abs", 1, 'R', "value", "", VOID},
        {"min", 2, 'R', "value,value", "", VOID},
        {"max", 2, 'R', "value,value", "", VOID},
        {"clamp", 3, 'R', "value,value,value", "", VOID},
        {"saturate", 1, 'R', "value", "", VOID},
        {"lerp", 3, 'R', "value,value,value", "", VOID},
        {"inverseLerp", 3, 'R', "value,value,value", "", VOID},
        {"smoothstep", 1, 'R', "value", "", VOID},
        {"smoothstep", 3, 'R', "value,value,value", "", VOID},
        {"smootherstep", 1, 'R', "value", "", VOID},
        {"smootherstep", 3, 'R', "value,value,value", "", VOID},
        {"gradient4", 2, 'R', "value,value", "", VOID},
        {"compare", 3, 'R', "value,value,value", ",,1e-6", VOID},
        {"length", 1, 'R', "value", "", VOID},
        {"length2", 1, 'R', "value", "", VOID},
        {"normalize", 1, 'R', "value", "", VOID},
        {"normalize3", 1, 'R', "value", "", VOID},
        {"dot", 2, 'R', "value,value", "", VOID},
        {"dot3", 2, 'R', "value,value", "", VOID},
        {"cross", 2, 'R', "value,value", "", VOID},
        {"reflect", 2, 'R', "value,value", "", VOID},
        {"srand", 1, 'F', "int", "", VOID},
        {"rand", 0, 'R', "", "", VOID},
        {"rand", 2, 'R', "value,value", "", VOID},
        {"npot", 1, 'R', "int", "", VOID},
        {"udiv", 2, 'R', "int,int", "", VOID},
        {"bezier", 3, 'R', "vec4,value,float", "", VOID},
        {"orthonormalize", 1, 'R', "value", "", VOID},
        {"rotation", 1, 'R', "value", "", VOID},
        {"transpose", 1, 'R', "mat4", "", VOID},
        {"transpose3", 1, 'R', "mat4", "", VOID},
        {"inverse", 1, 'R', "value", "", VOID},
        {"conjugate", 1, 'R', "value", "", VOID},
        {"inverse4", 1, 'R', "mat4", "", VOID},
        {"translate", 1, 'R', "value", "", VOID},
        {"translate", 3, 'R', "value,value,value", "", VOID},
        {"getAngle", 2, 'R', "value,value", "", VOID},
        {"getAngle", 3, 'R', "value,value,value", "", VOID},
        {"rotate", 2, 'R', "vec3,float", "", VOID},
        {"rotate", 4, 'R', "float,float,float,float", "", VOID},
        {"rotateX", 1, 'R', "float", "", VOID},
        {"rotateY", 1, 'R', "float", "", VOID},
        {"rotateZ", 1, 'R', "float", "", VOID},
        {"rotateTowards", 3, 'R', "value,value,float", "", VOID},
        {"scale", 1, 'R', "vec3", "", VOID},
        {"scale", 3, 'R', "float,float,float", "", VOID},
        {"reflect", 1, 'R', "value", "", VOID},
        {"ortho", 6, 'R', "float,float,float,float,float,float", "", VOID},
        {"frustum", 6, 'R', "float,float,float,float,float,float", "", VOID},
        {"perspective", 4, 'R', "float,float,float,float", "", VOID},
        {"setTo", 4, 'R', "value,value,vec3,int", ",,,AXIS_NZ", VOID},
        {"lookAt", 4, 'R', "value,value,vec3,int", ",,,AXIS_NZ", VOID},
        {"rotationFromDir", 1, 'R', "vec3", "", VOID},
        {"rotationFromDir", 2, 'R', "vec3,vec3", "", VOID},
        {"obliqueProjection", 2, 'R', "mat4,vec4", "", VOID},
        {"symmetryProjection", 1, 'R', "mat4", "", VOID},
        {"cubeTransform", 1, 'R', "int", "", VOID},
};

// Translates the short tags of ROWS into the type identity that an adapter reports. The 256 is
// part of the string type, so a built-in that starts returning another size needs its own tag
// here. The default branch covers VOID and gives every path a return value.
ExternTypeId identityOf(Result result) {
    switch (result) {
        case LONG: return ExternTypeId::get<int64_t>();
        case STRING: return ExternTypeId::get<StringStack<256>>();
        default: return ExternTypeId::get<void>();
    }
}

// A value that each parameter kind converts without complaint.
Variable sampleFor(const std::string &param) {
    // Only the vector and matrix parameters need a value of their own type. The remaining kinds,
    // "value" and "text" among them, get the int 0, and a function that rejects it still passes,
    // because EveryRowRunsItsFunction accepts an ordinary error.
    if (param == "vec3") return V3(1, 2, 3);
    if (param == "vec4") return V4(1, 2, 3, 4);
    if (param == "mat4") return M4(Math::mat4());
    return I(0);
}

// An empty text yields no items, not one empty item, because getline fails at once on an empty
// stream. That is what lets a row with args 0 and params "" pass the size check. A trailing comma
// would add no item either, so this split does not suit the defaults column.
std::vector<std::string> split(const std::string &text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
    return items;
}

class LibraryTableTest : public LibraryTest {
protected:
    // Until construction registers the library itself, the table goes onto
    // the fresh Interpreter here; either way it holds the table alone.
    LibraryTableTest() {
        // The check prevents a second registration, in which every name and count would already be
        // taken and be reported as a duplicate.
        if (world.get_num_extern_functions() == 0) Builtin::addFunctions(&world);
    }
    // Takes the index counted from 0, while the row numbers in the test names, traces and case
    // lists count from 1, which is why callers holding a row number pass row - 1. The index is not
    // checked.
    ExternFunctionBase *adapter(int row) { return world.externFunctions[row].function; }
};

TEST_F(LibraryTableTest, EveryRowIsRegisteredInOrderWithItsCountDefaultsAndResult) {
    // Fatal on purpose, like the next check: the loops below index both ROWS and the registered
    // table up to 227 and would read past the end of a shorter one.
    ASSERT_EQ(ROWS.size(), 228u);
    // The built-in rows come first; the core library's globals follow them.
    ASSERT_GE(world.get_num_extern_functions(), 228);
    // Index 228 is the first one after the table, so this pins both the end of the built-in rows
    // and the start of what follows them.
    EXPECT_EQ(world.get_extern_function("isAbsolute"), 228);
    std::map<std::string, int> first;
    for (int i = 0; i < 228; i++) {
        const Row &row = ROWS[i];
        // Adds the function name and its row number, counted from 1, to every failure message
        // raised in this pass of the loop.
        SCOPED_TRACE(std::string(row.name) + " row " + std::to_string(i + 1));
        EXPECT_EQ(std::string(world.get_extern_function_name(i).get()), row.name);
        EXPECT_EQ(world.get_num_extern_function_args(i), row.args);
        EXPECT_EQ(std::string(adapter(i)->get_defaults().get()), row.defaults);
        // Compares the type itself and not merely whether there is a result, so a change from
        // int64_t to another integer type would be caught.
        EXPECT_EQ(adapter(i)->get_result_type(), identityOf(row.result));
        // Stack rows are left out because their params are blank by convention: class_cast would
        // split into 0 items against a count of 2.
        if (row.kind != 'S') {
            EXPECT_EQ(split(row.params).size(), static_cast<size_t>(row.args));
        }
        // emplace leaves an existing entry alone, so the map keeps the lowest index of an
        // overloaded name. Assigning with [] would keep the last one and break the lookup check
        // below.
        first.emplace(row.name, i);
    }
    // 228 rows under 196 names leaves 32 additional overloads: two more for each of 2 names, three
    // more for each of 3 names and one more for each of 19 names, or 4 + 9 + 19.
    // OverloadsAndDuplicates lists those names.
    EXPECT_EQ(first.size(), 196u);
    // The name maps to its first registration.
    for (const auto &[name, index] : first) EXPECT_EQ(world.get_extern_function(name.c_str()), index) << name;
}

// Every row runs its real function on sample arguments: none is left
// answering "not implemented", and none writes outside its stack slots. The
// system rows (97 to 119) act on the process, the disk and the clock; their
// own tests run them in a scratch directory.
TEST_F(LibraryTableTest, EveryRowRunsItsFunction) {
    for (int i = 0; i < 228; i++) {
        // The bounds are row numbers, from time at 97 to preprocessor at 119. They do not follow
        // the table by themselves: a row added above them shifts the range, and a system function
        // could then run here with sample arguments.
        if (i + 1 >= 97 && i + 1 <= 119) continue;
        const Row &row = ROWS[i];
        SCOPED_TRACE(std::string(row.name) + " row " + std::to_string(i + 1));
        std::vector<Variable> args;
        if (row.kind == 'S') {
            // A stack function reads its values from the stack itself, so there is no parameter
            // kind to choose a sample by. For throw the 0 means no text, and its error counts as
            // having run.
            for (int k = 0; k < row.args; k++) args.push_back(I(0));
        } else {
            for (const std::string &param : split(row.params)) args.push_back(sampleFor(param));
        }
        pushCall(args);
        // outcome turns a thrown error into text, so a row that refuses its samples does not end
        // the loop. The text is then searched only for the "not implemented" answer.
        const std::string result = outcome([&] {
            adapter(i)->run(&world, stack);
            return std::string("ran");
        });
        EXPECT_EQ(result.find("not implemented"), std::string::npos) << result;
        // Checked after each row and not once at the end, so that the trace names the function
        // that wrote outside its slots.
        EXPECT_TRUE(guardIntact());
    }
}

TEST_F(LibraryTableTest, PlainRowsKeepTheirNativeSignatures) {
    // An adapter is created for the exact type of its function, so the cast succeeds only if that
    // type matches the one deduced from the argument. It compares signatures, not identities: two
    // functions of the same type cannot be told apart this way. The row is counted from 1.
    auto is = [&](int row, auto function) {
        return dynamic_cast<ExternFunctionFor<decltype(function)> *>(adapter(row - 1)) != nullptr;
    };
    // The seven positive checks cover the rows of kind F in ROWS. Changing a parameter or return
    // type of one of these functions on both sides keeps them passing, as the type is taken from
    // the function itself.
    EXPECT_TRUE(is(82, &Builtin::set_variable));
    EXPECT_TRUE(is(97, &Builtin::time));
    EXPECT_TRUE(is(98, &Builtin::date_1));
    EXPECT_TRUE(is(99, &Builtin::date_2));
    EXPECT_TRUE(is(101, &Builtin::usleep));
    EXPECT_TRUE(is(141, &Builtin::currdir));
    EXPECT_TRUE(is(193, &Builtin::srand));
    // Row 100 is clock, a value-returning row, so the cast has to fail. This shows that the helper
    // does not simply accept whatever it is given.
    EXPECT_FALSE(is(100, &Builtin::time));
}

TEST_F(LibraryTableTest, OverloadsAndDuplicates) {
    // Remembered because the total is larger than 228 once the core library's globals are
    // registered, so the counts below are relative to it.
    const int registered = world.get_num_extern_functions();
    std::map<std::string, int> overloads;
    // Stops at the end of the built-in rows, so names registered after them do not change the
    // counts.
    for (int i = 0; i < 228; i++) overloads[world.get_extern_function_name(i).get()]++;
    for (const char *name : {"vec4", "dvec4"}) EXPECT_EQ(overloads[name], 3) << name;
    for (const char *name : {"mat4", "dmat4", "quat"}) EXPECT_EQ(overloads[name], 4) << name;
    for (const char *name : {"vec2", "vec3", "dvec2", "dvec3", "ivec2", "ivec3", "ivec4", "string", "date", "rand",
                             "smoothstep", "smootherstep", "translate", "getAngle", "rotate", "scale",
                             "rotationFromDir", "extension", "reflect"})
        EXPECT_EQ(overloads[name], 2) << name;
    // reflect: two arguments (vector math), then one (transform).
    EXPECT_EQ(world.get_num_extern_function_args(191), 2);
    // Both numbers are indexes from 0: 191 is row 192 and 217 is row 218.
    EXPECT_EQ(world.get_num_extern_function_args(217), 1);

    std::string printed;
    testing::internal::CaptureStderr();
    // A name may be registered again with a different argument count, but vec4 with one argument
    // is already row 9. The call is refused with a message on stderr, which is why it sits between
    // the capture calls, and the table must not grow.
    world.addExternFunction("vec4", createExternRetFunction(&Builtin::vec4Of));
    printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "Interpreter::addExternFunction(): \"vec4\" function with 1 arguments is already defined\n");
    EXPECT_EQ(world.get_num_extern_functions(), registered);
    // The built-in vec4 rows take 1, 2 and 4 arguments, so a function with three is a new overload
    // and is appended at the end, even though its C++ name is vec3.
    world.addExternFunction("vec4", createExternRetFunction(&Builtin::vec3));
    EXPECT_EQ(world.get_num_extern_functions(), registered + 1);
    // Looking up the bare name still gives index 8, the first vec4 row; the appended overload does
    // not replace it.
    EXPECT_EQ(world.get_extern_function("vec4"), 8);
}

// What a call site makes of a row's default text.
TEST_F(LibraryTableTest, CallSitesCompleteMissingArgumentsFromTheDefaults) {
    // The row is counted from 1 as in ROWS. The arguments are the source text between the
    // parentheses of a call, and nothing is evaluated: a default such as AXIS_NZ comes out as that
    // name, not as its value.
    struct Case {
        int row;
        const char *arguments;
        const char *expected;  // the completed list, items joined by '|', or the error
    };
    // For format and printf, a literal format string is checked against the number of values: "%d
    // %s" needs two, and "%%" needs none, but "%5%" counts as a conversion that needs one. When
    // the first argument is a name such as f, the format is unknown at the call site, so f,1,2,3
    // goes through unchecked. A given argument takes precedence over the default, as AXIS_X does
    // in row 222.
    const std::vector<Case> cases = {
        {223, "a,b,up", "a|b|up|AXIS_NZ"},
        {222, "a,b,up,AXIS_X", "a|b|up|AXIS_X"},
        {39, "", "0"},
        {39, "\"%d\",1", "\"%d\"|1"},
        {44, "name", "name|-1"},
        {91, "", "~0"},
        {184, "a,b", "a|b|1e-6"},
        {135, "t,f,r", "t|f|r|1"},
        {120, "\"%d %s\",1,s", "\"%d %s\"|1|s"},
        {121, "\"100%%\"", "\"100%%\""},
        {120, "\"%d\"", "error: Interpreter::parse_args(): too few arguments for format \"%d\"\n"},
        {121, "\"%5%\"", "error: Interpreter::parse_args(): too few arguments for format \"%5%\"\n"},
        {120, "\"x\",1", "error: Interpreter::parse_args(): too many arguments for format \"x\"\n"},
        {120, "f,1,2,3", "f|1|2|3"},
    };
    for (const Case &c : cases) {
        ExternFunctionBase *row = adapter(c.row - 1);
        EXPECT_EQ(outcome([&] {
                      ExternCallArguments list(row->get_num_args(), c.arguments, row->get_defaults().get());
                      // The count and default text come from the registered adapter and not from
                      // ROWS, so the cases exercise what a real call site would receive. A wrong
                      // number of arguments is thrown from this constructor and reaches the
                      // comparison as text through outcome.
                      std::string joined;
                      // list.size() can exceed the row's own count when the defaults end in "...":
                      // row 120 declares one parameter and yields four items for f,1,2,3. Joining
                      // with '|' keeps the item borders apart from the commas of the input.
                      for (int i = 0; i < list.size(); i++) {
                          if (i) joined += '|';
                          joined += list[i].text.get();
                      }
                      return joined;
                  }),
                  c.expected)
            << ROWS[c.row - 1].name << "(" << c.arguments << ")";
    }
}

}  // namespace
}  // namespace Orvanel::LibraryTest
