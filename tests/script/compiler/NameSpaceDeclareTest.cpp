// Declarations: the name test with its messages, overloads by argument
// count, the per-kind limits, what each declaration adds to the scope and to
// the Interpreter's tables, attributes, using lists and renames.
#include <cmath>

#include "NameSpaceTestSupport.h"

using namespace Orvanel;
using namespace NameSpaceTest;

namespace {

using NameSpaceDeclareTest = ScopeFixture;

// One declaring operation by name, as the messages spell it.
struct Declaration {
    // The spelling matters at run time as well: tests build the expected text from it, as in
    // "NameSpace::" plus operation plus "(): ...", so it must match the method's name in the
    // message exactly.
    const char *operation;
    // Returns what the operation returned. That is an id made of index and scope for five of the
    // kinds, but a pool index for addConstant, so callers can't treat all results alike.
    std::function<int(NameSpace &, const char *)> declare;
};

// The order of this table is part of its contract. TakenNameIsRefusedByEveryDeclaration pairs it
// with taken[] by index, and EachKindStopsAtItsLimit pairs it with cases[] the same way, so a new
// kind must be inserted at the same place in all three.
const std::vector<Declaration> &declarations() {
    static const std::vector<Declaration> all = {
        {"addConstant",
         [](NameSpace &s, const char *n) {
             // Every constant declared through this table has the value 7. Equal values share one
             // pool index, so thousands of names add a single constant to the Interpreter, and the
             // returned number says nothing about the entry's position in the scope.
             Variable value;
             value.setInt(7);
             return s.addConstant(n, value);
         }},
        {"addVariable", [](NameSpace &s, const char *n) { return s.addVariable(Variable::INT, -1, n); }},
        {"addArray", [](NameSpace &s, const char *n) { return s.addArray(Variable::INT, -1, n); }},
        {"addFunction", [](NameSpace &s, const char *n) { return s.addFunction(n, 0); }},
        {"addClass", [](NameSpace &s, const char *n) { return s.addClass(n); }},
        {"addTemplate", [](NameSpace &s, const char *n) { return s.addTemplate(n, 0); }},
    };
    return all;
}

// Joins the pieces into an owned string. The pointers are read only during the call, so c_str() of
// a temporary made in the same expression may be passed, as the limit test does with
// std::to_string.
std::string text(std::initializer_list<const char *> parts) {
    std::string result;
    for (const char *part : parts) result.append(part);
    return result;
}

std::string numbered(const char *prefix, int n) { return std::string(prefix).append(std::to_string(n)); }

// Sums the six tables that share the name test. Comparing this one number before and after a
// refused call shows that no table gained an entry, whichever kind was tried.
int entryCount(const NameSpace &s) {
    return s.constants.size() + s.variables.size() + s.arrays.size() + s.functions.size() + s.classes.size() +
           s.templates.size();
}

// Every kind collides with every kind and with the reserved words, and the
// scope stays unchanged; the same name in a nested scope is accepted.
TEST_F(NameSpaceDeclareTest, TakenNameIsRefusedByEveryDeclaration) {
    // One name for each kind, in the order of declarations(): "k" becomes the constant, "v" the
    // variable, "a" the array, "f" the function, "C" the class and "T" the template.
    const char *taken[] = {"k", "v", "a", "f", "C", "T"};
    for (size_t i = 0; i < declarations().size(); i++) declarations()[i].declare(*global, taken[i]);
    // The three counts are taken after the six entries exist, so the differences checked at the
    // end come only from the loop below.
    const int constantsBefore = interpreter.constants.size();
    const int arraysBefore = interpreter.userArrays.size();
    const int classesBefore = interpreter.userClasses.size();
    for (const Declaration &d : declarations()) {
        for (const char *name : {"k", "v", "a", "C", "wait", "get_analyze", "void", "this"}) {
            // Functions and templates may overload their own kind.
            if ((std::string(d.operation) == "addFunction" && std::string(name) == "f") ||
                (std::string(d.operation) == "addTemplate" && std::string(name) == "T")) {
                continue;
            }
            SCOPED_TRACE(std::string(d.operation) + " " + name);
            EXPECT_EQ(thrown([&] { d.declare(*global, name); }),
                      text({"NameSpace::", d.operation, "(): name \"", name, "\" is already defined\n"}));
            // Six is one entry for each kind from the setup. It is checked after each refusal, so
            // a declaration that appended first and tested the name later would fail here.
            EXPECT_EQ(entryCount(*global), 6);
            bool reserved = std::string(name) == "wait" || std::string(name) == "get_analyze" ||
                            std::string(name) == "void" || std::string(name) == "this";
            if (!reserved) {
                // A fresh scope for each pair of operation and name. With a shared one, the second
                // operation would collide with the entry that the first had just made.
                NameSpace *inner = scope(global);
                EXPECT_EQ(thrown([&] { d.declare(*inner, name); }), "");
            }
        }
    }
    // The accepted addConstant calls in nested scopes all carry 7, which the setup already put in
    // the pool, so the pool doesn't grow.
    EXPECT_EQ(interpreter.constants.size(), constantsBefore);
    // Four names of the list are not reserved ("k", "v", "a", "C"), and each is accepted once by
    // addArray in a nested scope. That makes four new arrays; the refused calls add none. The
    // class count follows in the same way.
    EXPECT_EQ(interpreter.userArrays.size(), arraysBefore + 4);
    EXPECT_EQ(interpreter.userClasses.size(), classesBefore + 4);
}

TEST_F(NameSpaceDeclareTest, CheckNameReportsWhatIsTakenHere) {
    global->addVariable(Variable::INT, -1, "x");
    NameSpace *inner = scope(global);
    // taken is the exact return value: 1 for a name held by this scope or reserved, 0 for a free
    // one. Null and empty names count as free, and the comparison is case sensitive, so "Void"
    // passes although "void" is reserved.
    struct Case {
        NameSpace *scope;
        const char *name;
        int taken;
    } cases[] = {
        {global, "x", 1},          {global, "y", 0},      {inner, "x", 0},  // parents are not looked at
        {global, nullptr, 0},      {global, "", 0},       {inner, "while", 1},
        {inner, "get_memory_usage", 1}, {inner, "a:b", 0}, {inner, "Void", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.scope->checkName(c.name), c.taken);
    }
    EXPECT_EQ(interpreter.reservedWords.size(), 98);
}

// "::" is refused by every declaration of a named entry; one ':' is not.
TEST_F(NameSpaceDeclareTest, QualifiedNamesAreRefusedSingleColonPasses) {
    for (const Declaration &d : declarations()) {
        SCOPED_TRACE(d.operation);
        for (const char *name : {"a::b", "::a", "a::"}) {
            EXPECT_EQ(thrown([&] { d.declare(*global, name); }), text({"NameSpace::checkName(): bad name \"", name, "\"\n"}));
        }
        // The bad name is rejected before any table is touched, so global is still empty after
        // three attempts by each kind.
        EXPECT_EQ(entryCount(*global), 0);
    }
    for (size_t i = 0; i < declarations().size(); i++) {
        // The index makes the names differ, "a:0" to "a:5". All six go into one scope, where a
        // repeated name would be refused for being taken and hide what is tested here.
        std::string name = numbered("a:", static_cast<int>(i));
        EXPECT_NO_THROW(declarations()[i].declare(*global, name.c_str()));
    }
}

// Unnamed entries pass the name test any number of times.
TEST_F(NameSpaceDeclareTest, UnnamedEntriesAreAllAccepted) {
    NameSpace *s = scope(global);
    // The id combines the entry's index in its own table with the scope's id. Indexes run
    // separately for each kind, which is why the first array below gets index 0 again after three
    // variables.
    EXPECT_EQ(s->addVariable(Variable::INT, -1, nullptr), NameSpace::makeID(0, s->id));
    EXPECT_EQ(s->addVariable(Variable::INT, -1, nullptr), NameSpace::makeID(1, s->id));
    EXPECT_EQ(s->addVariable(Variable::INT, -1, ""), NameSpace::makeID(2, s->id));
    EXPECT_EQ(s->addArray(Variable::INT, -1, nullptr), NameSpace::makeID(0, s->id));
    EXPECT_EQ(s->addArray(Variable::INT, -1, nullptr), NameSpace::makeID(1, s->id));
    // A null name is stored as an empty string, so code that reads the name back gets a valid
    // pointer.
    EXPECT_STREQ(s->variables[0].name.get(), "");
    EXPECT_EQ(s->variables.size(), 3);
}

// Only the first function of the name decides, by its argument records.
TEST_F(NameSpaceDeclareTest, OverloadsAreComparedWithTheFirstOfTheName) {
    // Each string in the list stands for one argument, and its text is the default value; an empty
    // one means no default. The first f therefore has one argument and the second has two.
    declareFunction(global, "f", {""});
    declareFunction(global, "f", {"", ""});
    EXPECT_EQ(thrown([&] { global->addFunction("f", 1); }),
              "NameSpace::addFunction(): \"f\" function with 1 arguments is already defined\n");
    // The second f is never compared.
    EXPECT_EQ(global->addFunction("f", 2), NameSpace::makeID(2, 0));
    EXPECT_EQ(global->functions.size(), 3);
    // The address table grows in step with the function table, so one index serves both.
    EXPECT_EQ(global->functionAddresses.size(), 3);

    global->addVariable(Variable::INT, -1, "v");
    EXPECT_EQ(thrown([&] { global->addFunction("v", 1); }),
              "NameSpace::addFunction(): name \"v\" is already defined\n");

    global->addTemplate("T", 0);
    // The count given to addTemplate is only compared and creates no records. The record is
    // appended by hand so that the first T has one argument and the next call with 1 collides.
    global->templates[0].arguments.append(String("a"));
    EXPECT_EQ(thrown([&] { global->addTemplate("T", 1); }),
              "NameSpace::addTemplate(): \"T\" template with 1 arguments is already defined\n");
    EXPECT_EQ(global->addTemplate("T", 2), NameSpace::makeID(1, 0));
    EXPECT_EQ(thrown([&] { global->addTemplate("v", 0); }),
              "NameSpace::addTemplate(): name \"v\" is already defined\n");
}

// Functions and classes stop at 8192 (a larger index would make a negative
// id that reads as an extern function or class); the others at 16383.
TEST_F(NameSpaceDeclareTest, EachKindStopsAtItsLimit) {
    // limit is the number of entries that must be accepted; the call after that must throw. The
    // rows follow the order of declarations(), because the loop reads both by the same index.
    struct Case {
        const char *operation;
        const char *kind;
        int limit;
    } cases[] = {
        {"addConstant", "constant", 16383}, {"addVariable", "variable", 16383}, {"addArray", "array", 16383},
        {"addFunction", "function", 8192},  {"addClass", "class", 8192},        {"addTemplate", "template", 16383},
    };
    for (size_t i = 0; i < declarations().size(); i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.operation);
        // The limits hold per scope, so each kind is filled in a scope of its own and starts from
        // zero entries.
        NameSpace *s = scope(global);
        const Declaration &d = declarations()[i];
        int last = -1;
        for (int n = 0; n < c.limit; n++) last = d.declare(*s, numbered("n", n).c_str());
        // Constants are left out because addConstant returns the pool index, which is the same for
        // all 16383 names here. For the other kinds the last id must hold index limit - 1 and must
        // not equal -1, the value used for "none".
        if (i != 0) {
            EXPECT_EQ(NameSpace::indexOf(last), c.limit - 1);
            EXPECT_NE(last, -1);
        }
        // Functions and classes never reach bit 31.
        if (c.limit == 8192) {
            EXPECT_GE(last, 0);
        }
        // Arrays and classes also own a record in the Interpreter. The counts are taken when the
        // scope is full, to show that the refused call doesn't leave a record without an entry.
        const int arrays = interpreter.userArrays.size(), records = interpreter.userClasses.size();
        EXPECT_EQ(thrown([&] { d.declare(*s, "one_more"); }),
                  text({"NameSpace::", c.operation, "(): maximum ", c.kind, " count per namespace is ",
                        std::to_string(c.limit).c_str(), "\n"}));
        EXPECT_EQ(entryCount(*s), c.limit);
        EXPECT_EQ(interpreter.userArrays.size(), arrays);
        EXPECT_EQ(interpreter.userClasses.size(), records);
        // These pairs of tables are read with a shared index, so a refusal must not lengthen one
        // and leave the other. The sizes are compared for every kind, since no declaration may
        // break the pairing.
        EXPECT_EQ(s->values.size(), s->variables.size());
        EXPECT_EQ(s->arrayIDs.size(), s->arrays.size());
        EXPECT_EQ(s->functionAddresses.size(), s->functions.size());
    }
}

