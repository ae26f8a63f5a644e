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

enum Result { VOID, LONG, STRING };

struct Row {
    const char *name;
    int args;
    char kind;           // R value-returning, F plain, S stack
    const char *params;  // the converted parameters, "" for none or a stack function
    const char *defaults;
    Result result;
    bool built;  // false: the family is not written yet
};

// Index = row - 1.
const std::vector<Row> ROWS = {
        {"int", 1, 'R', "value", "", VOID, true},
        {"long", 1, 'R', "value", "", VOID, true},
        {"float", 1, 'R', "value", "", VOID, true},
        {"double", 1, 'R', "value", "", VOID, true},
        {"vec2", 1, 'R', "value", "", VOID, true},
        {"vec2", 2, 'R', "float,float", "", VOID, true},
        {"vec3", 1, 'R', "value", "", VOID, true},
        {"vec3", 3, 'R', "float,float,float", "", VOID, true},
        {"vec4", 1, 'R', "value", "", VOID, true},
        {"vec4", 2, 'R', "value,float", "", VOID, true},
        {"vec4", 4, 'R', "float,float,float,float", "", VOID, true},
        {"dvec2", 1, 'R', "value", "", VOID, true},
        {"dvec2", 2, 'R', "double,double", "", VOID, true},
        {"dvec3", 1, 'R', "value", "", VOID, true},
        {"dvec3", 3, 'R', "double,double,double", "", VOID, true},
        {"dvec4", 1, 'R', "value", "", VOID, true},
        {"dvec4", 2, 'R', "value,double", "", VOID, true},
        {"dvec4", 4, 'R', "double,double,double,double", "", VOID, true},
        {"ivec2", 1, 'R', "value", "", VOID, true},
        {"ivec2", 2, 'R', "int,int", "", VOID, true},
        {"ivec3", 1, 'R', "value", "", VOID, true},
        {"ivec3", 3, 'R', "int,int,int", "", VOID, true},
        {"ivec4", 1, 'R', "value", "", VOID, true},
        {"ivec4", 4, 'R', "int,int,int,int", "", VOID, true},
        {"mat4", 1, 'R', "value", "", VOID, false},
        {"mat4", 2, 'R', "value,value", "", VOID, false},
        {"mat4", 3, 'R', "float,float,float", "", VOID, false},
        {"mat4", 4, 'R', "value,value,value,value", "", VOID, false},
        {"dmat4", 1, 'R', "value", "", VOID, false},
        {"dmat4", 2, 'R', "value,value", "", VOID, false},
        {"dmat4", 3, 'R', "double,double,double", "", VOID, false},
        {"dmat4", 4, 'R', "value,value,value,value", "", VOID, false},
        {"quat", 1, 'R', "value", "", VOID, false},
        {"quat", 2, 'R', "value,float", "", VOID, false},
        {"quat", 3, 'R', "value,value,value", "", VOID, false},
        {"quat", 4, 'R', "float,float,float,float", "", VOID, false},
        {"string", 1, 'R', "value", "", VOID, true},
        {"string", 2, 'R', "value,int", "", VOID, true},
        {"throw", 1, 'S', "", "0,...", VOID, false},
        {"typeid", 1, 'R', "value", "", VOID, false},
        {"typeof", 1, 'R', "value", "", VOID, false},
        {"typeinfo", 1, 'R', "value", "", VOID, false},
        {"classid", 1, 'R', "value", "", VOID, false},
        {"functionid", 2, 'R', "value,int", ",-1", VOID, false},
        {"instanceid", 1, 'R', "value", "", VOID, false},
        {"instanceinfo", 1, 'R', "value", "", VOID, false},
        {"class_cast", 2, 'S', "", "", VOID, false},
        {"class_append", 1, 'S', "", "", VOID, false},
        {"class_manage", 1, 'S', "", "", VOID, false},
        {"class_remove", 1, 'S', "", "", VOID, false},
        {"class_release", 1, 'S', "", "", VOID, false},
        {"is_deleted", 1, 'R', "value", "", VOID, false},
        {"get_thread", 0, 'S', "", "", VOID, false},
        {"is_thread", 1, 'S', "", "", VOID, false},
        {"kill_thread", 1, 'S', "", "", VOID, false},
        {"run_threads", 0, 'S', "", "", VOID, false},
        {"as_short", 1, 'R', "value", "", VOID, false},
        {"as_int", 1, 'R', "value", "", VOID, false},
        {"as_long", 1, 'R', "value", "", VOID, false},
        {"as_half", 1, 'R', "value", "", VOID, false},
        {"as_float", 1, 'R', "value", "", VOID, false},
        {"as_double", 1, 'R', "value", "", VOID, false},
        {"is_null", 1, 'R', "value", "", VOID, false},
        {"is_int", 1, 'R', "value", "", VOID, false},
        {"is_long", 1, 'R', "value", "", VOID, false},
        {"is_float", 1, 'R', "value", "", VOID, false},
        {"is_double", 1, 'R', "value", "", VOID, false},
        {"is_vec2", 1, 'R', "value", "", VOID, false},
        {"is_vec3", 1, 'R', "value", "", VOID, false},
        {"is_vec4", 1, 'R', "value", "", VOID, false},
        {"is_dvec2", 1, 'R', "value", "", VOID, false},
        {"is_dvec3", 1, 'R', "value", "", VOID, false},
        {"is_dvec4", 1, 'R', "value", "", VOID, false},
        {"is_ivec2", 1, 'R', "value", "", VOID, false},
        {"is_ivec3", 1, 'R', "value", "", VOID, false},
        {"is_ivec4", 1, 'R', "value", "", VOID, false},
        {"is_mat4", 1, 'R', "value", "", VOID, false},
        {"is_dmat4", 1, 'R', "value", "", VOID, false},
        {"is_quat", 1, 'R', "value", "", VOID, false},
        {"is_string", 1, 'R', "value", "", VOID, false},
        {"is_variable", 1, 'R', "text", "", VOID, false},
        {"set_variable", 2, 'F', "text,value", "", VOID, false},
        {"get_variable", 1, 'R', "text", "", VOID, false},
        {"is_function", 2, 'R', "value,int", ",0", VOID, false},
        {"get_function", 2, 'R', "text,int", ",0", VOID, false},
        {"is_user_class", 1, 'R', "value", "", VOID, false},
        {"is_extern_class", 1, 'R', "value", "", VOID, false},
        {"is_base_class", 2, 'R', "value,value", "", VOID, false},
        {"is_vector", 1, 'R', "int", "[]", VOID, false},
        {"is_map", 1, 'R', "int", "[]", VOID, false},
        {"get_extern_info", 1, 'R', "int", "~0", VOID, false},
        {"get_stack_dump", 0, 'R', "", "", VOID, false},
        {"get_call_stack", 0, 'R', "", "", VOID, false},
        {"get_analyze", 0, 'R', "", "", VOID, false},
        {"get_disassemble", 0, 'R', "", "", VOID, false},
        {"get_memory_usage", 0, 'R', "", "", VOID, false},
        {"time", 0, 'F', "", "", LONG, false},
        {"date", 1, 'F', "text", "", STRING, false},
        {"date", 2, 'F', "text,long", "", STRING, false},
        {"clock", 0, 'R', "", "", VOID, false},
        {"usleep", 1, 'F', "int", "", VOID, false},
        {"system", 2, 'R', "text,int", ",1", VOID, false},
        {"getenv", 1, 'R', "text", "", VOID, false},
        {"chdir", 1, 'R', "text", "", VOID, false},
        {"mkdir", 2, 'R', "text,int", ",0", VOID, false},
        {"rmdir", 2, 'R', "text,int", ",0", VOID, false},
        {"remove", 1, 'R', "text", "", VOID, false},
        {"rename", 2, 'R', "text,text", "", VOID, false},
        {"copy", 2, 'R', "text,text", "", VOID, false},
        {"chmod", 2, 'R', "text,int", "", VOID, false},
        {"getmod", 1, 'R', "text", "", VOID, false},
        {"is_dir", 1, 'R', "text", "", VOID, false},
        {"is_file", 1, 'R', "text", "", VOID, false},
        {"set_mtime", 2, 'R', "text,long", "", VOID, false},
        {"get_mtime", 1, 'R', "text", "", VOID, false},
        {"set_hidden", 2, 'R', "text,int", "", VOID, false},
        {"is_hidden", 1, 'R', "text", "", VOID, false},
        {"is_absolute", 1, 'R', "text", "", VOID, false},
        {"preprocessor", 2, 'R', "text,text", ",0", VOID, false},
        {"format", 1, 'S', "", ",...", VOID, true},
        {"printf", 1, 'S', "", ",...", VOID, true},
        {"sscanf", 3, 'R', "text,text,int", ",,[]", VOID, true},
        {"strsplit", 3, 'R', "text,text,int", ",,[]", VOID, false},
        {"strlen", 1, 'R', "string", "", VOID, false},
        {"strchr", 3, 'R', "string,char,int", ",,1", VOID, false},
        {"strrchr", 3, 'R', "string,char,int", ",,1", VOID, false},
        {"strstr", 3, 'R', "string,text,int", ",,1", VOID, false},
        {"strrstr", 3, 'R', "string,text,int", ",,1", VOID, false},
        {"strcmp", 2, 'R', "text,text", "", VOID, false},
        {"strncmp", 3, 'R', "text,text,int", "", VOID, false},
        {"memory", 1, 'R', "uint64", "", VOID, false},
        {"lower", 1, 'R', "string", "", VOID, false},
        {"upper", 1, 'R', "string", "", VOID, false},
        {"trim", 2, 'R', "text,text", ",0", VOID, false},
        {"replace", 4, 'R', "text,text,text,int", ",,,1", VOID, false},
        {"substr", 3, 'R', "string,int,int", ",,-1", VOID, false},
        {"addslashes", 1, 'R', "text", "", VOID, false},
        {"stripslashes", 1, 'R', "text", "", VOID, false},
        {"dirname", 1, 'R', "text", "", VOID, false},
        {"basename", 1, 'R', "text", "", VOID, false},
        {"currdir", 0, 'F', "", "", STRING, false},
        {"pathname", 1, 'R', "text", "", VOID, false},
        {"extension", 1, 'R', "text", "", VOID, false},
        {"absname", 2, 'R', "text,text", "", VOID, false},
        {"relname", 2, 'R', "text,text", "", VOID, false},
        {"extension", 2, 'R', "text,text", "", VOID, false},
        {"unicodeToUtf8", 1, 'R', "int", "[]", VOID, false},
        {"utf8ToUnicode", 2, 'R', "text,int", ",[]", VOID, false},
        {"utf8strlen", 1, 'R', "text", "", VOID, false},
        {"utf8substr", 3, 'R', "text,int,int", ",,-1", VOID, false},
        {"match", 2, 'R', "text,text", "", VOID, false},
        {"crc32", 1, 'R', "string", "", VOID, false},
        {"sign", 1, 'R', "value", "", VOID, false},
        {"round", 1, 'R', "value", "", VOID, false},
        {"ceil", 1, 'R', "value", "", VOID, false},
        {"floor", 1, 'R', "value", "", VOID, false},
        {"frac", 1, 'R', "value", "", VOID, false},
        {"sqrt", 1, 'R', "value", "", VOID, false},
        {"rcp", 1, 'R', "value", "", VOID, false},
        {"rsqrt", 1, 'R', "value", "", VOID, false},
        {"exp", 1, 'R', "value", "", VOID, false},
        {"log", 1, 'R', "value", "", VOID, false},
        {"log10", 1, 'R', "value", "", VOID, false},
        {"sin", 1, 'R', "value", "", VOID, false},
        {"cos", 1, 'R', "value", "", VOID, false},
        {"tan", 1, 'R', "value", "", VOID, false},
        {"asin", 1, 'R', "value", "", VOID, false},
        {"acos", 1, 'R', "value", "", VOID, false},
        {"atan", 1, 'R', "value", "", VOID, false},
        {"atan2", 2, 'R', "value,value", "", VOID, false},
        {"pow", 2, 'R', "value,value", "", VOID, false},
        {"abs", 1, 'R', "value", "", VOID, false},
        {"min", 2, 'R', "value,value", "", VOID, false},
        {"max", 2, 'R', "value,value", "", VOID, false},
        {"clamp", 3, 'R', "value,value,value", "", VOID, false},
        {"saturate", 1, 'R', "value", "", VOID, false},
        {"lerp", 3, 'R', "value,value,value", "", VOID, false},
        {"inverseLerp", 3, 'R', "value,value,value", "", VOID, false},
        {"smoothstep", 1, 'R', "value", "", VOID, false},
        {"smoothstep", 3, 'R', "value,value,value", "", VOID, false},
        {"smootherstep", 1, 'R', "value", "", VOID, false},
        {"smootherstep", 3, 'R', "value,value,value", "", VOID, false},
        {"gradient4", 2, 'R', "value,value", "", VOID, false},
        {"compare", 3, 'R', "value,value,value", ",,1e-6", VOID, false},
        {"length", 1, 'R', "value", "", VOID, false},
        {"length2", 1, 'R', "value", "", VOID, false},
        {"normalize", 1, 'R', "value", "", VOID, false},
        {"normalize3", 1, 'R', "value", "", VOID, false},
        {"dot", 2, 'R', "value,value", "", VOID, false},
        {"dot3", 2, 'R', "value,value", "", VOID, false},
        {"cross", 2, 'R', "value,value", "", VOID, false},
        {"reflect", 2, 'R', "value,value", "", VOID, false},
        {"srand", 1, 'F', "int", "", VOID, false},
        {"rand", 0, 'R', "", "", VOID, false},
        {"rand", 2, 'R', "value,value", "", VOID, false},
        {"npot", 1, 'R', "int", "", VOID, false},
        {"udiv", 2, 'R', "int,int", "", VOID, false},
        {"bezier", 3, 'R', "vec4,value,float", "", VOID, false},
        {"orthonormalize", 1, 'R', "value", "", VOID, false},
        {"rotation", 1, 'R', "value", "", VOID, false},
        {"transpose", 1, 'R', "mat4", "", VOID, false},
        {"transpose3", 1, 'R', "mat4", "", VOID, false},
        {"inverse", 1, 'R', "value", "", VOID, false},
        {"conjugate", 1, 'R', "value", "", VOID, false},
        {"inverse4", 1, 'R', "mat4", "", VOID, false},
        {"translate", 1, 'R', "value", "", VOID, false},
        {"translate", 3, 'R', "value,value,value", "", VOID, false},
        {"getAngle", 2, 'R', "value,value", "", VOID, false},
        {"getAngle", 3, 'R', "value,value,value", "", VOID, false},
        {"rotate", 2, 'R', "vec3,float", "", VOID, false},
        {"rotate", 4, 'R', "float,float,float,float", "", VOID, false},
        {"rotateX", 1, 'R', "float", "", VOID, false},
        {"rotateY", 1, 'R', "float", "", VOID, false},
        {"rotateZ", 1, 'R', "float", "", VOID, false},
        {"rotateTowards", 3, 'R', "value,value,float", "", VOID, false},
        {"scale", 1, 'R', "vec3", "", VOID, false},
        {"scale", 3, 'R', "float,float,float", "", VOID, false},
        {"reflect", 1, 'R', "value", "", VOID, false},
        {"ortho", 6, 'R', "float,float,float,float,float,float", "", VOID, false},
        {"frustum", 6, 'R', "float,float,float,float,float,float", "", VOID, false},
        {"perspective", 4, 'R', "float,float,float,float", "", VOID, false},
        {"setTo", 4, 'R', "value,value,vec3,int", ",,,AXIS_NZ", VOID, false},
        {"lookAt", 4, 'R', "value,value,vec3,int", ",,,AXIS_NZ", VOID, false},
        {"rotationFromDir", 1, 'R', "vec3", "", VOID, false},
        {"rotationFromDir", 2, 'R', "vec3,vec3", "", VOID, false},
        {"obliqueProjection", 2, 'R', "mat4,vec4", "", VOID, false},
        {"symmetryProjection", 1, 'R', "mat4", "", VOID, false},
        {"cubeTransform", 1, 'R', "int", "", VOID, false},
};

