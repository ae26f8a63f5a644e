// The built-ins whose families are not written yet. Each keeps its final
// native signature, so its row in the registration table already converts
// the script arguments as it will; calling one throws
// "<name>(): not implemented". A family's own source replaces its block.
#include <cstdint>

#include "script/library/BuiltinMatrixConstruction.h"
#include "script/library/BuiltinLanguage.h"
#include "script/library/BuiltinTypeTests.h"
#include "script/library/BuiltinSystem.h"
#include "script/library/BuiltinStrings.h"
#include "script/library/BuiltinScalarMath.h"
#include "script/library/BuiltinInterpolation.h"
#include "script/library/BuiltinVectorMath.h"
#include "script/library/BuiltinRandom.h"
#include "script/library/BuiltinMatrixOperations.h"
#include "script/library/BuiltinTransforms.h"
#include "script/library/BuiltinProjection.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace Builtin {

namespace {

// Shared end of the stubs below: the script-visible name goes in as the %s argument, so
// notImplemented("mat4") raises "mat4(): not implemented" plus a newline. The [[noreturn]] promise
// rests on throwError leaving by its error; were it to return, behaviour would be undefined. The
// same promise is what lets time(), date_1, date_2 and currdir have a return type but no return
// statement. A stub raises before it touches its parameters, so a result Variable keeps the value
// it had on entry.
[[noreturn]] void notImplemented(const char *name) { throwError("%s(): not implemented\n", name); }

}  // namespace

// Matrix and quaternion constructors.
void mat4_1(Variable &, const Variable &) { notImplemented("mat4"); }
// The digit counts the parameters after the result: two here, four in mat4_4. Each form has its
// own C++ name, so it can be named without picking among overloads, while the text passed on stays
// the one script name, mat4.
void mat4_2(Variable &, const Variable &, const Variable &) { notImplemented("mat4"); }
// Float parameters reach the body already converted, whereas the Variable forms around it leave
// the operand's type for the body to inspect. Changing one kind into the other moves the type
// check between caller and body.
void mat4_3(Variable &, float, float, float) { notImplemented("mat4"); }
void mat4_4(Variable &, const Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("mat4"); }
void dmat4_1(Variable &, const Variable &) { notImplemented("dmat4"); }
void dmat4_2(Variable &, const Variable &, const Variable &) { notImplemented("dmat4"); }
// Double here against float in mat4_3: a float has 24 significant bits, so 16777217 would arrive
// as 16777216, while a double carries it exactly.
void dmat4_3(Variable &, double, double, double) { notImplemented("dmat4"); }
void dmat4_4(Variable &, const Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("dmat4"); }
void quat_1(Variable &, const Variable &) { notImplemented("quat"); }
void quat_2(Variable &, const Variable &, float) { notImplemented("quat"); }
void quat_3(Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("quat"); }
void quat_4(Variable &, float, float, float, float) { notImplemented("quat"); }