// Values start as the type's default; objects as null references naming
// their class.
TEST_F(NameSpaceDeclareTest, VariableValueStartsAsTypeDefault) {
    NameSpace *s = scope(global);
    // The private flag is a state of the scope that each later declaration copies into its entry.
    // Only "text" is declared while it is 1, so entry 0 is private and entry 1 is not.
    s->setPrivate(1);
    int text = s->addVariable(Variable::STRING, -1, "text");
    s->setPrivate(0);
    int object = s->addVariable(Variable::USER_CLASS, 5, "object");
    int native = s->addVariable(Variable::EXTERN_CLASS, 2, "native");
    int number = s->addVariable(Variable::DOUBLE, 9, "number");
    const Variable &t = s->values[NameSpace::indexOf(text)];
    EXPECT_EQ(t.type, Variable::STRING);
    EXPECT_STREQ(t.getStringSafe(), "");
    const Variable &o = s->values[NameSpace::indexOf(object)];
    EXPECT_EQ(o.type, Variable::USER_CLASS);
    // The class number passed to addVariable is stored in the value itself, while object -1 marks
    // the null reference. The class need not exist for this: no class 5 was declared here.
    EXPECT_EQ(o.payload.handle.classID, 5);
    EXPECT_EQ(o.payload.handle.object, -1);
    const Variable &e = s->values[NameSpace::indexOf(native)];
    EXPECT_EQ(e.type, Variable::EXTERN_CLASS);
    EXPECT_EQ(e.payload.handle.classID, 2);
    EXPECT_EQ(s->values[NameSpace::indexOf(number)].type, Variable::DOUBLE);
    EXPECT_EQ(s->variables[0].privateFlag, 1);
    EXPECT_EQ(s->variables[1].privateFlag, 0);
    EXPECT_EQ(s->variables[0].attribute, -1);
    EXPECT_EQ(s->variables[0].used, 0);

    // Types below and above the valid range are both refused, with the number in the message. Both
    // operations use the same name, which also shows that a refused declaration doesn't take the
    // name.
    for (int type : {-1, 21, 100}) {
        EXPECT_EQ(thrown([&] { s->addVariable(type, -1, "bad"); }),
                  numbered("NameSpace::addVariable(): unknown type ", type).append("\n"));
        EXPECT_EQ(thrown([&] { s->addArray(type, -1, "bad"); }),
                  numbered("NameSpace::addArray(): unknown type ", type).append("\n"));
    }
    EXPECT_EQ(s->variables.size(), 4);
    EXPECT_EQ(s->arrays.size(), 0);
}

