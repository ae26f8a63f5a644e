// The Interpreter object: what construction sets up, what clear drops and
// keeps, the order of destruction, the id registries, the code vector and
// the constant pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <thread>

#include "corelib/CoreLibrary.h"
#include "script/library/BuiltinLibrary.h"
#include "script/runtime/ThrowError.h"
#include "support/RuntimeTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::RuntimeTest;

namespace {

// No context is entered and no script is loaded, so what is checked is the constructor's work
// alone: -1 as the top of an empty stack, 0 as the size of an empty table, null for the missing
// global scope. The library counts are the exception, since the constructor registers both
// libraries itself.
TEST(InterpreterTest, ConstructionLeavesEmptyTablesAndIntZeroStack) {
    auto interpreter = std::make_unique<Interpreter>();
    EXPECT_EQ(interpreter->stack.getTop(), -1);
    // The loop reads past the top on purpose. With the top at -1 no slot is in use, yet each of
    // the CAPACITY slots has to hold INT 0 already. ASSERT ends the test at the first wrong slot
    // instead of printing a line for every one.
    for (int i = 0; i < VariableStack::CAPACITY; i++) {
        ASSERT_EQ(interpreter->stack[i].type, Variable::INT) << i;
        ASSERT_EQ(interpreter->stack[i].scalar.i, 0) << i;
    }
    EXPECT_EQ(interpreter->getContextTop(), -1);
    EXPECT_EQ(interpreter->intStack.size(), 0);
    EXPECT_EQ(interpreter->instanceStack.top, -1);
    EXPECT_EQ(interpreter->waits.size(), 0);
    EXPECT_EQ(interpreter->braceDepth, 0);
    EXPECT_EQ(interpreter->compilePosition, -1);
    EXPECT_EQ(interpreter->globalNameSpace, nullptr);
    EXPECT_EQ(interpreter->code.size(), 0);
    EXPECT_EQ(interpreter->constants.size(), 0);
    EXPECT_EQ(interpreter->nameSpaces.size(), 0);
    EXPECT_NE(interpreter->optimizer, nullptr);
    EXPECT_NE(interpreter->machine, nullptr);
    // Both libraries are registered: the built-in functions, six axis
    // constants and three classes, then the core classes and constants, the
    // core globals after the built-in functions.
    EXPECT_EQ(interpreter->getNumExternClasses(), 3 + CoreLibrary::NUM_CLASSES);
    EXPECT_STREQ(interpreter->getExternClassName(0), "Expression");
    EXPECT_STREQ(interpreter->getExternClassName(1), "Reflection");
    EXPECT_STREQ(interpreter->getExternClassName(2), "Async");
    // Function ids count from 0, so an id equal to NUM_FUNCTIONS means that ids 0 to NUM_FUNCTIONS
    // - 1 belong to the built-in functions and this is the next one.
    EXPECT_EQ(interpreter->get_extern_function("isAbsolute"), Builtin::NUM_FUNCTIONS);
    EXPECT_EQ(interpreter->externVariables.size(), 6 + CoreLibrary::NUM_CONSTANTS);
}

// The size catches a word added or lost, the two lists catch one word swapped for another. "Wait"
// is absent while "wait" is present, so the lookup tells case apart.
TEST(InterpreterTest, ReservedWordsAreTheNinetyEightNamesOfTheLanguage) {
    Interpreter interpreter;
    EXPECT_EQ(interpreter.reservedWords.size(), Interpreter::NUM_RESERVED_WORDS);
    for (const char *word : {"void", "string", "breakpoint", "forloop", "foreachkey", "wait", "class_manage",
                             "run_threads", "is_quat", "get_variable", "is_map", "get_analyze", "get_memory_usage"})
        EXPECT_NE(interpreter.reservedWords.find(String(word)), nullptr) << word;
    for (const char *word : {"main", "print", "class_release", "Wait", "is_bool", "get_stack"})
        EXPECT_EQ(interpreter.reservedWords.find(String(word)), nullptr) << word;
}

TEST(InterpreterTest, FeatureNamesAreDefinedWithoutValue) {
    Interpreter interpreter;
    const char *features[] = {"HAS_SOCKET", "HAS_BLOB", "HAS_XML", "HAS_VESK",  "HAS_SPLINE_GRAPH",
                              "HAS_PATH",   "HAS_MESH", "HAS_BOUNDS", "HAS_IMAGE", "HAS_REGEXP"};
    for (const char *name : features) {
        SCOPED_TRACE(name);
        const auto *define = interpreter.parser.getDefines().find(String(name));
        ASSERT_NE(define, nullptr);
        // The first value is the map entry's, which is the define itself; the second is the
        // define's replacement text. Both that text and the argument list are empty, so the name
        // serves for #ifdef but expands to nothing.
        EXPECT_EQ(define->value.value.size(), 0);
        EXPECT_EQ(define->value.args.size(), 0);
    }
    // Ten is also the length of the list above, so a fresh parser holds no define besides these,
    // __VERSION__ included.
    EXPECT_EQ(interpreter.parser.getDefines().size(), 10);
}

// Everything a test can look at, as one comparable text.
std::string stateOf(Interpreter &interpreter) {
    // The text is a run of "name=value " pairs such as "top=-1 code=0 ". Two equal texts mean
    // equal sizes, tops and counters, not equal contents, so a test that cares which entry is held
    // must look at it separately. A table left out here, such as the free id lists, has to be
    // checked by the caller.
    std::string state;
    auto add = [&](const char *name, long long value) { state += std::string(name) + "=" + std::to_string(value) + " "; };
    add("top", interpreter.stack.getTop());
    add("code", interpreter.code.size());
    add("constants", interpreter.constants.size());
    add("scopes", interpreter.nameSpaces.size());
    add("arrays", interpreter.userArrays.size());
    add("threads", interpreter.userThreads.size());
    add("labels", interpreter.labels.size());
    add("cache", interpreter.functionCache.size());
    add("fixups", interpreter.gotoFixups.size());
    add("ints", interpreter.intStack.size());
    add("instances", interpreter.instanceStack.top);
    add("waits", interpreter.waits.size());
    add("expressions", interpreter.expressions.size());
    add("depth", interpreter.braceDepth);
    add("position", interpreter.compilePosition);
    add("contexts", interpreter.getContextTop());
    add("defines", interpreter.parser.getDefines().size());
    add("reserved", interpreter.reservedWords.size());
    add("classes", interpreter.getNumExternClasses());
    add("functions", interpreter.get_num_extern_functions());
    add("variables", interpreter.externVariables.size());
    add("libraries", interpreter.externLibraries.size());
    add("types", interpreter.externClassTypes.size());
    // A slot adds a pair only when it is not INT 0, so a fully reset stack adds nothing. Slots
    // above the top are scanned too, because lowering the top can leave old values in them.
    for (int i = 0; i < VariableStack::CAPACITY; i++)
        if (interpreter.stack[i].type != Variable::INT || interpreter.stack[i].scalar.i != 0) add("slot", i);
    add("bound", Interpreter::current() == &interpreter);
    return state;
}

TEST(InterpreterTest, ClearOnAFreshInterpreterChangesNothingAndKeepsRegistrations) {
    events.clear();
    Interpreter interpreter;
    interpreter.addExternLibrary("log");
    // The counts are taken before the test's own registrations. New entries go behind the
    // libraries' own, so each count is also the id that the next entry must get.
    const int classes = interpreter.getNumExternClasses();
    const int functions = interpreter.get_num_extern_functions();
    const int variables = interpreter.externVariables.size();
    interpreter.addExternVariable("X", new TestVariable("X", 1));
    interpreter.addExternFunction("f", new TestFunction("f", 1));
    auto *record = new LoggedClass("A", 5000);
    interpreter.addExternClass("A", record);
    // The state is taken after the registrations, so the comparison below fails if clear drops any
    // of them.
    const std::string before = stateOf(interpreter);
    interpreter.clear();
    EXPECT_EQ(stateOf(interpreter), before);
    // Each after the libraries' own.
    EXPECT_EQ(interpreter.get_extern_class("A"), classes);
    EXPECT_EQ(interpreter.get_extern_function("f"), functions);
    EXPECT_EQ(interpreter.get_extern_variable("X"), variables);
    EXPECT_TRUE(interpreter.is_extern_library("log"));
    // The record can still be read here because clear empties a class but leaves the object alive;
    // it is deleted only with the interpreter. The single event confirms this: had clear deleted
    // the variable or function adapter, its name would be in the list as well.
    EXPECT_EQ(record->clears, 1);
    EXPECT_EQ(events, std::vector<std::string>({"clear A after 0 releases"}));
}

// A compiled program and the traces of a run: everything clear must drop.
TEST(InterpreterTest, ClearDropsTheProgramAndResetsTheStacks) {
    events.clear();
    Interpreter interpreter;
    auto *record = new LoggedClass("Native", 5100);
    const int classIndex = interpreter.getNumExternClasses();
    interpreter.addExternClass("Native", record);
    int object = 0;
    // The address of a local int serves as the native object; the record hands out an id for it,
    // and that id is what the stack handle below carries and what references() counts.
    const int id = record->add_object(&object);
    interpreter.enterContext();
    // A handle left above the top still holds its reference.
    interpreter.stack.push().setExternClass(classIndex, id, record->get_instance(id));
    interpreter.stack.push().setString("text");
    interpreter.stack.push().setDMat4(Math::dmat4());
    // Three pushes took the top from -1 to 2, and this sets it to 0 without popping. The string
    // and the matrix stay behind in slots 1 and 2, where the slot scan of stateOf will find them
    // unless clear resets slots beyond the top too.
    interpreter.stack.setTop(0);
    EXPECT_EQ(record->references(id), 1);
    interpreter.leaveContext();

    interpreter.emit(1, 2, 3);
    Variable constant;
    constant.setString("c");
    interpreter.internConstant(constant);
    interpreter.labels.append(String("loop"))->value = 1;
    interpreter.functionCache.append(String("main:0"))->value = 1;
    interpreter.gotoFixups.append(2)->value = String("loop");
    // Scopes, arrays and threads are null entries, so clear has to cope with nulls in these
    // tables. Each table also gets an id in its free list: if clear emptied the table but kept the
    // list, a later add would take an id outside the table.
    interpreter.addNameSpace(nullptr);
    interpreter.addNameSpace(nullptr);
    interpreter.freeNameSpaceIds.append(1);
    interpreter.addUserArray(nullptr);
    interpreter.freeArrayIds.append(0);
    interpreter.addUserThread(nullptr);
    interpreter.freeThreadIds.append(0);
    interpreter.sourceMap.append(7);
    interpreter.intStack.append(4);
    interpreter.waits.append(-1);
    // The top is moved by hand with no entries written, as are the brace depth and compile
    // position below. They stand for a run or compile that stopped midway, and clear must put them
    // back to their starting values.
    interpreter.instanceStack.top = 2;
    interpreter.expressions.append(Interpreter::ExpressionEntry{0, -1, 0, 3, -1});
    interpreter.braceDepth = 2;
    interpreter.compilePosition = 40;

    interpreter.clear();

    Interpreter fresh;
    // The same class has to be registered here as well, otherwise the class counts in the two
    // states would differ. This interpreter is still alive when the events are compared, so its
    // own clear and delete are not among them.
    fresh.addExternClass("Native", new LoggedClass("Native", 5100));
    EXPECT_EQ(stateOf(interpreter), stateOf(fresh));
    // Sizes are never negative, so a sum of 0 proves each list empty. These lists are not part of
    // stateOf, hence the separate checks.
    EXPECT_EQ(interpreter.freeNameSpaceIds.size() + interpreter.freeArrayIds.size() + interpreter.freeThreadIds.size(), 0);
    EXPECT_EQ(interpreter.nameSpaceVariables.size() + interpreter.nameSpaceArrays.size(), 0);
    EXPECT_EQ(interpreter.sourceMap.size(), 0);
    // The stack gave its reference back before the class dropped its objects.
    EXPECT_EQ(record->releases, 1);
    EXPECT_EQ(events, std::vector<std::string>({"clear Native after 1 releases"}));
}

// A record whose clear fails.
class FailingClass : public LoggedClass {
public:
    using LoggedClass::LoggedClass;
    // The base clear runs first so that the event is logged and the counter raised before the
    // error leaves the method.
    void clear() override {
        LoggedClass::clear();
        throwError("ExternClass::clear(): failed in \"%s\" class\n", name.c_str());
    }
};

TEST(InterpreterTest, AFailingClassClearIsPrintedAndTheRestOfClearStillRuns) {
    events.clear();
    auto interpreter = std::make_unique<Interpreter>();
    // The failing class is registered first, so its error comes before the turn of "Good". The
    // second event therefore shows that the error ended only the one class's clear, and the checks
    // after it that neither the code, the context nor the thread binding stayed behind.
    interpreter->addExternClass("Bad", new FailingClass("Bad", 5400));
    interpreter->addExternClass("Good", new LoggedClass("Good", 5500));
    interpreter->emit(1);
    EXPECT_EQ(stderrOf([&] { interpreter->clear(); }), "ExternClass::clear(): failed in \"Bad\" class\n");
    EXPECT_EQ(events, std::vector<std::string>({"clear Bad after 0 releases", "clear Good after 0 releases"}));
    EXPECT_EQ(interpreter->code.size(), 0);
    EXPECT_EQ(interpreter->getContextTop(), -1);
    EXPECT_EQ(Interpreter::current(), nullptr);
    // The destructor clears once more.
    EXPECT_EQ(stderrOf([&] { interpreter.reset(); }), "ExternClass::clear(): failed in \"Bad\" class\n");
}

TEST(InterpreterTest, DestructionClearsThenDeletesAdaptersAndClassesInIndexOrder) {
    events.clear();
    {
        // The inner block makes the destructor run before the events are compared. Registration
        // mixes the kinds on purpose, while the expected order is by kind: all clears, then
        // variables, functions and classes, each in order of registration. Both functions
        // registered as "f" are deleted, so the second did not replace the first.
        Interpreter interpreter;
        interpreter.addExternClass("A", new LoggedClass("A", 5200));
        interpreter.addExternVariable("x", new TestVariable("x", 1));
        interpreter.addExternFunction("f", new TestFunction("f", 0));
        interpreter.addExternClass("B", new LoggedClass("B", 5300));
        interpreter.addExternFunction("g", new TestFunction("g", 0));
        interpreter.addExternVariable("y", new TestVariable("y", 2));
        interpreter.addExternFunction("f", new TestFunction("f1", 1));
    }
    EXPECT_EQ(events, std::vector<std::string>({"clear A after 0 releases", "clear B after 0 releases", "variable x",
                                                "variable y", "function f", "function g", "function f1", "delete A",
                                                "delete B"}));
}

// One registry of ids: adding, and marking an id free.
struct Registry {
    const char *name;
    std::function<int(Interpreter &)> add;
    // This only puts the id into the free list and leaves the table entry as it is, whereas
    // removeNameSpace also clears the entries.
    std::function<void(Interpreter &, int)> release;
    // This is the length of the table, freed ids included, so reusing an id does not change it.
    std::function<int(Interpreter &)> size;
};

const Registry REGISTRIES[] = {
    {"scopes", [](Interpreter &i) { return i.addNameSpace(nullptr); },
     [](Interpreter &i, int id) { i.freeNameSpaceIds.append(id); }, [](Interpreter &i) { return i.nameSpaces.size(); }},
    {"arrays", [](Interpreter &i) { return i.addUserArray(nullptr); },
     [](Interpreter &i, int id) { i.freeArrayIds.append(id); }, [](Interpreter &i) { return i.userArrays.size(); }},
    {"threads", [](Interpreter &i) { return i.addUserThread(nullptr); },
     [](Interpreter &i, int id) { i.freeThreadIds.append(id); }, [](Interpreter &i) { return i.userThreads.size(); }},
};

TEST(InterpreterTest, FreedIdsComeBackFirstEntryFirstWithTheLastMovedIntoItsPlace) {
    for (const Registry &registry : REGISTRIES) {
        SCOPED_TRACE(registry.name);
        Interpreter interpreter;
        for (int expected = 0; expected < 8; expected++) EXPECT_EQ(registry.add(interpreter), expected);
        registry.release(interpreter, 3);
        registry.release(interpreter, 5);
        registry.release(interpreter, 7);
        // The free list is 3, 5, 7. Taking 3 moves the last entry, 7, into its place and leaves 7,
        // 5; taking 7 leaves 5; taking 5 empties the list. The next add then grows the table from
        // 8 entries to 9 and returns 8.
        EXPECT_EQ(registry.add(interpreter), 3);
        EXPECT_EQ(registry.add(interpreter), 7);
        EXPECT_EQ(registry.add(interpreter), 5);
        EXPECT_EQ(registry.add(interpreter), 8);
        EXPECT_EQ(registry.size(interpreter), 9);
    }
}

TEST(InterpreterTest, ReusedScopeIdsKeepTheTablesOfValuesAndArraysAligned) {
    Interpreter interpreter;
    int values[1] = {};
    Variable variables[1];
    for (int i = 0; i < 3; i++) interpreter.addNameSpace(nullptr);
    // The two tables run parallel to nameSpaces, with the scope id as the index into all three. Id
    // 1 gets recognisable pointers so that the reuse below shows whether addNameSpace touches
    // them.
    interpreter.nameSpaceVariables[1] = variables;
    interpreter.nameSpaceArrays[1] = values;
    interpreter.freeNameSpaceIds.append(1);
    EXPECT_EQ(interpreter.addNameSpace(nullptr), 1);
    // The scope that takes the id sets these itself.
    EXPECT_EQ(interpreter.nameSpaceVariables[1], variables);
    EXPECT_EQ(interpreter.nameSpaceArrays[1], values);
    // With the free list empty again, a new id is the old table size, 3. Both side tables must
    // grow along with it, and the new entry starts as null.
    EXPECT_EQ(interpreter.addNameSpace(nullptr), 3);
    EXPECT_EQ(interpreter.nameSpaceVariables.size(), 4);
    EXPECT_EQ(interpreter.nameSpaceArrays.size(), 4);
    EXPECT_EQ(interpreter.nameSpaceVariables[3], nullptr);
    // The two locals were declared after the interpreter, so they are destroyed before it. Without
    // these lines its destructor would run with dangling pointers in both tables.
    interpreter.nameSpaceVariables[1] = nullptr;
    interpreter.nameSpaceArrays[1] = nullptr;
}

TEST(InterpreterTest, RemovingAScopeFreesItsIdOnceAndClearsItsEntries) {
    Interpreter interpreter;
    // Stand-ins that are never dereferenced.
    NameSpace *scopes[3];
    for (int i = 0; i < 3; i++) {
        // Each pointer holds the address of its own slot in the array, which makes the three
        // values distinct and non-null without creating any scope.
        scopes[i] = reinterpret_cast<NameSpace *>(&scopes[i]);
        EXPECT_EQ(interpreter.addNameSpace(scopes[i]), i);
    }
    Variable values[1];
    int arrayIds[1] = {};
    interpreter.nameSpaceVariables[1] = values;
    interpreter.nameSpaceArrays[1] = arrayIds;
    EXPECT_EQ(interpreter.removeNameSpace(1), 1);
    EXPECT_EQ(interpreter.nameSpaces[1], nullptr);
    EXPECT_EQ(interpreter.nameSpaceVariables[1], nullptr);
    EXPECT_EQ(interpreter.nameSpaceArrays[1], nullptr);
    // Id 1 is already removed, -1 lies below the table and 3 is just past its end. Each must be
    // refused with 0 and leave the free list alone: if 1 were listed twice, two later scopes would
    // be given the same id.
    for (int id : {1, -1, 3}) EXPECT_EQ(interpreter.removeNameSpace(id), 0) << id;
    ASSERT_EQ(interpreter.freeNameSpaceIds.size(), 1);
    EXPECT_EQ(interpreter.addNameSpace(scopes[1]), 1);
    EXPECT_EQ(interpreter.freeNameSpaceIds.size(), 0);
    EXPECT_EQ(interpreter.nameSpaces.size(), 3);
}

// Arrays and threads are made by scripts on several threads at once.
TEST(InterpreterTest, ArraysAndThreadsFromManyThreadsGetDistinctIds) {
    Interpreter interpreter;
    constexpr int PER_THREAD = 2000;
    // Each worker appends only to its own pair of vectors, so the interpreter is the only object
    // they share. The vectors are read after every worker is joined.
    std::vector<int> arrayIds[4], threadIds[4];
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; t++)
        workers.emplace_back([&, t] {
            for (int i = 0; i < PER_THREAD; i++) {
                arrayIds[t].push_back(interpreter.addUserArray(nullptr));
                threadIds[t].push_back(interpreter.addUserThread(nullptr));
            }
        });
    for (std::thread &worker : workers) worker.join();
    std::set<int> arrays, threads;
    for (int t = 0; t < 4; t++) {
        arrays.insert(arrayIds[t].begin(), arrayIds[t].end());
        threads.insert(threadIds[t].begin(), threadIds[t].end());
    }
    // A set drops duplicates, so 8000 distinct ids mean that none was handed out twice. The table
    // sizes below cover the other failure, an append lost between two threads. No id is freed
    // here, so all of them come from growth.
    EXPECT_EQ(arrays.size(), 4u * PER_THREAD);
    EXPECT_EQ(threads.size(), 4u * PER_THREAD);
    EXPECT_EQ(interpreter.userArrays.size(), 4 * PER_THREAD);
    EXPECT_EQ(interpreter.userThreads.size(), 4 * PER_THREAD);
}