ExternTypeId identityOf(Result result) {
    switch (result) {
        case LONG: return ExternTypeId::get<int64_t>();
        case STRING: return ExternTypeId::get<StringStack<256>>();
        default: return ExternTypeId::get<void>();
    }
}

// A value that each parameter kind converts without complaint.
Variable sampleFor(const std::string &param) {
    if (param == "vec3") return V3(1, 2, 3);
    if (param == "vec4") return V4(1, 2, 3, 4);
    if (param == "mat4") return M4(Math::mat4());
    return I(0);
}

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
        if (world.get_num_extern_functions() == 0) Builtin::addFunctions(&world);
    }
    ExternFunctionBase *adapter(int row) { return world.externFunctions[row].function; }
};

TEST_F(LibraryTableTest, EveryRowIsRegisteredInOrderWithItsCountDefaultsAndResult) {
    ASSERT_EQ(ROWS.size(), 228u);
    ASSERT_EQ(world.get_num_extern_functions(), 228);
    std::map<std::string, int> first;
    for (int i = 0; i < 228; i++) {
        const Row &row = ROWS[i];
        SCOPED_TRACE(std::string(row.name) + " row " + std::to_string(i + 1));
        EXPECT_EQ(std::string(world.get_extern_function_name(i).get()), row.name);
        EXPECT_EQ(world.get_num_extern_function_args(i), row.args);
        EXPECT_EQ(std::string(adapter(i)->get_defaults().get()), row.defaults);
        EXPECT_EQ(adapter(i)->get_result_type(), identityOf(row.result));
        if (row.kind != 'S') {
            EXPECT_EQ(split(row.params).size(), static_cast<size_t>(row.args));
        }
        first.emplace(row.name, i);
    }
    EXPECT_EQ(first.size(), 196u);
    // The name maps to its first registration.
    for (const auto &[name, index] : first) EXPECT_EQ(world.get_extern_function(name.c_str()), index) << name;
}