// A new array goes to the end of the array table, unconstructed, even when
// ids freed at run time are waiting for reuse.
TEST_F(NameSpaceDeclareTest, ArrayIsAppendedToArrayTable) {
    // Two run-time ids, the first freed again.
    interpreter.userArrays.append(nullptr);
    // The table now has two slots, 0 and 1, and slot 0 is listed as free. An allocation that
    // reused ids would pick 0, while a declaration must take 2.
    interpreter.userArrays.append(nullptr);
    interpreter.freeArrayIds.append(0);
    ASSERT_EQ(interpreter.freeArrayIds.size(), 1);
    NameSpace *s = scope(global);
    s->setPrivate(1);
    int id = s->addArray(Variable::USER_CLASS, 12, "items");
    EXPECT_EQ(id, NameSpace::makeID(0, s->id));
    ASSERT_EQ(interpreter.userArrays.size(), 3);
    // The symbol id and the array id are different numbers. The entry is index 0 in its scope,
    // while arrayIDs maps that index to slot 2 of the Interpreter's table.
    EXPECT_EQ(s->arrayIDs[0], 2);
    UserArray *array = interpreter.userArrays[2];
    // The element type and class are recorded at declaration, but the array's own type stays
    // UNDEFINED until it is constructed.
    EXPECT_EQ(array->type, UserArray::UNDEFINED);
    EXPECT_EQ(array->elementType, Variable::USER_CLASS);
    EXPECT_EQ(array->classID, 12);
    EXPECT_EQ(array->interpreter, &interpreter);
    EXPECT_EQ(s->arrays[0].privateFlag, 1);
    EXPECT_EQ(interpreter.freeArrayIds.size(), 1);
}

