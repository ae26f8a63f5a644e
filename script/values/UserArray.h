#pragma once
// The script array: a vector of values or an ordered map from values to
// values. Scripts, the compiler and the machine know an array only by its id
// in the Interpreter's array table; the machine reaches it through the
// method table (runFunction) and the element and foreach entries below.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/FixedPool.h"
#include "core/Vector.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"
#include "script/values/VariableMap.h"

namespace Orvanel {

class Interpreter;
class Stream;

class UserArray : public FixedPool<UserArray, 128> {
public:
    // Array kinds; any other value of type is refused by every operation.
    enum Kind : uint8_t { UNDEFINED = 0, VECTOR = 1, MAP = 2 };

    // One row of the method table: a name, an argument count (-1: any) and
    // the argument text ("[]" marks a parameter that takes an array id).
    struct Function {
        const char *name;
        int numArgs;
        const char *defaults;
    };
    static constexpr int NUM_FUNCTIONS = 35;
    static const Function functions[NUM_FUNCTIONS];
    // The row of size(): the machine answers a vector's size without the
    // table (a loop condition asks it every round).
    static constexpr int SIZE_ROW = 1;
    // The row of check(key): the machine answers it for a map in place
    // (a symbol table is asked it before most reads).
    static constexpr int CHECK_ROW = 20;

    // The largest range that the sort finishes by insertion, and the size of
    // its range stack.
    static constexpr int SORT_INSERTION_RANGE = 33;
    static constexpr int SORT_STACK = 32;
    // Above this cosine, quaternions are blended with linear weights.
    static const float SLERP_LINEAR_LIMIT;

    // An array of the calling thread's Interpreter.
    UserArray();
    // An array of owner: the objects that make member arrays know theirs,
    // and the thread's lookup is saved on each new.
    explicit UserArray(Interpreter *owner);
    ~UserArray();
    UserArray(const UserArray &) = delete;
    UserArray &operator=(const UserArray &) = delete;

    // A member array of an object of owner, in the storage of object parts:
    // made right after its part, it lies beside it, so that a walk over many
    // objects reads the part and its array from neighbouring cache lines
    // instead of from a pool of its own. Its life stays its own (an array
    // bound to a variable outlives its object). Throws when no memory is left.
    static UserArray *makeMember(Interpreter *owner);
    // Deletes an array made by new or by makeMember.
    static void destroy(UserArray *array);

    // Makes the array a vector of size default elements (size >= 0), an
    // emptied map (-1) or a map that keeps its entries (-2).
    void constructor(int size);

    // The containers, each only when the array is of that kind. getVector
    // unpacks the elements (see unpacked).
    Vector<Variable> &getVector();
    VariableMap &getMap();
    // The entries of a map array, made at the first use: most arrays are
    // vectors (every member array of a script class starts as one) and
    // carry no map. The const form answers an empty map for them.
    VariableMap &map() { return mapStore ? *mapStore : makeMap(); }
    const VariableMap &map() const { return mapStore ? *mapStore : emptyMap(); }