// Rows of families not yet written convert their arguments like the final
// function and then say so; what is left on the stack shows the calling
// kind. Built rows run.
TEST_F(LibraryTableTest, UnwrittenRowsConvertTheirArgumentsAndSaySo) {
    for (int i = 0; i < 228; i++) {
        const Row &row = ROWS[i];
        SCOPED_TRACE(std::string(row.name) + " row " + std::to_string(i + 1));
        std::vector<Variable> args;
        if (row.kind == 'S') {
            for (int k = 0; k < row.args; k++) args.push_back(I(0));
        } else {
            for (const std::string &param : split(row.params)) args.push_back(sampleFor(param));
        }
        const int entry = pushCall(args);
        const std::string result = outcome([&] {
            adapter(i)->run(&world, stack);
            return std::string("ran");
        });
        if (row.built) {
            EXPECT_EQ(result.find("not implemented"), std::string::npos) << result;
            continue;
        }
        EXPECT_EQ(result, std::string("error: ") + row.name + "(): not implemented\n");
        // A stack function pops nothing before it throws; a plain one pops
        // its arguments; a value-returning one has its result slot as well.
        const int popped = row.kind == 'S' ? 0 : row.kind == 'F' ? row.args : row.args - 1;
        EXPECT_EQ(stack.getTop(), entry - popped);
        EXPECT_TRUE(guardIntact());
    }
}