// The class record is bound to the Interpreter, knows its symbol id and
// has no base; the entry holds the record's index and waits for a body.
TEST_F(NameSpaceDeclareTest, ClassAppendsItsRecord) {
    NameSpace *s = scope(global);
    // A is declared first so that B lands at index 1 in both the scope and the Interpreter's
    // table. With a single class, index 0 would also match a field that was merely zeroed.
    s->addClass("A");
    int id = s->addClass("B");
    const NameSpace::ClassEntry &entry = s->classes[1];
    ASSERT_EQ(entry.userClass, 1);
    ASSERT_EQ(interpreter.userClasses.size(), 2);
    UserClass *record = interpreter.userClasses[1];
    EXPECT_EQ(record->classID, id);
    EXPECT_EQ(record->baseClassID, -1);
    EXPECT_EQ(record->interpreter, &interpreter);
    EXPECT_EQ(entry.start, -1);
    EXPECT_EQ(entry.end, -1);
    EXPECT_EQ(entry.space, nullptr);
    EXPECT_EQ(entry.attribute, -1);
}

TEST_F(NameSpaceDeclareTest, FunctionAndTemplateEntriesStartDeclaredOnly) {
    NameSpace *s = scope(global);
    s->setPrivate(1);
    s->addFunction("run", 0);
    s->addTemplate("T", 0);
    const NameSpace::FunctionEntry &f = s->functions[0];
    EXPECT_EQ(f.start, -1);
    EXPECT_EQ(f.end, -1);
    EXPECT_EQ(f.depth, 0);
    EXPECT_EQ(f.space, nullptr);
    EXPECT_EQ(f.arguments.size(), 0);
    EXPECT_EQ(f.type.size(), 0);
    EXPECT_EQ(f.privateFlag, 1);
    EXPECT_EQ(s->templates[0].privateFlag, 1);
    EXPECT_EQ(s->templates[0].body.size(), 0);
    // The address data sits in a table beside functions and starts at -1, like start and end, so
    // an entry without a body can't be mistaken for one that begins at position 0.
    EXPECT_EQ(s->functionAddressData[0], -1);
    EXPECT_EQ(s->isPrivate("run"), 1);
    EXPECT_EQ(s->isPrivate("T"), 1);
    // A name that is not found is reported as not private, without a message.
    EXPECT_EQ(s->isPrivate("missing"), 0);
}