    // A vector of ints only, or of doubles only, may keep them packed: 4
    // bytes an int, 8 a double, instead of a whole Variable. Every element
    // read or write that is not written for the packed form goes through
    // unpacked(), which turns the numbers into their Variables first: no
    // reference to an element can exist while packed. An array that once
    // handed out its Variables never packs again, so that code holding that
    // container (a sort or a comparison running script operators) sees it
    // as it would without packing.
    Vector<Variable> &unpacked() {
        if (packed) unpack();
        packable = false;
        return values;
    }
    bool isPacked() const { return packed; }
    // The tag of the packed numbers (INT or DOUBLE), meaningful while packed.
    int packedType() const { return kind; }
    // Copies a packed number onto out as the copy of its Variable would.
    template <class T>
    static void copyPacked(Variable &out, T value);
    // A packed number written into a Variable that holds no object, tag
    // included, and the number of a Variable of the packed type.
    template <class T>
    static void putNumber(Variable &out, T value) {
        if constexpr (std::is_same_v<T, double>) {
            out.type = Variable::DOUBLE;
            out.payload.d = value;
        } else {
            out.type = Variable::INT;
            out.scalar.i = value;
        }
    }
    template <class T>
    static T numberOf(const Variable &value) {
        if constexpr (std::is_same_v<T, double>)
            return value.payload.d;
        else
            return value.scalar.i;
    }
    // The packed numbers of one type; empty unless packed with that type
    // (and then the array is a vector).
    template <class T>
    Vector<T> &packedStore() {
        if constexpr (std::is_same_v<T, double>)
            return doubles;
        else
            return ints;
    }
    template <class T>
    const Vector<T> &packedStore() const {
        return const_cast<UserArray *>(this)->packedStore<T>();
    }
    // The Variable tag of packed numbers of type T.
    template <class T>
    static constexpr int packedTag = std::is_same_v<T, double> ? Variable::DOUBLE : Variable::INT;
    // The number type of a store that withPacked hands out.
    template <class Store>
    using NumberOf = std::remove_cvref_t<decltype(std::declval<Store &>()[0])>;
    // Calls f with the store of the packed numbers (a Vector<int32_t> or a
    // Vector<double>), for code written once for both.
    template <class F>
    decltype(auto) withPacked(F &&f) {
        return kind == Variable::DOUBLE ? f(doubles) : f(ints);
    }
    template <class F>
    decltype(auto) withPacked(F &&f) const {
        return kind == Variable::DOUBLE ? f(doubles) : f(ints);
    }
    // Whether value is stored as a packed number: the array is packed with
    // numbers of its type.
    bool storesPacked(const Variable &value) const { return packed && value.getType() == kind; }
    // Number index (a valid position) of a packed vector written from a
    // value that storesPacked takes.
    void putPacked(int index, const Variable &value) {
        withPacked([&](auto &store) { store[index] = numberOf<NumberOf<decltype(store)>>(value); });
    }
    // Number index (a valid position) of a packed vector copied onto out as
    // its Variable.
    void readPacked(int index, Variable &out) const {
        withPacked([&](const auto &store) { copyPacked(out, store[index]); });
    }
    // Element index of a vector (a valid position) as a Variable: the
    // array's own, or scratch holding the Variable a packed number stands
    // for. The answer is read before the array changes.
    const Variable &elementView(int index, Variable &scratch) const {
        if (!packed) return values[index];
        readPacked(index, scratch);
        return scratch;
    }
    // The count of packed numbers: of the two stores only the one of the
    // packed type holds any, and neither does while not packed.
    int packedSize() const { return ints.size() + doubles.size(); }
    // Elements of a vector, packed or not.
    int vectorSize() const { return packed ? packedSize() : values.size(); }
    // No element and no map entry names an object: letting the array go
    // then ends no object and runs no code. Inline for the empty array, the
    // common case.
    bool holdsNoObject() const {
        return (packed || values.size() == 0) ? entriesHoldNoObject() : valuesHoldNoObject();
    }
    // No key or value of the map names an object. A map of more than
    // ENTRIES_LOOKED_AT entries is not looked through and answers false: its
    // release takes the general way, which costs less than the walk then.
    bool entriesHoldNoObject() const { return !hasEntries() || plainEntries(); }
    static constexpr int ENTRIES_LOOKED_AT = 64;
    // Whether the array has map entries (which may name objects as keys or
    // values); an array that never was a map has none.
    bool hasEntries() const { return mapStore && mapStore->size() != 0; }
    // The Variables of an array that is not packed, without unpacking: the
    // machine's in-place element access, where a packed array has none.
    Vector<Variable> &plainValues() { return values; }

    // Method table: the row of name with exactly numArgs arguments.
    static int getFunction(const char *name, int numArgs);
    static const char *getFunctionDefaults(int row);
    // Runs a row with its arguments on the stack (first argument on top) and
    // leaves its one result there. Inline: the machine's call of a method goes
    // straight to the row's own entry.
    void runFunction(int id, int row, VariableStack &stack) {
        if (__builtin_expect(static_cast<unsigned>(row) >= static_cast<unsigned>(NUM_FUNCTIONS), 0))
            unknownFunction();
        rows[row](*this, id, stack);
    }
    // One entry per row: the arguments taken from the stack, the result left there.
    using Row = void (*)(UserArray &array, int id, VariableStack &stack);
    static const Row rows[NUM_FUNCTIONS];
    [[noreturn]] static void unknownFunction();

    // Methods. A1, A2 and A3 arrive converted where the table says "int";
    // results go to out, which may be the argument's own stack entry: every
    // argument is used up before out is written.
    // Inline for a vector: a loop whose condition asks the size calls it
    // every round.
    int size() {
        if (type == VECTOR) [[likely]]
            return vectorSize();
        return otherSize();
    }
    void resize(int count);
    void allocate(int count);
    void clear();
    void delete_0();
    void delete_2(int position, int count);
    void append_1(const Variable &value);
    void append_2(const Variable &key, const Variable &value);
    void append_3(int otherID, int position, int count);
    void remove_0();
    void remove_1(const Variable &key);
    void remove_2(int position, int count);
    void removeFast(int position);
    void do_take(const Variable &key, Variable &out);
    void setAt(int position, const Variable &value);
    void getAt(int position, Variable &out);
    void key(int position, Variable &out);
    void find(const Variable &value, const Variable *fallback, Variable &out);
    void check_1(const Variable &key, Variable &out);
    void check_2(const Variable &key, const Variable &fallback, Variable &out);
    int left(const Variable &value);
    int right(const Variable &value);
    int compare(int otherID);
    void copy(int otherID);
    void swap_1(int otherID);
    void swap_2(const Variable &a, const Variable &b);
    void merge(int otherID);
    void sort_0();
    void sort_1(int otherID);
    void lerp(int idA, int idB, const Variable &factor);
    void step(int count);
    StringStack<256> do_typeinfo();
    // "call": the counts and arguments are taken from the stack.
    void do_call(VariableStack &stack);