// Language, object and thread built-ins.
void throwText(Interpreter *, VariableStack &) { notImplemented("throw"); }
// typeid is a C++ keyword and cannot name a function, hence the different capitals. The text keeps
// the script's spelling, just as throwText reports throw.
void typeID(Variable &, const Variable &) { notImplemented("typeid"); }
void typeOf(Variable &, const Variable &) { notImplemented("typeof"); }
void typeinfo(Variable &, const Variable &) { notImplemented("typeinfo"); }
void classid(Variable &, const Variable &) { notImplemented("classid"); }
void functionid(Variable &, const Variable &, int) { notImplemented("functionid"); }
void instanceid(Variable &, const Variable &) { notImplemented("instanceid"); }
void instanceinfo(Variable &, const Variable &) { notImplemented("instanceinfo"); }
// This shape has neither a result parameter nor typed operands, so a body has to read its
// arguments and leave any answer through the stack. The stub pops and pushes nothing: the stack is
// as the caller passed it when the error is raised.
void class_cast(Interpreter *, VariableStack &) { notImplemented("class_cast"); }
void class_append(Interpreter *, VariableStack &) { notImplemented("class_append"); }
void class_manage(Interpreter *, VariableStack &) { notImplemented("class_manage"); }
void class_remove(Interpreter *, VariableStack &) { notImplemented("class_remove"); }
void class_release(Interpreter *, VariableStack &) { notImplemented("class_release"); }
void is_deleted(Variable &, const Variable &) { notImplemented("is_deleted"); }
void get_thread(Interpreter *, VariableStack &) { notImplemented("get_thread"); }
void is_thread(Interpreter *, VariableStack &) { notImplemented("is_thread"); }
void kill_thread(Interpreter *, VariableStack &) { notImplemented("kill_thread"); }
void run_threads(Interpreter *, VariableStack &) { notImplemented("run_threads"); }
void is_variable(Variable &, const char *) { notImplemented("is_variable"); }
// There is no result Variable, return value or stack here, so the signature gives the script
// nothing back. usleep and srand are built the same way.
void set_variable(const char *, const Variable &) { notImplemented("set_variable"); }
void get_variable(Variable &, const char *) { notImplemented("get_variable"); }
// The function operand is a Variable here, so a body can branch on its type; get_function takes a
// const char * and sees text alone.
void is_function(Variable &, const Variable &, int) { notImplemented("is_function"); }
void get_function(Variable &, const char *, int) { notImplemented("get_function"); }
void is_base_class(Variable &, const Variable &, const Variable &) { notImplemented("is_base_class"); }
// The operand is a plain int, as in is_map and get_extern_info, so the type the script passed is
// no longer visible to the body. The type tests further down take a Variable because that type is
// what they examine.
void is_vector(Variable &, int) { notImplemented("is_vector"); }
void is_map(Variable &, int) { notImplemented("is_map"); }
void get_extern_info(Variable &, int) { notImplemented("get_extern_info"); }
// From here to get_memory_usage the result is the sole parameter. No Interpreter is handed in, so
// a body that needs the running one must obtain it by another route or change the signature
// together with its declaration and table row.
void get_stack_dump(Variable &) { notImplemented("get_stack_dump"); }
void get_call_stack(Variable &) { notImplemented("get_call_stack"); }
void get_analyze(Variable &) { notImplemented("get_analyze"); }
void get_disassemble(Variable &) { notImplemented("get_disassemble"); }
void get_memory_usage(Variable &) { notImplemented("get_memory_usage"); }

// Type tests and bit casts.
void as_short(Variable &, const Variable &) { notImplemented("as_short"); }
void as_int(Variable &, const Variable &) { notImplemented("as_int"); }
void as_long(Variable &, const Variable &) { notImplemented("as_long"); }
void as_half(Variable &, const Variable &) { notImplemented("as_half"); }
void as_float(Variable &, const Variable &) { notImplemented("as_float"); }
void as_double(Variable &, const Variable &) { notImplemented("as_double"); }
// Raising an error keeps a pending test from being mistaken for an answer: a stub that quietly set
// 0 would read as "not null" and send the script down the wrong branch.
void is_null(Variable &, const Variable &) { notImplemented("is_null"); }
// From here to is_extern_class the stubs differ in nothing but the function name and its text. The
// compiler does not compare the two, so a copied line with an old string would build and then
// report the wrong built-in.
void is_int(Variable &, const Variable &) { notImplemented("is_int"); }
void is_long(Variable &, const Variable &) { notImplemented("is_long"); }
void is_float(Variable &, const Variable &) { notImplemented("is_float"); }
void is_double(Variable &, const Variable &) { notImplemented("is_double"); }
void is_vec2(Variable &, const Variable &) { notImplemented("is_vec2"); }
void is_vec3(Variable &, const Variable &) { notImplemented("is_vec3"); }
void is_vec4(Variable &, const Variable &) { notImplemented("is_vec4"); }
void is_dvec2(Variable &, const Variable &) { notImplemented("is_dvec2"); }
void is_dvec3(Variable &, const Variable &) { notImplemented("is_dvec3"); }
void is_dvec4(Variable &, const Variable &) { notImplemented("is_dvec4"); }
void is_ivec2(Variable &, const Variable &) { notImplemented("is_ivec2"); }
void is_ivec3(Variable &, const Variable &) { notImplemented("is_ivec3"); }
void is_ivec4(Variable &, const Variable &) { notImplemented("is_ivec4"); }
void is_mat4(Variable &, const Variable &) { notImplemented("is_mat4"); }
void is_dmat4(Variable &, const Variable &) { notImplemented("is_dmat4"); }
void is_quat(Variable &, const Variable &) { notImplemented("is_quat"); }
void is_string(Variable &, const Variable &) { notImplemented("is_string"); }
void is_user_class(Variable &, const Variable &) { notImplemented("is_user_class"); }
void is_extern_class(Variable &, const Variable &) { notImplemented("is_extern_class"); }