// Argument tables hold at most 127 records and never wrap their count.
TEST_F(NameSpaceDeclareTest, ArgumentTablesStopAt127) {
    // The reference points into the scope's function table. No function is added while it is in
    // use, which keeps it valid.
    NameSpace::FunctionEntry &f = global->functions[NameSpace::indexOf(global->addFunction("f", 0))];
    for (int i = 0; i < 127; i++) f.arguments.append(NameSpace::Argument());
    // The 128th append must throw and leave the size at 127. The text of the message is not fixed
    // here, only that there is one.
    EXPECT_NE(thrown([&] { f.arguments.append(NameSpace::Argument()); }), "");
    EXPECT_EQ(f.arguments.size(), 127);
    NameSpace::TemplateEntry &t = global->templates[NameSpace::indexOf(global->addTemplate("T", 0))];
    for (int i = 0; i < 127; i++) t.arguments.append(String("a"));
    EXPECT_NE(thrown([&] { t.arguments.append(String("b")); }), "");
    EXPECT_EQ(t.arguments.size(), 127);
}

// Equal values share one pool index across scopes; identity is by bits, so
// -0.0 and 0.0, and vectors a hair apart, are different constants.
TEST_F(NameSpaceDeclareTest, ConstantsInternByExactValue) {
    // A second scope lets the test tell sharing across the whole Interpreter from sharing inside
    // one scope.
    NameSpace *other = scope(global);
    Variable a, b;
    a.setDouble(2.5);
    b.setDouble(2.5);
    const int first = global->addConstant("PI_ISH", a);
    EXPECT_EQ(other->addConstant("ALSO", b), first);
    EXPECT_EQ(global->constants[0].index, first);
    EXPECT_EQ(global->getConstant("PI_ISH"), first);

    // 0.0 == -0.0 is true in C++, so a pool that compared with == would merge the two and lose the
    // sign of the second constant.
    Variable zero, negativeZero;
    zero.setDouble(0.0);
    negativeZero.setDouble(-0.0);
    const int z = global->addConstant("Z", zero);
    EXPECT_NE(global->addConstant("NZ", negativeZero), z);

    Variable v1, v2;
    Math::vec3 p, q;
    p.x = q.x = 1.0f;
    p.y = q.y = 2.0f;
    p.z = 3.0f;
    // Floats between 2 and 4 are 2^-22 apart, about 2.4e-7, so this is the nearest value above 3.
    // A comparison with a tolerance of 1e-6 would take both vectors for one constant.
    q.z = std::nextafter(3.0f, 4.0f);  // less than 1e-6 away
    v1.setVec3(p);
    v2.setVec3(q);
    const int first3 = global->addConstant("V1", v1);
    EXPECT_NE(global->addConstant("V2", v2), first3);

    Variable text;
    text.setString("hello");
    const int t = global->addConstant("S1", text);
    EXPECT_EQ(other->addConstant("S2", text), t);
    // The six are 2.5, 0.0, -0.0, the two vectors and "hello". ALSO and S2 repeat values and add
    // nothing.
    EXPECT_EQ(interpreter.constants.size(), 6);

    EXPECT_EQ(thrown([&] { global->addConstant("Z", zero); }),
              "NameSpace::addConstant(): name \"Z\" is already defined\n");
    // The refused Z repeats a value that is in the pool already, so the size must still be six.
    EXPECT_EQ(interpreter.constants.size(), 6);
}