TEST(InterpreterTest, EmitAppendsWordsInArgumentOrder) {
    Interpreter interpreter;
    // The calls pass one to five words, 1 + 2 + 3 + 4 + 5 = 15 in all. The numbers rise across the
    // calls, so a swapped pair shows up at its index, and the closing -14 shows that a negative
    // word is stored unchanged.
    interpreter.emit(183);
    interpreter.emit(1, 2);
    interpreter.emit(3, 4, 5);
    interpreter.emit(6, 7, 8, 9);
    interpreter.emit(10, 11, 12, 13, -14);
    const int expected[] = {183, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -14};
    ASSERT_EQ(interpreter.code.size(), 15);
    for (int i = 0; i < 15; i++) EXPECT_EQ(interpreter.code[i], expected[i]) << i;
}

template <class V, class T>
V vectorOf(std::initializer_list<T> components) {
    V vector;
    // Components fill v from index 0 with no bound check, so the list must not be longer than the
    // vector. Components not given keep what the default constructor left.
    int i = 0;
    for (T component : components) vector.v[i++] = component;
    return vector;
}

// Each value starts from a fresh Variable, so nothing of an earlier row can leak into it. A row
// that wants leftovers makes them itself with two sets in one function.
Variable makeValue(const std::function<void(Variable &)> &set) {
    Variable value;
    set(value);
    return value;
}

