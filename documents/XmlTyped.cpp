// Typed access: arguments and data read and written as numbers, arrays,
// vectors, matrices, quaternions and palettes, all kept as text in the node.
#include <cstring>
#include <type_traits>

#include "core/Log.h"
#include "documents/Xml.h"

namespace Orvanel {

namespace {

// Element conversions of the array forms.
template <class T>
T parseElement(const char *text) {
    // The branch is fixed by T at compile time. Integers get their own parsers because a double
    // holds whole numbers exactly only up to 2^53, so a large long long would lose its low digits
    // on the last branch. A float is parsed as a double and then narrowed.
    if constexpr (std::is_same_v<T, int>)
        return String::atoi(text);
    else if constexpr (std::is_same_v<T, long long>)
        return String::atol(text);
    else
        return static_cast<T>(String::atod(text));
}

// Counterpart of parseElement for writing. The radix reaches only the two integer branches; float
// and double text is decimal whatever radix is passed.
template <class T>
void appendElement(String &out, T value, int radix) {
    // Nine significant digits are enough for a float to read back as the same value and seventeen
    // for a double, so 0.1f is written as 0.100000001. Fewer digits would make a save and load
    // change the number.
    if constexpr (std::is_same_v<T, int>)
        out.append(String::itoa(value, radix));
    else if constexpr (std::is_same_v<T, long long>)
        out.append(String::itoa(static_cast<int64_t>(value), radix));
    else if constexpr (std::is_same_v<T, float>)
        out.append(String::format("%.9g", static_cast<double>(value)));
    else
        out.append(String::format("%.17g", value));
}

// Builds the text behind every numeric array setter and, with a count of 1, the float and double
// scalar setters, so a number is formatted alike in both. The values 1, 2, 3 give "1 2 3"; a count
// of 0 gives an empty text and leaves values unread.
template <class T>
StringStack<256> joinElements(const T *values, int count, int radix) {
    StringStack<256> out;
    for (int i = 0; i < count; i++) {
        // The space goes before each element except the first, so the text has none at either end.
        if (i) out.append(' ');
        appendElement(out, values[i], radix);
    }
    return out;
}

bool isTypedBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Exactly count elements: missing ones read as 0, extra ones are ignored;
// both are reported.
template <class T>
int readFixed(const Xml &node, const char *text, T *values, int count, const char *function) {
    // Skipping leading blanks first makes a text of blanks count as empty here: every value
    // becomes 0 and the shortage is reported. The growable form has no such step.
    const char *s = text;
    while (isTypedBlank(*s)) s++;
    StringStack<256> element;
    for (int i = 0; i < count; i++) {
        // For "1 2" with a count of 4 this is reached at i = 2. The error is printed once, and the
        // inner loop carries on with the same i to zero values[2] and values[3], so the caller's
        // array is completely filled.
        if (!*s) {
            node.printError("Xml::%s(): too few array elements in \"%s\" node\n", function, node.getName().get());
            for (; i < count; i++) values[i] = 0;
            return 1;
        }
        // The element buffer is refilled on each call, and the return value is how far the cursor
        // moves on in the text.
        s += Xml::readArrayElement(s, element);
        values[i] = parseElement<T>(element.get());
    }
    // The first count values are already stored when leftover text is noticed, so it costs only a
    // message. The result is 1 on every path, which means callers can't detect a wrong element
    // count from it.
    if (*s) node.printError("Xml::%s(): too many array elements in \"%s\" node\n", function, node.getName().get());
    return 1;
}

// As many elements as the text holds; blanks alone read as one element 0.
template <class T>
int readGrowable(const char *text, Vector<T> &values) {
    // Old contents are dropped before parsing, so an empty text leaves the vector empty and the
    // result 0 instead of keeping earlier values.
    values.clear();
    StringStack<256> element;
    // The text alone decides the number of elements, and nothing is reported. The loop ends only
    // because each readArrayElement call advances the cursor; a return of 0 before the end of the
    // text would spin forever.
    for (const char *s = text; *s;) {
        s += Xml::readArrayElement(s, element);
        values.append(parseElement<T>(element.get()));
    }
    return values.size() > 0;
}

// Only these six texts are bools; anything else, even with a default, reads as 0.
int parseBool(const Xml &node, const char *text, const char *function) {
    // The comparison is exact, without trimming or case folding: "True" and " 1" both miss the
    // table, are reported and read as 0.
    static constexpr struct {
        const char *text;
        int value;
    } BOOLS[] = {{"1", 1}, {"true", 1}, {"TRUE", 1}, {"0", 0}, {"false", 0}, {"FALSE", 0}};
    for (const auto &known : BOOLS)
        if (strcmp(text, known.text) == 0) return known.value;
    node.printError("Xml::%s(): unknown bool value \"%s\" in \"%s\" node\n", function, text, node.getName().get());
    return 0;
}

// The 4x4 form: columns of four numbers separated by single spaces, the
// bottom row written out and skipped on reading.
bool parseDMat4(const char *text, Math::dmat4 &value) {
    StringSplit items = String::split(text, " ");
    // Sixteen items are four columns of three stored rows plus the bottom one. On any other count
    // value is left untouched, and the caller has to supply a result.
    if (items.size() != 16) return false;
    // The text advances by 4 per column and the storage by 3, so column 3, row 1 takes item 13
    // into m[10]. Items 3, 7, 11 and 15 are not looked at, so any bottom row is accepted.
    for (int column = 0; column < 4; column++)
        for (int row = 0; row < 3; row++) value.m[3 * column + row] = String::atod(items[4 * column + row]);
    return true;
}

// Writes the 12 stored numbers and puts the literal bottom row 0 0 0 1 at the column ends, which
// makes the 16 items parseDMat4 insists on. Keep the single spaces and the item order in step with
// that parser.
StringStack<256> formatDMat4(const Math::dmat4 &m) {
    return String::format("%.17g %.17g %.17g 0 %.17g %.17g %.17g 0 %.17g %.17g %.17g 0 %.17g %.17g %.17g 1", m.m[0],
                          m.m[1], m.m[2], m.m[3], m.m[4], m.m[5], m.m[6], m.m[7], m.m[8], m.m[9], m.m[10], m.m[11]);
}

// The fixed-count getters by element type, so that one template serves every vector kind.
int fixedArg(Xml &node, const char *name, int *values, int count) {
    return node.getIntArrayArg(name, values, count);
}
int fixedArg(Xml &node, const char *name, float *values, int count) {
    return node.getFloatArrayArg(name, values, count);
}
int fixedArg(Xml &node, const char *name, double *values, int count) {
    return node.getDoubleArrayArg(name, values, count);
}
int fixedData(Xml &node, int *values, int count) {
    return node.getIntArrayData(values, count);
}
int fixedData(Xml &node, float *values, int count) {
    return node.getFloatArrayData(values, count);
}
int fixedData(Xml &node, double *values, int count) {
    return node.getDoubleArrayData(values, count);
}

// The type of value[0] selects the fixedArg overload, and N elements are written from its address
// on, so V must store at least N of them in a row. Mismatches are handled by readFixed: a vec3
// read from "1 2" becomes 1, 2, 0, with a message that names the array getter rather than the
// vector one.
template <class V, int N>
V vectorArg(Xml &node, const char *name) {
    V value{};
    fixedArg(node, name, &value[0], N);
    return value;
}

// Same scheme for the node's data; the array getter it ends in goes through readData, so the data
// also counts as read.
template <class V, int N>
V vectorData(Xml &node) {
    V value{};
    fixedData(node, &value[0], N);
    return value;
}

}  // namespace

// Common entry of the typed data getters. It sets the bit that printUnusedData checks, even if the
// text later fails to parse, and turns absent data into "" so that the parsers get a string and
// not a null pointer.
const char *Xml::readData() {
    flags |= DATA_USED;
    return data ? data->get() : "";
}

// Scalars.

int Xml::getBoolArg(const char *argName) {
    return parseBool(*this, getArg(argName).get(), "getBoolArg");
}
int Xml::getBoolArg(const char *argName, int value) {
    // A null from readArg is the only case that yields the default.
    const String *text = readArg(argName);
    return text ? parseBool(*this, text->get(), "getBoolArg") : value;
}
// Any nonzero value is stored as "1", so 5 reads back as 1.
int Xml::setBoolArg(const char *argName, int value) {
    return setArg(argName, value ? "1" : "0");
}
int Xml::getBoolData() {
    return parseBool(*this, readData(), "getBoolData");
}
int Xml::setBoolData(int value) {
    return setData(value ? "1" : "0");
}

int Xml::getIntArg(const char *argName) {
    return String::atoi(getArg(argName).get());
}
// The default stands in only when readArg returns null; a text that is present goes to the
// converter whatever it holds. The long, float and double forms follow the same rule.
int Xml::getIntArg(const char *argName, int value) {
    const String *text = readArg(argName);
    return text ? String::atoi(text->get()) : value;
}
// The radix isn't recorded with the argument: getIntArg passes the bare text to String::atoi.
int Xml::setIntArg(const char *argName, int value, int radix) {
    return setArg(argName, String::itoa(value, radix).get());
}
int Xml::getIntData() {
    return String::atoi(readData());
}
int Xml::setIntData(int value, int radix) {
    return setData(String::itoa(value, radix).get());
}

long long Xml::getLongArg(const char *argName) {
    return String::atol(getArg(argName).get());
}
long long Xml::getLongArg(const char *argName, long long value) {
    const String *text = readArg(argName);
    return text ? String::atol(text->get()) : value;
}
// On some platforms int64_t is long and not long long, so the cast keeps the itoa call on the same
// 64-bit type everywhere.
int Xml::setLongArg(const char *argName, long long value, int radix) {
    return setArg(argName, String::itoa(static_cast<int64_t>(value), radix).get());
}
long long Xml::getLongData() {
    return String::atol(readData());
}
// Takes no radix, unlike setLongArg; the data is written in decimal.
int Xml::setLongData(long long value) {
    return setData(String::itoa(static_cast<int64_t>(value), 10).get());
}

float Xml::getFloatArg(const char *argName) {
    return static_cast<float>(String::atod(getArg(argName).get()));
}
float Xml::getFloatArg(const char *argName, float value) {
    const String *text = readArg(argName);
    return text ? static_cast<float>(String::atod(text->get())) : value;
}
// Treats the value as an array of one to get the nine-digit format. The 10 only fills the radix
// parameter, which has no effect on a float.
int Xml::setFloatArg(const char *argName, float value) {
    return setArg(argName, joinElements(&value, 1, 10).get());
}
float Xml::getFloatData() {
    return static_cast<float>(String::atod(readData()));
}
int Xml::setFloatData(float value) {
    return setData(joinElements(&value, 1, 10).get());
}

double Xml::getDoubleArg(const char *argName) {
    return String::atod(getArg(argName).get());
}
double Xml::getDoubleArg(const char *argName, double value) {
    const String *text = readArg(argName);
    return text ? String::atod(text->get()) : value;
}
int Xml::setDoubleArg(const char *argName, double value) {
    return setArg(argName, joinElements(&value, 1, 10).get());
}
double Xml::getDoubleData() {
    return String::atod(readData());
}
int Xml::setDoubleData(double value) {
    return setData(joinElements(&value, 1, 10).get());
}

// Arrays of a fixed count.

int Xml::getIntArrayArg(const char *argName, int *values, int count) {
    // The last argument is the method name that appears in readFixed's error messages, so keep it
    // in line with the method when copying one of these.
    return readFixed(*this, getArg(argName).get(), values, count, "getIntArrayArg");
}
int Xml::getFloatArrayArg(const char *argName, float *values, int count) {
    return readFixed(*this, getArg(argName).get(), values, count, "getFloatArrayArg");
}
int Xml::getDoubleArrayArg(const char *argName, double *values, int count) {
    return readFixed(*this, getArg(argName).get(), values, count, "getDoubleArrayArg");
}
int Xml::getIntArrayData(int *values, int count) {
    return readFixed(*this, readData(), values, count, "getIntArrayData");
}
int Xml::getFloatArrayData(float *values, int count) {
    return readFixed(*this, readData(), values, count, "getFloatArrayData");
}
int Xml::getDoubleArrayData(double *values, int count) {
    return readFixed(*this, readData(), values, count, "getDoubleArrayData");
}

// Growable arrays.

int Xml::getIntArrayArg(const char *argName, Vector<int> &values) {
    // Returns 1 if at least one element was read and 0 for an empty text; a caller that needs a
    // certain count must check the vector's size itself.
    return readGrowable(getArg(argName).get(), values);
}
int Xml::getFloatArrayArg(const char *argName, Vector<float> &values) {
    return readGrowable(getArg(argName).get(), values);
}
int Xml::getDoubleArrayArg(const char *argName, Vector<double> &values) {
    return readGrowable(getArg(argName).get(), values);
}
int Xml::getLongArrayArg(const char *argName, Vector<long long> &values) {
    return readGrowable(getArg(argName).get(), values);
}
int Xml::getIntArrayData(Vector<int> &values) {
    return readGrowable(readData(), values);
}
int Xml::getFloatArrayData(Vector<float> &values) {
    return readGrowable(readData(), values);
}
int Xml::getDoubleArrayData(Vector<double> &values) {
    return readGrowable(readData(), values);
}

// Array writers.

int Xml::setIntArrayArg(const char *argName, const int *values, int count, int radix) {
    // The temporary holding the joined text lives until the end of the full statement, so the
    // pointer stays valid for the whole setArg call.
    return setArg(argName, joinElements(values, count, radix).get());
}
int Xml::setFloatArrayArg(const char *argName, const float *values, int count) {
    return setArg(argName, joinElements(values, count, 10).get());
}
int Xml::setDoubleArrayArg(const char *argName, const double *values, int count) {
    return setArg(argName, joinElements(values, count, 10).get());
}
int Xml::setIntArrayData(const int *values, int count, int radix) {
    return setData(joinElements(values, count, radix).get());
}
int Xml::setFloatArrayData(const float *values, int count) {
    return setData(joinElements(values, count, 10).get());
}
int Xml::setDoubleArrayData(const double *values, int count) {
    return setData(joinElements(values, count, 10).get());
}
// The Vector forms hand their storage and size to the pointer forms, so the format is decided in
// one place. An empty vector passes a count of 0 and stores an empty text.
int Xml::setIntArrayArg(const char *argName, const Vector<int> &values, int radix) {
    return setIntArrayArg(argName, values.get(), values.size(), radix);
}
int Xml::setFloatArrayArg(const char *argName, const Vector<float> &values) {
    return setFloatArrayArg(argName, values.get(), values.size());
}
int Xml::setDoubleArrayArg(const char *argName, const Vector<double> &values) {
    return setDoubleArrayArg(argName, values.get(), values.size());
}
// Joins directly, as there is no pointer form for long long to forward to.
int Xml::setLongArrayArg(const char *argName, const Vector<long long> &values, int radix) {
    return setArg(argName, joinElements(values.get(), values.size(), radix).get());
}
int Xml::setIntArrayData(const Vector<int> &values, int radix) {
    return setIntArrayData(values.get(), values.size(), radix);
}
int Xml::setFloatArrayData(const Vector<float> &values) {
    return setFloatArrayData(values.get(), values.size());
}
int Xml::setDoubleArrayData(const Vector<double> &values) {
    return setDoubleArrayData(values.get(), values.size());
}

// Elements are joined as they are: a separator inside one is not escaped.
namespace {
// With "," the elements "a", "", "c" give "a,,c". An empty vector and a vector of one empty string
// both give an empty text, so the two can't be told apart afterwards.
StringStack<256> joinStrings(const Vector<String> &values, const char *separator) {
    StringStack<256> out;
    for (int i = 0; i < values.size(); i++) {
        if (i) out.append(separator);
        out.append(values[i]);
    }
    return out;
}
}  // namespace

int Xml::setStringArrayArg(const char *argName, const Vector<String> &values) {
    return setArg(argName, joinStrings(values, ",").get());
}
// A null separator means a comma, while an empty one is used as given and runs the elements
// together.
int Xml::setStringArrayData(const Vector<String> &values, const char *separator) {
    return setData(joinStrings(values, separator ? separator : ",").get());
}

// Vectors, matrices, quaternions and palettes.

Math::vec2 Xml::getVec2Arg(const char *argName) { return vectorArg<Math::vec2, 2>(*this, argName); }
Math::vec3 Xml::getVec3Arg(const char *argName) { return vectorArg<Math::vec3, 3>(*this, argName); }
Math::vec4 Xml::getVec4Arg(const char *argName) { return vectorArg<Math::vec4, 4>(*this, argName); }
Math::dvec2 Xml::getDVec2Arg(const char *argName) { return vectorArg<Math::dvec2, 2>(*this, argName); }
Math::dvec3 Xml::getDVec3Arg(const char *argName) { return vectorArg<Math::dvec3, 3>(*this, argName); }
Math::dvec4 Xml::getDVec4Arg(const char *argName) { return vectorArg<Math::dvec4, 4>(*this, argName); }
Math::ivec2 Xml::getIVec2Arg(const char *argName) { return vectorArg<Math::ivec2, 2>(*this, argName); }
Math::ivec3 Xml::getIVec3Arg(const char *argName) { return vectorArg<Math::ivec3, 3>(*this, argName); }
Math::ivec4 Xml::getIVec4Arg(const char *argName) { return vectorArg<Math::ivec4, 4>(*this, argName); }
// All 16 floats are read in storage order, bottom row included, and a short text is filled up with
// zeros. This differs from the dmat4 getters, which store 12 numbers and reject a wrong count.
Math::mat4 Xml::getMat4Arg(const char *argName) { return vectorArg<Math::mat4, 16>(*this, argName); }
Math::quat Xml::getQuatArg(const char *argName) { return vectorArg<Math::quat, 4>(*this, argName); }
Palette Xml::getPaletteArg(const char *argName) { return vectorArg<Palette, 12>(*this, argName); }

Math::vec2 Xml::getVec2Data() { return vectorData<Math::vec2, 2>(*this); }
Math::vec3 Xml::getVec3Data() { return vectorData<Math::vec3, 3>(*this); }
Math::vec4 Xml::getVec4Data() { return vectorData<Math::vec4, 4>(*this); }
Math::dvec2 Xml::getDVec2Data() { return vectorData<Math::dvec2, 2>(*this); }
Math::dvec3 Xml::getDVec3Data() { return vectorData<Math::dvec3, 3>(*this); }
Math::dvec4 Xml::getDVec4Data() { return vectorData<Math::dvec4, 4>(*this); }
Math::ivec2 Xml::getIVec2Data() { return vectorData<Math::ivec2, 2>(*this); }
Math::ivec3 Xml::getIVec3Data() { return vectorData<Math::ivec3, 3>(*this); }
Math::ivec4 Xml::getIVec4Data() { return vectorData<Math::ivec4, 4>(*this); }
Math::mat4 Xml::getMat4Data() { return vectorData<Math::mat4, 16>(*this); }
Math::quat Xml::getQuatData() { return vectorData<Math::quat, 4>(*this); }
Palette Xml::getPaletteData() { return vectorData<Palette, 12>(*this); }

// These setters pass the value's own storage with its element count, which must match the number
// in the getter of the same type for the text to read back without a message.
int Xml::setVec2Arg(const char *argName, const Math::vec2 &value) { return setFloatArrayArg(argName, value.v, 2); }
int Xml::setVec3Arg(const char *argName, const Math::vec3 &value) { return setFloatArrayArg(argName, value.v, 3); }
int Xml::setVec4Arg(const char *argName, const Math::vec4 &value) { return setFloatArrayArg(argName, value.v, 4); }
int Xml::setDVec2Arg(const char *argName, const Math::dvec2 &value) { return setDoubleArrayArg(argName, value.v, 2); }
int Xml::setDVec3Arg(const char *argName, const Math::dvec3 &value) { return setDoubleArrayArg(argName, value.v, 3); }
int Xml::setDVec4Arg(const char *argName, const Math::dvec4 &value) { return setDoubleArrayArg(argName, value.v, 4); }
// Integer vectors are written in decimal; the radix choice of the array setters isn't passed on to
// callers here.
int Xml::setIVec2Arg(const char *argName, const Math::ivec2 &value) { return setIntArrayArg(argName, value.v, 2, 10); }
int Xml::setIVec3Arg(const char *argName, const Math::ivec3 &value) { return setIntArrayArg(argName, value.v, 3, 10); }
int Xml::setIVec4Arg(const char *argName, const Math::ivec4 &value) { return setIntArrayArg(argName, value.v, 4, 10); }
int Xml::setMat4Arg(const char *argName, const Math::mat4 &value) { return setFloatArrayArg(argName, value.m, 16); }
int Xml::setQuatArg(const char *argName, const Math::quat &value) { return setFloatArrayArg(argName, value.q, 4); }
int Xml::setPaletteArg(const char *argName, const Palette &value) { return setFloatArrayArg(argName, value.v, 12); }

int Xml::setVec2Data(const Math::vec2 &value) { return setFloatArrayData(value.v, 2); }
int Xml::setVec3Data(const Math::vec3 &value) { return setFloatArrayData(value.v, 3); }
int Xml::setVec4Data(const Math::vec4 &value) { return setFloatArrayData(value.v, 4); }
int Xml::setDVec2Data(const Math::dvec2 &value) { return setDoubleArrayData(value.v, 2); }
int Xml::setDVec3Data(const Math::dvec3 &value) { return setDoubleArrayData(value.v, 3); }
int Xml::setDVec4Data(const Math::dvec4 &value) { return setDoubleArrayData(value.v, 4); }
int Xml::setIVec2Data(const Math::ivec2 &value) { return setIntArrayData(value.v, 2, 10); }
int Xml::setIVec3Data(const Math::ivec3 &value) { return setIntArrayData(value.v, 3, 10); }
int Xml::setIVec4Data(const Math::ivec4 &value) { return setIntArrayData(value.v, 4, 10); }
int Xml::setMat4Data(const Math::mat4 &value) { return setFloatArrayData(value.m, 16); }
int Xml::setQuatData(const Math::quat &value) { return setFloatArrayData(value.q, 4); }
int Xml::setPaletteData(const Palette &value) { return setFloatArrayData(value.v, 12); }

Math::dmat4 Xml::getDMat4Arg(const char *argName) {
    Math::dmat4 value;
    if (!parseDMat4(getArg(argName).get(), value)) {
        Log::error("Orvanel::Xml::getDMat4Arg(): can't read array elements in \"%s\" node\n", name.get());
        // A failed parse has written nothing, so the result is set explicitly to a
        // value-initialized matrix. The caller gets this one and can tell the failure only from
        // the log.
        value = Math::dmat4();
    }
    return value;
}
Math::dmat4 Xml::getDMat4Data() {
    Math::dmat4 value;
    // The data is marked as read before parsing, so a malformed matrix is logged here but not
    // listed again as unused.
    if (!parseDMat4(readData(), value)) {
        Log::error("Orvanel::Xml::getDMat4Data(): can't read array elements in \"%s\" node\n", name.get());
        value = Math::dmat4();
    }
    return value;
}
int Xml::setDMat4Arg(const char *argName, const Math::dmat4 &value) {
    return setArg(argName, formatDMat4(value).get());
}
int Xml::setDMat4Data(const Math::dmat4 &value) {
    return setData(formatDMat4(value).get());
}

// Data text.

const String &Xml::getData() {
    // Absent and empty data look the same to the caller, and both count as read. The result is a
    // reference, so the text behind it must outlive the call, which rules out returning a local
    // empty String.
    flags |= DATA_USED;
    return data ? *data : emptyText();
}

// The data-used bit keeps its state: writing is not reading.
int Xml::putData(const char *text, uint8_t bit, const char *function) {
    // Checked before anything is stored, so a refused call leaves the node's earlier data and form
    // bits as they were.
    if (children.size()) {
        printError("Xml::%s(): can't set data to the node with %d children\n", function, children.size());
        return 0;
    }
    // A null text is passed on with length 0, because strlen can't take a null pointer.
    storeData(text, text ? static_cast<int>(strlen(text)) : 0);
    // Both form bits are cleared before the new one is set, so at most one is on. After
    // setRawData, a setData call passes 0 and the writer goes back to escaping the text instead of
    // wrapping it in CDATA.
    flags = static_cast<uint8_t>((flags & ~(RAW_DATA | XML_DATA)) | bit);
    return 1;
}

// Plain form: the text is stored unescaped, and printData replaces the markup characters when the
// node is written.
int Xml::setData(const char *text) {
    return putData(text, 0, "setData");
}

// A CDATA section cannot hold its own terminator.
int Xml::setRawData(const char *text) {
    // The null test comes first because strstr needs a real string. A text such as "a]]>b" would
    // close the section early in the written file, so it is refused before putData touches the
    // node.
    if (text && strstr(text, "]]>")) {
        printError("Xml::setRawData(): raw data can't contain \"]]>\"\n");
        return 0;
    }
    return putData(text, RAW_DATA, "setRawData");
}

// printData writes this form between the tags as it stands, so the caller must supply text that is
// already valid markup; nothing here checks it.
int Xml::setXmlData(const char *text) {
    return putData(text, XML_DATA, "setXmlData");
}

}  // namespace Orvanel