// System, time and file built-ins.
int64_t time() { notImplemented("time"); }
// The text is returned by value in a StringStack<256> instead of being written to a result
// Variable, so callers must take it from the return value.
StringStack<256> date_1(const char *) { notImplemented("date"); }
// The second parameter has the type time() returns, so such a value passes without narrowing; a
// 32-bit int would end at 2147483647.
StringStack<256> date_2(const char *, int64_t) { notImplemented("date"); }
void clock(Variable &) { notImplemented("clock"); }
void usleep(int) { notImplemented("usleep"); }
// Many names here and below match C library functions. Inside this namespace an unqualified
// system(...) finds this one first and hides the global one, so a body that wants the library call
// must write std::system or ::system.
void system(Variable &, const char *, int) { notImplemented("system"); }
void getenv(Variable &, const char *) { notImplemented("getenv"); }
void chdir(Variable &, const char *) { notImplemented("chdir"); }
void mkdir(Variable &, const char *, int) { notImplemented("mkdir"); }
void rmdir(Variable &, const char *, int) { notImplemented("rmdir"); }
void remove(Variable &, const char *) { notImplemented("remove"); }
// Both paths have the same type and no parameter names, so a swapped pair compiles without
// complaint. The same holds for copy.
void rename(Variable &, const char *, const char *) { notImplemented("rename"); }
void copy(Variable &, const char *, const char *) { notImplemented("copy"); }
void chmod(Variable &, const char *, int) { notImplemented("chmod"); }
void getmod(Variable &, const char *) { notImplemented("getmod"); }
void is_dir(Variable &, const char *) { notImplemented("is_dir"); }
void is_file(Variable &, const char *) { notImplemented("is_file"); }
void set_mtime(Variable &, const char *, int64_t) { notImplemented("set_mtime"); }
void get_mtime(Variable &, const char *) { notImplemented("get_mtime"); }
void set_hidden(Variable &, const char *, int) { notImplemented("set_hidden"); }
void is_hidden(Variable &, const char *) { notImplemented("is_hidden"); }
void is_absolute(Variable &, const char *) { notImplemented("is_absolute"); }
void preprocessor(Variable &, const char *, const char *) { notImplemented("preprocessor"); }

// String, path and UTF-8 built-ins.
void strsplit(Variable &, const char *, const char *, int) { notImplemented("strsplit"); }
void strlen(Variable &, const String &) { notImplemented("strlen"); }
// A char holds one byte, so a character that UTF-8 encodes in several cannot be passed: é takes
// two, 0xC3 0xA9.
void strchr(Variable &, const String &, char, int) { notImplemented("strchr"); }
void strrchr(Variable &, const String &, char, int) { notImplemented("strrchr"); }
void strstr(Variable &, const String &, const char *, int) { notImplemented("strstr"); }
void strrstr(Variable &, const String &, const char *, int) { notImplemented("strrstr"); }
void strcmp(Variable &, const char *, const char *) { notImplemented("strcmp"); }
void strncmp(Variable &, const char *, const char *, int) { notImplemented("strncmp"); }
// By C++ rules a negative integer converted to uint64_t wraps, so -1 becomes 18446744073709551615;
// a body cannot detect it with a test for less than zero.
void memory(Variable &, uint64_t) { notImplemented("memory"); }
void lower(Variable &, const String &) { notImplemented("lower"); }
void upper(Variable &, const String &) { notImplemented("upper"); }
void trim(Variable &, const char *, const char *) { notImplemented("trim"); }
void replace(Variable &, const char *, const char *, const char *, int) { notImplemented("replace"); }
void substr(Variable &, const String &, int, int) { notImplemented("substr"); }
void addslashes(Variable &, const char *) { notImplemented("addslashes"); }
void stripslashes(Variable &, const char *) { notImplemented("stripslashes"); }
void dirname(Variable &, const char *) { notImplemented("dirname"); }
void basename(Variable &, const char *) { notImplemented("basename"); }
// With no parameters at all, the answer travels by return value, as in date_1.
StringStack<256> currdir() { notImplemented("currdir"); }
void pathname(Variable &, const char *) { notImplemented("pathname"); }
void extension_1(Variable &, const char *) { notImplemented("extension"); }
void absname(Variable &, const char *, const char *) { notImplemented("absname"); }
void relname(Variable &, const char *, const char *) { notImplemented("relname"); }
// The two-operand form of extension_1, which stands a few lines up. Both report extension, so a
// change to the script name has to reach both.
void extension_2(Variable &, const char *, const char *) { notImplemented("extension"); }
// An int is wide enough for every Unicode code point, since the highest, 0x10FFFF, needs 21 bits.
void unicodeToUtf8(Variable &, int) { notImplemented("unicodeToUtf8"); }
void utf8ToUnicode(Variable &, const char *, int) { notImplemented("utf8ToUnicode"); }
void utf8strlen(Variable &, const char *) { notImplemented("utf8strlen"); }
void utf8substr(Variable &, const char *, int, int) { notImplemented("utf8substr"); }
void match(Variable &, const char *, const char *) { notImplemented("match"); }
void crc32(Variable &, const String &) { notImplemented("crc32"); }