TEST(InterpreterTest, InternedConstantsShareAnEntryOnlyWhenTagAndBitsAreEqual) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        std::function<void(Variable &)> set;
        // This is the pool index the row must get. A new constant takes the current pool size and
        // a repeated one its first index, so the rows depend on their order: a new distinct row in
        // the middle shifts every later number.
        int index;
    };
    // Comparing bits differs from comparing with == in both directions. The same NaN is found
    // again although NaN never equals itself, and 0 and -0 get two entries although they compare
    // equal. There is no tolerance either: 3.0000002f is the next float after 3, and that single
    // step makes a new entry.
    const Case cases[] = {
        {"int 1", [](Variable &v) { v.setInt(1); }, 0},
        {"long 1", [](Variable &v) { v.setLong(1); }, 1},
        {"int 1 again", [](Variable &v) { v.setInt(1); }, 0},
        {"float 1", [](Variable &v) { v.setFloat(1.0f); }, 2},
        {"float 1.0000001", [](Variable &v) { v.setFloat(1.0000001f); }, 3},
        {"double 1", [](Variable &v) { v.setDouble(1.0); }, 4},
        {"float 0", [](Variable &v) { v.setFloat(0.0f); }, 5},
        {"float -0", [](Variable &v) { v.setFloat(-0.0f); }, 6},
        {"float NaN", [&](Variable &v) { v.setFloat(nan); }, 7},
        {"float NaN again", [&](Variable &v) { v.setFloat(nan); }, 7},
        {"double NaN", [](Variable &v) { v.setDouble(std::nan("")); }, 8},
        {"vec3", [](Variable &v) { v.setVec3(vectorOf<Math::vec3>({1.0f, 2.0f, 3.0f})); }, 9},
        {"vec3 within 1e-6", [](Variable &v) { v.setVec3(vectorOf<Math::vec3>({1.0f, 2.0f, 3.0000002f})); }, 10},
        // The unused fourth float of a vec3 is not part of the value.
        {"vec3 over a vec4",
         [](Variable &v) {
             // The vec4 puts 9 into the fourth float before the vec3 is set. The result must still
             // match the plain vec3 of index 9, so a comparison over the full width of a vec4
             // could take the leftover for a difference.
             v.setVec4(vectorOf<Math::vec4>({1.0f, 2.0f, 3.0f, 9.0f}));
             v.setVec3(vectorOf<Math::vec3>({1.0f, 2.0f, 3.0f}));
         },
         9},
        {"vec4", [](Variable &v) { v.setVec4(vectorOf<Math::vec4>({1.0f, 2.0f, 3.0f, 0.0f})); }, 11},
        {"ivec3", [](Variable &v) { v.setIVec3(vectorOf<Math::ivec3>({1, 2, 3})); }, 12},
        {"dvec3", [](Variable &v) { v.setDVec3(vectorOf<Math::dvec3>({1.0, 2.0, 3.0})); }, 13},
        {"dvec3 again", [](Variable &v) { v.setDVec3(vectorOf<Math::dvec3>({1.0, 2.0, 3.0})); }, 13},
        {"dvec3 within 1e-6", [](Variable &v) { v.setDVec3(vectorOf<Math::dvec3>({1.0, 2.0, 3.0000001})); }, 14},
        {"mat4", [](Variable &v) { v.setMat4(Math::mat4()); }, 15},
        {"dmat4", [](Variable &v) { v.setDMat4(Math::dmat4()); }, 16},
        {"mat4 again", [](Variable &v) { v.setMat4(Math::mat4()); }, 15},
        {"string a", [](Variable &v) { v.setString("a"); }, 17},
        {"string ab", [](Variable &v) { v.setString("ab"); }, 18},
        {"string a again", [](Variable &v) { v.setString("a"); }, 17},
        {"empty string", [](Variable &v) { v.setString(""); }, 19},
        {"string with a NUL", [](Variable &v) { v.setString(String("a\0b", 3)); }, 20},
        {"string with a NUL again", [](Variable &v) { v.setString(String("a\0b", 3)); }, 20},
        {"int 0", [](Variable &v) { v.setInt(0); }, 21},
    };
    Interpreter interpreter;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(interpreter.internConstant(makeValue(c.set)), c.index);
    }
    EXPECT_EQ(interpreter.constants.size(), 22);
    // The pool keeps copies: the entries read back as what was interned.
    EXPECT_STREQ(interpreter.constants[18].getStringSafe(), "ab");
    EXPECT_EQ(interpreter.constants[1].type, Variable::LONG);
}