TEST_F(NameSpaceDeclareTest, AttributesAreKeptOncePerScope) {
    // No attribute is written as -1, the same mark a new entry's attribute field starts with, and
    // the empty name takes no slot in the table.
    EXPECT_EQ(global->addAttribute(nullptr), -1);
    EXPECT_EQ(global->addAttribute(""), -1);
    EXPECT_EQ(global->attributes.size(), 0);
    for (int i = 0; i < 127; i++) ASSERT_EQ(global->addAttribute(numbered("attr", i).c_str()), i);
    // The table is full at this point. A known name must still give its index, so the search for
    // an existing attribute has to come before the test of the limit.
    EXPECT_EQ(global->addAttribute("attr5"), 5);
    EXPECT_EQ(global->addAttribute("attr126"), 126);
    EXPECT_EQ(thrown([&] { global->addAttribute("attr127"); }),
              "NameSpace::addAttribute(): maximum attributes count per namespace is 127\n");
    EXPECT_EQ(global->attributes.size(), 127);
    EXPECT_STREQ(global->getAttributeName(126), "attr126");
    // Indexes just outside the table, 127 and -1, give null instead of reading past either end.
    EXPECT_EQ(global->getAttributeName(127), nullptr);
    EXPECT_EQ(global->getAttributeName(-1), nullptr);
    // Another scope has a table of its own.
    EXPECT_EQ(scope(global)->addAttribute("attr127"), 0);
}