    // Machine entries: element of a key, written and read.
    void get(const Variable &key, Variable &out);
    void set(const Variable &key, const Variable &value);
    // Stack form: the key on top becomes its element. Operand form: the
    // element of key is pushed.
    void push(VariableStack &stack);
    void push(VariableStack &stack, const Variable &key);
    // Stack form: key on top, value below, both removed. Operand form: the
    // value on top is stored at key and removed.
    void pop(VariableStack &stack);
    void pop(VariableStack &stack, const Variable &key);
    void pushElement(VariableStack &stack);
    void popElement(VariableStack &stack);
    void pushSwizzle(VariableStack &stack, int mask);
    void popSwizzle(VariableStack &stack, int mask);

    // Foreach over values (written back at each step) and over keys; each
    // answers 1 when the variable holds a next item for the loop body.
    int forEachInit(Variable &variable);
    int forEachStep(Variable &variable);
    // forEachStep of a packed vector whose loop variable holds a number of
    // the packed type, inline for the machine's step: the number written
    // back, the next one read. -1, with nothing changed, for every other
    // array or variable, which take forEachStep.
    int forEachStepPacked(Variable &variable) {
        if (type != VECTOR || !storesPacked(variable)) return -1;
        return withPacked([&](auto &store) {
            const int size = store.size();
            if (static_cast<unsigned>(cursorIndex) >= static_cast<unsigned>(size)) return 0;
            store[cursorIndex] = numberOf<NumberOf<decltype(store)>>(variable);
            if (++cursorIndex >= size) return 0;
            putNumber(variable, store[cursorIndex]);
            return 1;
        });
    }
    int forEachKeyInit(Variable &variable);
    int forEachKeyStep(Variable &variable);

    // The compiled-state cache record; the reader fills a new empty array
    // and throws its message for a damaged record.
    void saveState(Stream *stream) const;
    void restoreState(Stream *stream);

    // Values of the user class become int 0; map entries keyed by one go.
    void removeUserClass(int classID);

    // Exchanges two values by their bytes: references and side storage go
    // with their values, each cell and string object keeps its one owner and
    // no count changes, so no object is touched (sorting an array of objects
    // would otherwise load every object it moves). Three moves would do the
    // same through a third value and its destruction.
    static void exchange(Variable &a, Variable &b) {
        const Variable::Bytes first = a.takeBytes(), second = b.takeBytes();
        a.putBytes(second);
        b.putBytes(first);
    }

    // A position, count or array id as an int: they arrive as ints almost
    // always, which are read without the call that converts the other types.
    static int intOf(const Variable &value) {
        return value.getType() == Variable::INT ? value.scalar.i : value.getIntSafe();
    }

    // Whether both values are user-class handles of the same class, part and
    // generation: copying one over the other would release the object and
    // retain it again, which leaves every count as it was.
    static bool sameHandle(const Variable &a, const Variable &b) {
        const Variable::Handle &x = a.payload.handle, &y = b.payload.handle;
        return a.getType() == Variable::USER_CLASS && b.getType() == Variable::USER_CLASS && x.classID == y.classID &&
               x.object == y.object && x.instance == y.instance && x.unused == y.unused;
    }

    // The first node whose key is greater than key, null when none: where a
    // walk continues after code that may have changed the map.
    static VariableMap::Node *nodeAfter(const VariableMap &map, const Variable &key);

    // Fields. The ones that the size, an element read and a foreach step
    // read lead the record, so that those touch one cache line of it: every
    // object with a member array has one, and walks over a tree of objects
    // read one per node.
    uint8_t type = UNDEFINED;
    uint8_t elementType = 0;

private:
    bool packed = false;
    bool packable = true;
    // The tag of the packed numbers.
    uint8_t kind = Variable::INT;
    // The elements: Variables, or numbers while packed (then values is empty).
    Vector<Variable> values;

public:
    int cursorIndex = 0;
    // Array variables that were bound to this array by an assignment of
    // arrays (`int a[] = o.items;`, an array parameter, a foreach over an
    // array expression) and still name it. A member array whose object goes
    // while a variable names it is left an orphan instead of freed, and goes
    // when the last of those variables is bound elsewhere.
    int pins = 0;

private:
    Vector<int32_t> ints;
    Vector<double> doubles;

public:
    int classID = -1;
    bool orphan = false;

private:
    // Made by makeMember: its block goes back to the part storage.
    bool besideParts = false;

public:
    Interpreter *interpreter;
    VariableMap::Node *cursorNode = nullptr;

private:
    VariableMap *mapStore = nullptr;