// Constants that arrive without interning (a restored program) are found as
// well, the first of equal entries first; a cleared pool starts again at 0.
TEST(InterpreterTest, InterningFindsTheFirstOfConstantsAppendedDirectly) {
    Interpreter interpreter;
    Variable seven, text;
    seven.setInt(7);
    text.setString("seven");
    EXPECT_EQ(interpreter.internConstant(seven), 0);
    // The pool becomes 7, "seven", "seven", 7. Interning the text must give 1 rather than 2, and
    // the number 0 rather than 3, although these entries never passed through internConstant.
    interpreter.constants.append(text);
    interpreter.constants.append(text);
    interpreter.constants.append(seven);
    EXPECT_EQ(interpreter.internConstant(text), 1);
    EXPECT_EQ(interpreter.internConstant(seven), 0);
    interpreter.clear();
    EXPECT_EQ(interpreter.internConstant(text), 0);
    EXPECT_EQ(interpreter.internConstant(seven), 1);
    // Here the pool is emptied directly, not through the interpreter's clear. The number was at
    // index 1 until now, and an answer remembered from then would point outside the empty pool; it
    // has to be added anew at 0.
    interpreter.constants.clear();
    EXPECT_EQ(interpreter.internConstant(seven), 0);
    EXPECT_EQ(interpreter.constants.size(), 1);
}

TEST(InterpreterTest, ALargePoolKeepsOneEntryPerDistinctConstant) {
    Interpreter interpreter;
    constexpr int COUNT = 50000;
    Variable value;
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < COUNT; i++) {
            value.setInt(i);
            // Int i and float i alternate, so they sit at 2i and 2i + 1: int 3 at 6, float 3 at 7.
            // Every whole number up to 50000 is exact as a float, so no two floats merge. The
            // second round expects the same indexes and must add nothing, which the final size of
            // 100000 confirms.
            ASSERT_EQ(interpreter.internConstant(value), 2 * i);
            value.setFloat(static_cast<float>(i));
            ASSERT_EQ(interpreter.internConstant(value), 2 * i + 1);
        }
    }
    EXPECT_EQ(interpreter.constants.size(), 2 * COUNT);
}

}  // namespace