TEST_F(NameSpaceDeclareTest, UsingListsHoldEachScopeOnce) {
    NameSpace *u = scope(global, "u");
    NameSpace *w = scope(global, "w");
    NameSpace *inner = scope(global);
    global->addUsing(u);
    global->addUsing(w);
    // The repeated scope and the null one below are ignored without a message, and the first
    // position of u is kept. The order matters because lookups go through the list.
    global->addUsing(u);
    global->addUsing(nullptr);
    ASSERT_EQ(global->usings.size(), 2);
    EXPECT_EQ(global->usings[0], u);
    EXPECT_EQ(global->usings[1], w);
    inner->addUsing(u);
    EXPECT_EQ(inner->usings.size(), 1);
}

// A rename keeps the entry's id, value and marks; lookups follow the new name.
TEST_F(NameSpaceDeclareTest, RenameKeepsTheEntry) {
    NameSpace *body = scope(global);
    int a = body->addVariable(Variable::INT, -1, "a");
    body->addVariable(Variable::INT, -1, "b");
    int list = body->addArray(Variable::INT, -1, "list");
    body->addFunction("f", 0);
    body->values[0].setInt(11);
    // This call is needed for its side effect as well: it sets the entry's used mark, which is
    // checked again after the rename.
    ASSERT_EQ(body->isVariable("a"), 1);

    EXPECT_EQ(body->renameVariable("a", "alpha"), 1);
    EXPECT_EQ(body->getVariableID("alpha"), a);
    EXPECT_EQ(body->isVariable("a"), 0);
    EXPECT_EQ(body->values[0].scalar.i, 11);
    EXPECT_EQ(body->variables[0].used, 1);
    EXPECT_EQ(body->renameArray("list", "items"), 1);
    EXPECT_EQ(body->getArrayID("items"), list);
    // The old name is free again after the rename, so the scope can declare it anew.
    EXPECT_EQ(body->checkName("list"), 0);

    // The rows cover two failures: the new name is taken by an entry of any kind or reserved, or
    // the old name is not an entry of the right kind. "items" is an array, so renameVariable can't
    // find it.
    struct Case {
        std::function<int()> call;
        const char *message;
    } cases[] = {
        {[&] { return body->renameVariable("alpha", "b"); }, "NameSpace::renameVariable(): name \"b\" is already defined\n"},
        {[&] { return body->renameVariable("alpha", "f"); }, "NameSpace::renameVariable(): name \"f\" is already defined\n"},
        {[&] { return body->renameVariable("alpha", "int"); }, "NameSpace::renameVariable(): name \"int\" is already defined\n"},
        {[&] { return body->renameVariable("zeta", "eta"); }, "NameSpace::renameVariable(): can't find \"zeta\" variable\n"},
        {[&] { return body->renameVariable("items", "eta"); }, "NameSpace::renameVariable(): can't find \"items\" variable\n"},
        {[&] { return body->renameArray("items", "alpha"); }, "NameSpace::renameArray(): name \"alpha\" is already defined\n"},
        {[&] { return body->renameArray("alpha", "eta"); }, "NameSpace::renameArray(): can't find \"alpha\" array\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(thrown([&] { c.call(); }), c.message);
    // After all the failed calls both entries still have the names from the successful renames.
    EXPECT_STREQ(body->variables[0].name.get(), "alpha");
    EXPECT_STREQ(body->arrays[0].name.get(), "items");
}

}  // namespace
