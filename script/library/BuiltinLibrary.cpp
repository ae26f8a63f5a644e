// The built-in functions of every Interpreter, in their fixed order: the
// order gives each function its index, and scripts see extern function ids
// derived from it, so rows are only ever appended.
#include "script/library/BuiltinLibrary.h"

#include "script/binding/ExternConstant.h"
#include "script/binding/ExternFunction.h"
#include "script/library/BuiltinConversions.h"
#include "script/library/FormatFunction.h"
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
#include "script/runtime/Interpreter.h"

namespace Orvanel {
namespace Builtin {

// Fills one Interpreter with the function table and then the axis constants. Each row wraps a C++
// function in an adapter that fits its signature and hands it to the Interpreter under its script
// name; nothing here keeps or deletes the adapters. The optional strings carry what a C++
// signature cannot tell: default values, array arguments and, for stack functions, the argument
// types.
void addFunctions(Interpreter *interpreter) {
    // The three create functions yield different kinds of adapter; taking the common base pointer
    // lets one helper serve every row.
    auto add = [interpreter](const char *name, ExternFunctionBase *adapter) {
        interpreter->addExternFunction(name, adapter);
    };
    // Scripts see an extern function as the complement of its index: index 0 is id -1, index 1 is
    // id -2. namesFunction in BuiltinLanguage.cpp undoes this with ~id, so 0 stays free to mean no
    // function. The C++ names here differ from the script names because int, long, float and
    // double are keywords.
    add("int", createExternRetFunction(&intOf));
    add("long", createExternRetFunction(&longOf));
    add("float", createExternRetFunction(&floatOf));
    add("double", createExternRetFunction(&doubleOf));
    add("vec2", createExternRetFunction(&vec2Of));
    add("vec2", createExternRetFunction(&vec2));
    add("vec3", createExternRetFunction(&vec3Of));
    add("vec3", createExternRetFunction(&vec3));
    add("vec4", createExternRetFunction(&vec4Of));
    add("vec4", createExternRetFunction(&vec4Extend));
    add("vec4", createExternRetFunction(&vec4));
    add("dvec2", createExternRetFunction(&dvec2Of));
    add("dvec2", createExternRetFunction(&dvec2));
    add("dvec3", createExternRetFunction(&dvec3Of));
    add("dvec3", createExternRetFunction(&dvec3));
    add("dvec4", createExternRetFunction(&dvec4Of));
    add("dvec4", createExternRetFunction(&dvec4Extend));
    add("dvec4", createExternRetFunction(&dvec4));
    add("ivec2", createExternRetFunction(&ivec2Of));
    add("ivec2", createExternRetFunction(&ivec2));
    add("ivec3", createExternRetFunction(&ivec3Of));
    add("ivec3", createExternRetFunction(&ivec3));
    add("ivec4", createExternRetFunction(&ivec4Of));
    add("ivec4", createExternRetFunction(&ivec4));
    // Functions that share a script name have C++ names of their own, here with a number suffix.
    // With overloaded C++ functions, & would be ambiguous and the adapter could not work out the
    // signature.
    add("mat4", createExternRetFunction(&mat4_1));
    add("mat4", createExternRetFunction(&mat4_2));
    add("mat4", createExternRetFunction(&mat4_3));
    add("mat4", createExternRetFunction(&mat4_4));
    add("dmat4", createExternRetFunction(&dmat4_1));
    add("dmat4", createExternRetFunction(&dmat4_2));
    add("dmat4", createExternRetFunction(&dmat4_3));
    add("dmat4", createExternRetFunction(&dmat4_4));
    add("quat", createExternRetFunction(&quat_1));
    add("quat", createExternRetFunction(&quat_2));
    add("quat", createExternRetFunction(&quat_3));
    add("quat", createExternRetFunction(&quat_4));
    add("string", createExternRetFunction(&stringOf));
    add("string", createExternRetFunction(&stringWith));
    // The 1 counts the format, the one value throwText pops itself; the dots stand for the values
    // the formatter may take after it. The default 0 fills in for a missing format, so throw()
    // still has a value to pop and ends in the same branch as throw(0).
    add("throw", createExternStackFunction(&throwText, 1, "0,...", "string,..."));
    // typeid, like throw above, is a C++ keyword, so the function behind it needs another
    // spelling.
    add("typeid", createExternRetFunction(&typeID));
    add("typeof", createExternRetFunction(&typeOf));
    add("typeinfo", createExternRetFunction(&typeinfo));
    add("classid", createExternRetFunction(&classid));
    // Default strings go by position, with commas between the arguments and an empty place for an
    // argument that must be given. Here the name is required and the argument count falls back to
    // -1, so functionid("f") arrives as name "f" and numArgs -1.
    add("functionid", createExternRetFunction(&functionid, ",-1"));
    add("instanceid", createExternRetFunction(&instanceid));
    add("instanceinfo", createExternRetFunction(&instanceinfo));
    // A stack function's signature shows only the Interpreter and the stack, so the argument count
    // and types have to be written out by hand. They must agree with what the function pops; the
    // compiler cannot check this.
    add("class_cast", createExternStackFunction(&class_cast, 2, nullptr, "Variable,Variable"));
    add("class_append", createExternStackFunction(&class_append, 1, nullptr, "Variable"));
    add("class_manage", createExternStackFunction(&class_manage, 1, nullptr, "Variable"));
    add("class_remove", createExternStackFunction(&class_remove, 1, nullptr, "Variable"));
    add("class_release", createExternStackFunction(&class_release, 1, nullptr, "Variable"));
    add("is_deleted", createExternRetFunction(&is_deleted));
    // With no arguments there are neither defaults nor types to give, hence both null pointers.
    add("get_thread", createExternStackFunction(&get_thread, 0, nullptr, nullptr));
    add("is_thread", createExternStackFunction(&is_thread, 1, nullptr, "int"));
    add("kill_thread", createExternStackFunction(&kill_thread, 1, nullptr, "int"));
    add("run_threads", createExternStackFunction(&run_threads, 0, nullptr, nullptr));
    add("as_short", createExternRetFunction(&as_short));
    add("as_int", createExternRetFunction(&as_int));
    add("as_long", createExternRetFunction(&as_long));
    add("as_half", createExternRetFunction(&as_half));
    add("as_float", createExternRetFunction(&as_float));
    add("as_double", createExternRetFunction(&as_double));
    add("is_null", createExternRetFunction(&is_null));
    add("is_int", createExternRetFunction(&is_int));
    add("is_long", createExternRetFunction(&is_long));
    add("is_float", createExternRetFunction(&is_float));
    add("is_double", createExternRetFunction(&is_double));
    add("is_vec2", createExternRetFunction(&is_vec2));
    add("is_vec3", createExternRetFunction(&is_vec3));
    add("is_vec4", createExternRetFunction(&is_vec4));
    add("is_dvec2", createExternRetFunction(&is_dvec2));
    add("is_dvec3", createExternRetFunction(&is_dvec3));
    add("is_dvec4", createExternRetFunction(&is_dvec4));
    add("is_ivec2", createExternRetFunction(&is_ivec2));
    add("is_ivec3", createExternRetFunction(&is_ivec3));
    add("is_ivec4", createExternRetFunction(&is_ivec4));
    add("is_mat4", createExternRetFunction(&is_mat4));
    add("is_dmat4", createExternRetFunction(&is_dmat4));
    add("is_quat", createExternRetFunction(&is_quat));
    add("is_string", createExternRetFunction(&is_string));
    // Takes the name of a variable as text, not a value, and looks it up in the calling thread's
    // Interpreter.
    add("is_variable", createExternRetFunction(&is_variable));
    // set_variable has no result parameter, so it takes the plain adapter. The Ret adapter is for
    // functions whose first parameter is the Variable they fill; that parameter is not a script
    // argument.
    add("set_variable", createExternFunction(&set_variable));
    add("get_variable", createExternRetFunction(&get_variable));
    // Leaving out the count asks for a function without arguments, not for one with any count: for
    // the id of a function with two arguments, is_function(id) gives 0 and is_function(id, 2)
    // gives 1.
    add("is_function", createExternRetFunction(&is_function, ",0"));
    // Here too a missing count means 0, while functionid above passes -1.
    add("get_function", createExternRetFunction(&get_function, ",0"));
    add("is_user_class", createExternRetFunction(&is_user_class));
    add("is_extern_class", createExternRetFunction(&is_extern_class));
    add("is_base_class", createExternRetFunction(&is_base_class));
    // The brackets mark an argument that scripts write as an array. The C++ function receives it
    // as an int id and asks the Interpreter what kind of array that is.
    add("is_vector", createExternRetFunction(&is_vector, "[]"));
    add("is_map", createExternRetFunction(&is_map, "[]"));
    // ~0 is -1. get_extern_info never reads the value; the default lets scripts call it without an
    // argument.
    add("get_extern_info", createExternRetFunction(&get_extern_info, "~0"));
    // From here to get_memory_usage the result slot is the only parameter, so scripts pass nothing
    // and no default string is needed.
    add("get_stack_dump", createExternRetFunction(&get_stack_dump));
    add("get_call_stack", createExternRetFunction(&get_call_stack));
    add("get_analyze", createExternRetFunction(&get_analyze));
    add("get_disassemble", createExternRetFunction(&get_disassemble));
    add("get_memory_usage", createExternRetFunction(&get_memory_usage));
    add("time", createExternFunction(&time));
    add("date", createExternFunction(&date_1));
    add("date", createExternFunction(&date_2));
    add("clock", createExternRetFunction(&clock));
    add("usleep", createExternFunction(&usleep));
    add("system", createExternRetFunction(&system, ",1"));
    add("getenv", createExternRetFunction(&getenv));
    add("chdir", createExternRetFunction(&chdir));
    add("mkdir", createExternRetFunction(&mkdir, ",0"));
    add("rmdir", createExternRetFunction(&rmdir, ",0"));
    add("remove", createExternRetFunction(&remove));
    add("rename", createExternRetFunction(&rename));
    add("copy", createExternRetFunction(&copy));
    add("chmod", createExternRetFunction(&chmod));
    add("getmod", createExternRetFunction(&getmod));
    add("is_dir", createExternRetFunction(&is_dir));
    add("is_file", createExternRetFunction(&is_file));
    add("set_mtime", createExternRetFunction(&set_mtime));
    add("get_mtime", createExternRetFunction(&get_mtime));
    add("set_hidden", createExternRetFunction(&set_hidden));
    add("is_hidden", createExternRetFunction(&is_hidden));
    add("is_absolute", createExternRetFunction(&is_absolute));
    add("preprocessor", createExternRetFunction(&preprocessor, ",0"));
    // The empty first place makes the format required, unlike in throw. In format("%d", 5) the
    // function pops the format, and the formatter then takes the 5.
    add("format", createExternStackFunction(&format, 1, ",...", "string,..."));
    // This is Builtin::printf, not the C function: name lookup stops at the enclosing namespace
    // before it reaches the global one. The same holds for the other rows that share a C library
    // name, so each needs its Builtin declaration visible here.
    add("printf", createExternStackFunction(&printf, 1, ",...", "string,..."));
    // The third argument is an array id. The array is cleared before the scan and the result is
    // its new size: "3 4" read with "%d %d" stores 3 and 4 and returns 2.
    add("sscanf", createExternRetFunction(&sscanf, ",,[]"));
    add("strsplit", createExternRetFunction(&strsplit, ",,[]"));
    add("strlen", createExternRetFunction(&strlen));
    // The four searches from strchr to strrstr share a third argument that is 1 when left out.
    // Keep their defaults alike.
    add("strchr", createExternRetFunction(&strchr, ",,1"));
    add("strrchr", createExternRetFunction(&strrchr, ",,1"));
    add("strstr", createExternRetFunction(&strstr, ",,1"));
    add("strrstr", createExternRetFunction(&strrstr, ",,1"));
    add("strcmp", createExternRetFunction(&strcmp));
    add("strncmp", createExternRetFunction(&strncmp));
    add("memory", createExternRetFunction(&memory));
    add("lower", createExternRetFunction(&lower));
    add("upper", createExternRetFunction(&upper));
    add("trim", createExternRetFunction(&trim, ",0"));
    // Three empty places come before the default, so only the fourth argument may be left out.
    add("replace", createExternRetFunction(&replace, ",,,1"));
    // utf8substr below uses the same default of -1 for its third argument, so both calls can be
    // shortened in the same way.
    add("substr", createExternRetFunction(&substr, ",,-1"));
    add("addslashes", createExternRetFunction(&addslashes));
    add("stripslashes", createExternRetFunction(&stripslashes));
    add("dirname", createExternRetFunction(&dirname));
    add("basename", createExternRetFunction(&basename));
    add("currdir", createExternFunction(&currdir));
    add("pathname", createExternRetFunction(&pathname));
    add("extension", createExternRetFunction(&extension_1));
    add("absname", createExternRetFunction(&absname));
    add("relname", createExternRetFunction(&relname));
    // Rows with one script name need not be adjacent. Moving this one up to the other extension
    // row would raise the indices of absname and relname by one and so change their ids.
    add("extension", createExternRetFunction(&extension_2));
    add("unicodeToUtf8", createExternRetFunction(&unicodeToUtf8, "[]"));
    // The brackets sit in the second place here but in the first for unicodeToUtf8, following the
    // position of the array in each signature.
    add("utf8ToUnicode", createExternRetFunction(&utf8ToUnicode, ",[]"));
    add("utf8strlen", createExternRetFunction(&utf8strlen));
    add("utf8substr", createExternRetFunction(&utf8substr, ",,-1"));
    add("match", createExternRetFunction(&match));
    add("crc32", createExternRetFunction(&crc32));
    add("sign", createExternRetFunction(&sign));
    add("round", createExternRetFunction(&round));
    add("ceil", createExternRetFunction(&ceil));
    add("floor", createExternRetFunction(&floor));
    add("frac", createExternRetFunction(&frac));
    add("sqrt", createExternRetFunction(&sqrt));
    add("rcp", createExternRetFunction(&rcp));
    add("rsqrt", createExternRetFunction(&rsqrt));
    add("exp", createExternRetFunction(&exp));
    add("log", createExternRetFunction(&log));
    add("log10", createExternRetFunction(&log10));
    add("sin", createExternRetFunction(&sin));
    add("cos", createExternRetFunction(&cos));
    add("tan", createExternRetFunction(&tan));
    add("asin", createExternRetFunction(&asin));
    add("acos", createExternRetFunction(&acos));
    add("atan", createExternRetFunction(&atan));
    add("atan2", createExternRetFunction(&atan2));
    add("pow", createExternRetFunction(&pow));
    add("abs", createExternRetFunction(&abs));
    add("min", createExternRetFunction(&min));
    add("max", createExternRetFunction(&max));
    add("clamp", createExternRetFunction(&clamp));
    add("saturate", createExternRetFunction(&saturate));
    // One row serves numbers, vectors, matrices and quaternions, because lerp picks its formula at
    // run time from the type of its first argument.
    add("lerp", createExternRetFunction(&lerp));
    // Takes its ends in the same order as lerp, with the value to locate in place of the weight.
    add("inverseLerp", createExternRetFunction(&inverseLerp));
    // The two smoothstep rows differ in more than the argument count: only the three-argument form
    // clamps. smoothstep(2) gives -4, while smoothstep(0, 1, 2) gives 1. The smootherstep pair
    // below is split in the same way.
    add("smoothstep", createExternRetFunction(&smoothstep_1));
    add("smoothstep", createExternRetFunction(&smoothstep_3));
    add("smootherstep", createExternRetFunction(&smootherstep_1));
    add("smootherstep", createExternRetFunction(&smootherstep_3));
    // The value comes first and the band second, whereas the step functions above take their value
    // last.
    add("gradient4", createExternRetFunction(&gradient4));
    // Defaults are not limited to whole numbers: the third argument is 1e-6 when left out.
    add("compare", createExternRetFunction(&compare, ",,1e-6"));
    add("length", createExternRetFunction(&length));
    add("length2", createExternRetFunction(&length2));
    add("normalize", createExternRetFunction(&normalize));
    add("normalize3", createExternRetFunction(&normalize3));
    add("dot", createExternRetFunction(&dot));
    add("dot3", createExternRetFunction(&dot3));
    add("cross", createExternRetFunction(&cross));
    add("reflect", createExternRetFunction(&reflect_2));
    add("srand", createExternFunction(&srand));
    add("rand", createExternRetFunction(&rand_0));
    add("rand", createExternRetFunction(&rand_2));
    add("npot", createExternRetFunction(&npot));
    add("udiv", createExternRetFunction(&udiv));
    add("bezier", createExternRetFunction(&bezier));
    add("orthonormalize", createExternRetFunction(&orthonormalize));
    add("rotation", createExternRetFunction(&rotation));
    add("transpose", createExternRetFunction(&transpose));
    add("transpose3", createExternRetFunction(&transpose3));
    add("inverse", createExternRetFunction(&inverse));
    add("conjugate", createExternRetFunction(&conjugate));
    add("inverse4", createExternRetFunction(&inverse4));
    add("translate", createExternRetFunction(&translate_1));
    add("translate", createExternRetFunction(&translate_3));
    add("getAngle", createExternRetFunction(&getAngle_2));
    add("getAngle", createExternRetFunction(&getAngle_3));
    add("rotate", createExternRetFunction(&rotate_2));
    add("rotate", createExternRetFunction(&rotate_4));
    add("rotateX", createExternRetFunction(&rotateX));
    add("rotateY", createExternRetFunction(&rotateY));
    add("rotateZ", createExternRetFunction(&rotateZ));
    add("rotateTowards", createExternRetFunction(&rotateTowards));
    add("scale", createExternRetFunction(&scale_1));
    add("scale", createExternRetFunction(&scale_3));
    // The second reflect row, well apart from the first, which stands after cross. The distance is
    // harmless, but closing it would shift the index of each row in between.
    add("reflect", createExternRetFunction(&reflect_1));
    add("ortho", createExternRetFunction(&ortho));
    add("frustum", createExternRetFunction(&frustum));
    add("perspective", createExternRetFunction(&perspective));
    // The fourth argument defaults to a constant by name. AXIS_NZ is the last entry of AXES and
    // gets the value 5 at the end of this function; renaming it there means changing this row and
    // the one for lookAt.
    add("setTo", createExternRetFunction(&setTo, ",,,AXIS_NZ"));
    add("lookAt", createExternRetFunction(&lookAt, ",,,AXIS_NZ"));
    add("rotationFromDir", createExternRetFunction(&rotationFromDir_1));
    add("rotationFromDir", createExternRetFunction(&rotationFromDir_2));
    add("obliqueProjection", createExternRetFunction(&obliqueProjection));
    add("symmetryProjection", createExternRetFunction(&symmetryProjection));
    // New rows go below this one, even when they add to a name entered far above. A row put in
    // earlier would give every later function a new id, and an id a script had kept would then
    // name its neighbour.
    add("cubeTransform", createExternRetFunction(&cubeTransform));

    // The axis constants, 0 to 5 in this order; the transform defaults above
    // name AXIS_NZ.
    static const char *const AXES[] = {"AXIS_X", "AXIS_Y", "AXIS_Z", "AXIS_NX", "AXIS_NY", "AXIS_NZ"};
    // The position in AXES is the value scripts see, so reordering the names changes their
    // meaning. The bound 6 is written by hand and must match the length of the array: a seventh
    // name would be left out until it is raised, and with fewer names the loop would read past the
    // end. Each constant is a new object handed to the Interpreter, with no pointer kept here.
    for (int axis = 0; axis < 6; axis++) interpreter->addExternVariable(AXES[axis], new ExternConstant<int>(axis));
}

}  // namespace Builtin
}  // namespace Orvanel