// Scalar math built-ins over scalars and vectors.
void sign(Variable &, const Variable &) { notImplemented("sign"); }
void round(Variable &, const Variable &) { notImplemented("round"); }
void ceil(Variable &, const Variable &) { notImplemented("ceil"); }
void floor(Variable &, const Variable &) { notImplemented("floor"); }
void frac(Variable &, const Variable &) { notImplemented("frac"); }
void sqrt(Variable &, const Variable &) { notImplemented("sqrt"); }
void rcp(Variable &, const Variable &) { notImplemented("rcp"); }
void rsqrt(Variable &, const Variable &) { notImplemented("rsqrt"); }
void exp(Variable &, const Variable &) { notImplemented("exp"); }
void log(Variable &, const Variable &) { notImplemented("log"); }
void log10(Variable &, const Variable &) { notImplemented("log10"); }
void sin(Variable &, const Variable &) { notImplemented("sin"); }
void cos(Variable &, const Variable &) { notImplemented("cos"); }
void tan(Variable &, const Variable &) { notImplemented("tan"); }
void asin(Variable &, const Variable &) { notImplemented("asin"); }
void acos(Variable &, const Variable &) { notImplemented("acos"); }
void atan(Variable &, const Variable &) { notImplemented("atan"); }
// The order is y, then x, as in the C function; both are Variables, so exchanging them would go
// unnoticed by the compiler.
void atan2(Variable &, const Variable &, const Variable &) { notImplemented("atan2"); }
void pow(Variable &, const Variable &, const Variable &) { notImplemented("pow"); }
void abs(Variable &, const Variable &) { notImplemented("abs"); }
void min(Variable &, const Variable &, const Variable &) { notImplemented("min"); }
void max(Variable &, const Variable &, const Variable &) { notImplemented("max"); }
// After the result come the value, the lower bound and the upper bound, in that order. All are
// const Variable &, so the order is kept by convention and not by type.
void clamp(Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("clamp"); }
void saturate(Variable &, const Variable &) { notImplemented("saturate"); }
void compare(Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("compare"); }

// Interpolation built-ins.
void lerp(Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("lerp"); }
void inverseLerp(Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("inverseLerp"); }
void smoothstep_1(Variable &, const Variable &) { notImplemented("smoothstep"); }
// No smoothstep_2 stands between the two forms, because the suffix is a parameter count and not a
// running number.
void smoothstep_3(Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("smoothstep"); }
void smootherstep_1(Variable &, const Variable &) { notImplemented("smootherstep"); }
void smootherstep_3(Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("smootherstep"); }
void gradient4(Variable &, const Variable &, const Variable &) { notImplemented("gradient4"); }

// Vector math built-ins.
void length(Variable &, const Variable &) { notImplemented("length"); }
void length2(Variable &, const Variable &) { notImplemented("length2"); }
void normalize(Variable &, const Variable &) { notImplemented("normalize"); }
void normalize3(Variable &, const Variable &) { notImplemented("normalize3"); }
void dot(Variable &, const Variable &, const Variable &) { notImplemented("dot"); }
void dot3(Variable &, const Variable &, const Variable &) { notImplemented("dot3"); }
void cross(Variable &, const Variable &, const Variable &) { notImplemented("cross"); }
// Its one-operand partner reflect_1 is among the transform builders. Both report reflect, so the
// message does not tell which was called; the number of arguments does.
void reflect_2(Variable &, const Variable &, const Variable &) { notImplemented("reflect"); }