    VariableMap &makeMap();
    static const VariableMap &emptyMap();
    // holdsNoObject for an array with Variables.
    bool valuesHoldNoObject() const;
    // entriesHoldNoObject for a map with entries.
    bool plainEntries() const;
    // Whether the value is a handle of an object (not null, not stale-free).
    static bool namesObject(const Variable &value) {
        return value.getType() > Variable::PALETTE && value.payload.handle.classID != -1 &&
               value.payload.handle.object != -1;
    }
    // Turns the packed numbers into their Variables and frees them.
    void unpack();
    // Makes an empty vector packed with numbers of tag type when it may be
    // (INT and DOUBLE only), answers whether it is packed with that type:
    // only the vector of an array that never handed out its Variables, so
    // that nothing can refer to an element or to the container. An empty
    // packed vector takes the new type.
    bool startPacked(int tag) {
        if (packed && kind == tag) return true;
        return (tag == Variable::INT || tag == Variable::DOUBLE) && packable && type == VECTOR && vectorSize() == 0 &&
               beginPacked(tag);
    }
    bool beginPacked(int tag);
    // Calls add(store, number) with the store of packed numbers of type T
    // and value's number where value is of that type and the vector is (or
    // may start) packed with it; false, with nothing changed, otherwise.
    template <class T, class F>
    bool addPacked(const Variable &value, F &&add) {
        if (value.getType() != packedTag<T> || !startPacked(packedTag<T>)) return false;
        add(packedStore<T>(), numberOf<T>(value));
        return true;
    }
    // Empties both stores of packed numbers.
    void clearPacked() {
        ints.clear();
        doubles.clear();
    }
    // count more 0 numbers at the end of the packed numbers (int 0 and
    // 0.0 alike have no bit set).
    void growPacked(int count);
    [[noreturn]] static void unknownType(const char *method);
    // size() of a map, or its message for any other kind.
    int otherSize();
    // The other array's containers by id, with the getVector and getMap messages.
    Vector<Variable> &otherVector(int id);
    // The other vector array by id, left as it is (packed or not).
    UserArray *otherVectorArray(int id);
    VariableMap &otherMap(int id);
    // The map node of key, or the message "UserArray::<method>(): uninitialized key".
    VariableMap::Node *findKey(const Variable &key, const char *method);
    // The vector index of key, or the "bad array index" message of method.
    int indexOf(const Variable &key, const char *method);
    // The vector element of key (unpacked), with the messages of indexOf.
    Variable &elementAt(const Variable &key, const char *method);
    // The element of key for the element and swizzle entries.
    Variable &elementOf(const Variable &key, const char *method);
    // The array of another id, null when the id names no live array.
    UserArray *otherArray(int id);
    // The Interpreter for work that runs script or native code.
    Interpreter *runtime(const char *method);
    // Checks a (position, count) range against a size with a method's messages.
    static void checkRange(int position, int count, int size, const char *method);
    // Removes count elements from position, later ones moving down.
    void eraseRange(int position, int count);
    // Takes out the vector's value at index (a valid position).
    void removeOne(int index);
    // Ends the object a value names (script destructor or native delete).
    void deleteObject(Variable::Type valueType, const Variable::Handle &handle);
    // Runs the callee of "call" for one element.
    void callElement(const Variable &element, int callType, int callClassID, int function,
                     const Vector<Variable> &arguments, VariableStack &stack);
    // Sort of this vector, exchanges mirrored in parallel when not null.
    void sortVector(Vector<Variable> *parallel, const char *method);
};

// A number copied onto a value that holds no object keeps the other words,
// which nothing reads under a number's tag (as Variable::copyInline leaves
// them); any other value takes the copy of the number's Variable.
template <class T>
void UserArray::copyPacked(Variable &out, T value) {
    if (out.getType() <= Variable::PALETTE) {
        putNumber(out, value);
        return;
    }
    // The copy reads the whole payload, of which the number fills a part.
    Variable element;
    element.payload.l = 0;
    element.payload.words[2] = element.payload.words[3] = 0;
    putNumber(element, value);
    out.set(element);
}

}  // namespace Orvanel