TEST_F(LibraryTableTest, PlainRowsKeepTheirNativeSignatures) {
    auto is = [&](int row, auto function) {
        return dynamic_cast<ExternFunctionFor<decltype(function)> *>(adapter(row - 1)) != nullptr;
    };
    EXPECT_TRUE(is(82, &Builtin::set_variable));
    EXPECT_TRUE(is(97, &Builtin::time));
    EXPECT_TRUE(is(98, &Builtin::date_1));
    EXPECT_TRUE(is(99, &Builtin::date_2));
    EXPECT_TRUE(is(101, &Builtin::usleep));
    EXPECT_TRUE(is(141, &Builtin::currdir));
    EXPECT_TRUE(is(193, &Builtin::srand));
    EXPECT_FALSE(is(100, &Builtin::time));
}

TEST_F(LibraryTableTest, OverloadsAndDuplicates) {
    std::map<std::string, int> overloads;
    for (int i = 0; i < 228; i++) overloads[world.get_extern_function_name(i).get()]++;
    for (const char *name : {"vec4", "dvec4"}) EXPECT_EQ(overloads[name], 3) << name;
    for (const char *name : {"mat4", "dmat4", "quat"}) EXPECT_EQ(overloads[name], 4) << name;
    for (const char *name : {"vec2", "vec3", "dvec2", "dvec3", "ivec2", "ivec3", "ivec4", "string", "date", "rand",
                             "smoothstep", "smootherstep", "translate", "getAngle", "rotate", "scale",
                             "rotationFromDir", "extension", "reflect"})
        EXPECT_EQ(overloads[name], 2) << name;
    // reflect: two arguments (vector math), then one (transform).
    EXPECT_EQ(world.get_num_extern_function_args(191), 2);
    EXPECT_EQ(world.get_num_extern_function_args(217), 1);

    std::string printed;
    testing::internal::CaptureStderr();
    world.addExternFunction("vec4", createExternRetFunction(&Builtin::vec4Of));
    printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "Interpreter::addExternFunction(): \"vec4\" function with 1 arguments is already defined\n");
    EXPECT_EQ(world.get_num_extern_functions(), 228);
    world.addExternFunction("vec4", createExternRetFunction(&Builtin::vec3));
    EXPECT_EQ(world.get_num_extern_functions(), 229);
    EXPECT_EQ(world.get_extern_function("vec4"), 8);
}

// What a call site makes of a row's default text.
TEST_F(LibraryTableTest, CallSitesCompleteMissingArgumentsFromTheDefaults) {
    struct Case {
        int row;
        const char *arguments;
        const char *expected;  // the completed list, items joined by '|', or the error
    };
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
                      std::string joined;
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