// Random numbers and integer helpers.
void srand(int) { notImplemented("srand"); }
void rand_0(Variable &) { notImplemented("rand"); }
void rand_2(Variable &, const Variable &, const Variable &) { notImplemented("rand"); }
void npot(Variable &, int) { notImplemented("npot"); }
void udiv(Variable &, int, int) { notImplemented("udiv"); }

// Matrix and quaternion operations.
void bezier(Variable &, const Math::vec4 &, const Variable &, float) { notImplemented("bezier"); }
void orthonormalize(Variable &, const Variable &) { notImplemented("orthonormalize"); }
void rotation(Variable &, const Variable &) { notImplemented("rotation"); }
// A fixed Math::mat4 means the operand is already a float matrix when the body starts. inverse and
// conjugate take a Variable instead, leaving the choice by type to the body.
void transpose(Variable &, const Math::mat4 &) { notImplemented("transpose"); }
void transpose3(Variable &, const Math::mat4 &) { notImplemented("transpose3"); }
void inverse(Variable &, const Variable &) { notImplemented("inverse"); }
void conjugate(Variable &, const Variable &) { notImplemented("conjugate"); }
void inverse4(Variable &, const Math::mat4 &) { notImplemented("inverse4"); }
void getAngle_2(Variable &, const Variable &, const Variable &) { notImplemented("getAngle"); }
void getAngle_3(Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("getAngle"); }
void rotateTowards(Variable &, const Variable &, const Variable &, float) { notImplemented("rotateTowards"); }

// Transform builders.
void translate_1(Variable &, const Variable &) { notImplemented("translate"); }
void translate_3(Variable &, const Variable &, const Variable &, const Variable &) { notImplemented("translate"); }
// A vec3 and a float make four numbers, as many as rotate_4 takes singly.
void rotate_2(Variable &, const Math::vec3 &, float) { notImplemented("rotate"); }
void rotate_4(Variable &, float, float, float, float) { notImplemented("rotate"); }
void rotateX(Variable &, float) { notImplemented("rotateX"); }
void rotateY(Variable &, float) { notImplemented("rotateY"); }
void rotateZ(Variable &, float) { notImplemented("rotateZ"); }
void scale_1(Variable &, const Math::vec3 &) { notImplemented("scale"); }
// The factors are floats, so a double such as 0.1 is narrowed to about 0.1000000015 before the
// body runs. translate_3 takes Variables and can still see a double.
void scale_3(Variable &, float, float, float) { notImplemented("scale"); }
void reflect_1(Variable &, const Variable &) { notImplemented("reflect"); }
void setTo(Variable &, const Variable &, const Variable &, const Math::vec3 &, int) { notImplemented("setTo"); }
// The parameter types equal those of setTo, so nothing but the name tells the two apart if their
// table rows are exchanged.
void lookAt(Variable &, const Variable &, const Variable &, const Math::vec3 &, int) { notImplemented("lookAt"); }
void rotationFromDir_1(Variable &, const Math::vec3 &) { notImplemented("rotationFromDir"); }
void rotationFromDir_2(Variable &, const Math::vec3 &, const Math::vec3 &) { notImplemented("rotationFromDir"); }
void cubeTransform(Variable &, int) { notImplemented("cubeTransform"); }

// Projection matrices.
void ortho(Variable &, float, float, float, float, float, float) { notImplemented("ortho"); }
// The six floats are left, right, bottom, top, near and far, the same order as in ortho. Being of
// one type they can be transposed without a compile error.
void frustum(Variable &, float, float, float, float, float, float) { notImplemented("frustum"); }
// The floats are the field of view in degrees, the aspect ratio, near and far.
void perspective(Variable &, float, float, float, float) { notImplemented("perspective"); }
// The projection comes first and the plane second, the plane as x, y, z, w with the offset in w.
// Their distinct types make the compiler reject a swap, unlike the runs of floats above.
void obliqueProjection(Variable &, const Math::mat4 &, const Math::vec4 &) { notImplemented("obliqueProjection"); }
void symmetryProjection(Variable &, const Math::mat4 &) { notImplemented("symmetryProjection"); }

}  // namespace Builtin
}  // namespace Orvanel
