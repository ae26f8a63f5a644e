// Lookups through a small program's scope tree: own tables, base classes
// with and without their enclosing scopes, parents, using lists, qualified
// names, the is family's shadowing and marks, the argument-count passes of
// functions, and the walks over the tree.
#include "NameSpaceTestSupport.h"

using namespace Orvanel;
using namespace NameSpaceTest;

namespace {

// global                      g, shared, both, gx; f() { array gx; }; using u
//   ns                        x; using w
//     A (class)               run() { }
//     inner                   deep
//     block (unnamed)
//   nsBase                    hidden, both; using z
//     Base (class)            member, shared
//   Derived : nsBase::Base    method() { }
//   u                         fromU; using v
//   v                         fromV
//   w                         fromW
//   z                         fromZ
class NameSpaceLookupTest : public ScopeFixture {
protected:
    // The order of the declarations matters. Base must exist before Derived asks for its id, and
    // the tests on tree order rely on A, inner and block being created in this sequence under ns.
    NameSpaceLookupTest() {
        g = global->addVariable(Variable::INT, -1, "g");
        globalShared = global->addVariable(Variable::INT, -1, "shared");
        globalBoth = global->addVariable(Variable::INT, -1, "both");
        gx = global->addVariable(Variable::INT, -1, "gx");
        fBody = declareFunction(global, "f");
        // The function's array has the same name as the global variable gx. It gives the is family
        // a nearer entry of another kind to stop at, while the get family goes on to the variable.
        fBody->addArray(Variable::INT, -1, "gx");

        ns = scope(global, "ns");
        x = ns->addVariable(Variable::INT, -1, "x");
        aBody = declareClass(ns, "A");
        runBody = declareFunction(aBody, "run");
        run = aBody->getFunctionID("run");
        inner = scope(ns, "inner");
        deep = inner->addVariable(Variable::INT, -1, "deep");
        block = scope(ns);

        nsBase = scope(global, "nsBase");
        hidden = nsBase->addVariable(Variable::INT, -1, "hidden");
        // No id is kept for this one: a lookup of "both" from Derived must end at the global
        // variable, so this entry is only here to be passed over.
        nsBase->addVariable(Variable::INT, -1, "both");
        baseBody = declareClass(nsBase, "Base");
        member = baseBody->addVariable(Variable::INT, -1, "member");
        baseShared = baseBody->addVariable(Variable::INT, -1, "shared");
        // Derived sits directly under global while its base lives in nsBase. This separates the
        // two ways outward: Derived's own parents, and the base with the scope around it.
        derivedBody = declareClass(global, "Derived", nsBase->getClassID("Base"));
        methodBody = declareFunction(derivedBody, "method");

        u = scope(global, "u");
        v = scope(global, "v");
        w = scope(global, "w");
        z = scope(global, "z");
        fromU = u->addVariable(Variable::INT, -1, "fromU");
        v->addVariable(Variable::INT, -1, "fromV");
        fromW = w->addVariable(Variable::INT, -1, "fromW");
        fromZ = z->addVariable(Variable::INT, -1, "fromZ");
        global->addUsing(u);
        // u uses v, and only u does. A search that followed using lists from one scope to the next
        // would reach fromV through global and u.
        u->addUsing(v);
        ns->addUsing(w);
        nsBase->addUsing(z);
    }

    // Every scope's parent, to prove lookups put back what they cut.
    std::vector<std::pair<NameSpace *, NameSpace *>> parents() {
        // getChildren puts the starting scope in the list as well, so the pair for global itself
        // is included and a changed parent of the root would show too.
        Vector<NameSpace *> all;
        global->getChildren(all);
        std::vector<std::pair<NameSpace *, NameSpace *>> links;
        for (NameSpace *s : all) links.emplace_back(s, s->parent);
        return links;
    }

    // The scopes are plain pointers into the tree. The fixture reads them and doesn't free them
    // here.
    NameSpace *fBody, *ns, *aBody, *runBody, *inner, *block, *nsBase, *baseBody, *derivedBody, *methodBody;
    NameSpace *u, *v, *w, *z;
    int g, globalShared, globalBoth, gx, x, run, deep, hidden, member, baseShared, fromU, fromW, fromZ;
};

// Returned without a message when the name is null or its qualifier can't be found. A name that is
// missing in a scope that was found throws instead.
const int NOT_FOUND = -1;

// getVariableID through every step of the search; expected is an id, or
// NOT_FOUND without a message, or the message.
TEST_F(NameSpaceLookupTest, VariableSearchOrder) {
    // "shared" and "both" fix the order between them. From method, Base's "shared" wins over the
    // global one because the base is searched before going outward. From Derived, the global
    // "both" wins over nsBase's because Derived's own parents come before the scope around the
    // base. When message is set the id is not compared, so those rows carry 0.
    struct Case {
        const char *what;
        NameSpace *from;
        const char *name;
        int id;
        const char *message;
    } cases[] = {
        {"own table", global, "g", g, nullptr},
        {"parent", runBody, "x", x, nullptr},
        {"parents up to the root", runBody, "g", g, nullptr},
        {"base member from a method", methodBody, "member", member, nullptr},
        {"base member before a global of the name", methodBody, "shared", baseShared, nullptr},
        {"base's enclosing scope after the base", derivedBody, "hidden", hidden, nullptr},
        {"own enclosing scopes before the base's", derivedBody, "both", globalBoth, nullptr},
        {"using list of an ancestor", runBody, "fromU", fromU, nullptr},
        {"using is not transitive", runBody, "fromV", 0, "NameSpace::getVariableID(): can't find \"fromV\" variable\n"},
        {"using lists only at the outermost level", derivedBody, "fromZ", 0,
         "NameSpace::getVariableID(): can't find \"fromZ\" variable\n"},
        {"using list of the base's scope from inside it", baseBody, "fromZ", fromZ, nullptr},
        {"root only", runBody, "::g", g, nullptr},
        {"root only, not the scopes on the way", runBody, "::x", 0,
         "NameSpace::getVariableID(): can't find \"x\" variable\n"},
        {"root's using list", block, "::fromU", fromU, nullptr},
        {"qualified", global, "ns::x", x, nullptr},
        {"qualified through two namespaces", global, "ns::inner::deep", deep, nullptr},
        {"qualifier is the scope's own name", inner, "inner::deep", deep, nullptr},
        {"qualifier found from a parent", runBody, "inner::deep", deep, nullptr},
        {"qualifier scope's using list", global, "ns::fromW", fromW, nullptr},
        {"qualifier scope's parent is cut", global, "ns::g", 0, "NameSpace::getVariableID(): can't find \"g\" variable\n"},
        {"missing qualifier", global, "nope::x", NOT_FOUND, nullptr},
        {"missing inner qualifier", global, "ns::nope::x", NOT_FOUND, nullptr},
        {"message names the rest", runBody, "ns::missing", 0,
         "NameSpace::getVariableID(): can't find \"missing\" variable\n"},
        {"unknown", block, "nowhere", 0, "NameSpace::getVariableID(): can't find \"nowhere\" variable\n"},
        {"null", block, nullptr, NOT_FOUND, nullptr},
    };
    // Taken once before the searches, since each of them must leave the tree exactly as it was.
    const auto links = parents();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value other than NOT_FOUND, so a call that threw and assigned nothing can't
        // be taken for a quiet miss.
        int id = -2;
        std::string message = thrown([&] { id = c.from->getVariableID(c.name); });
        if (c.message) {
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_EQ(message, "");
            EXPECT_EQ(id, c.id);
        }
        // A qualified lookup cuts the scope's parent for the time of the search. If one was not
        // put back, every later row would search a broken tree, so the test stops here, and it
        // checks after misses and throws too.
        ASSERT_EQ(parents(), links);
    }
}

// Class bodies and namespaces serve as qualifiers for every kind.
TEST_F(NameSpaceLookupTest, QualifiedNamesOfEveryKind) {
    Variable value;
    value.setInt(3);
    // For a constant the result is its index in the shared pool, not an id with a scope, and the
    // qualified getConstant below must return that same index.
    const int constant = ns->addConstant("LIMIT", value);
    const int list = aBody->addArray(Variable::INT, -1, "list");
    const int inside = inner->addClass("Inside");
    const int tmpl = inner->addTemplate("Pair", 0);
    EXPECT_EQ(global->getFunctionID("ns::A::run"), run);
    // The qualifier A is found from ns, which holds the class, and run has no arguments, so a
    // count of 0 matches exactly.
    EXPECT_EQ(ns->getFunctionID("A::run", 0), run);
    // The search starts inside A's own method. The qualifier is looked for outward from there
    // until ns, where A is declared, gives the class body.
    EXPECT_EQ(runBody->getArrayID("A::list"), list);
    EXPECT_EQ(global->getConstant("ns::LIMIT"), constant);
    EXPECT_EQ(block->getClassID("inner::Inside"), inside);
    EXPECT_EQ(global->getTemplateID("ns::inner::Pair", 0), tmpl);
    EXPECT_EQ(global->isFunction("ns::A::run"), 1);
    EXPECT_EQ(global->isClass("ns::inner::Inside"), 1);
    EXPECT_EQ(global->isConstant("ns::LIMIT"), 1);
    // The is family answers 0 when the qualifier is missing; it doesn't throw.
    EXPECT_EQ(global->isTemplate("nope::Pair"), 0);
}

TEST_F(NameSpaceLookupTest, EveryGetOperationHasItsMessage) {
    struct Case {
        std::function<int()> call;
        const char *message;
    } cases[] = {
        {[&] { return block->getVariableID("q"); }, "NameSpace::getVariableID(): can't find \"q\" variable\n"},
        {[&] { return block->getArrayID("q"); }, "NameSpace::getArrayID(): can't find \"q\" array\n"},
        {[&] { return block->getClassID("q"); }, "NameSpace::getClassID(): can't find \"q\" class\n"},
        {[&] { return block->getConstant("q"); }, "NameSpace::getConstant(): can't find \"q\" constant\n"},
        {[&] { return block->getFunctionID("q"); }, "NameSpace::getFunctionID(): can't find \"q\" function\n"},
        {[&] { return block->getFunctionID("q", 2); },
         "NameSpace::getFunctionID(): can't find \"q\" function with 2 arguments\n"},
        {[&] { return block->getTemplateID("q", 1); },
         "NameSpace::getTemplateID(): can't find \"q\" template with 1 arguments\n"},
        // A name of another kind does not satisfy the get family either.
        {[&] { return block->getArrayID("x"); }, "NameSpace::getArrayID(): can't find \"x\" array\n"},
    };
    // The results are dropped because each call is expected to throw. A call that returned would
    // give an empty message and fail the comparison.
    for (const Case &c : cases) EXPECT_EQ(thrown([&] { c.call(); }), c.message);
}

// The is family stops at a nearer name of any kind (or a reserved word);
// the get family looks past it.
TEST_F(NameSpaceLookupTest, IsFamilyShadowsGetFamilyDoesNot) {
    // The search starts at f's body, meets the array gx there and stops with 0. The next line asks
    // for the same name with getVariableID, which ignores the array and reaches the global
    // variable.
    EXPECT_EQ(fBody->isVariable("gx"), 0);
    EXPECT_EQ(fBody->getVariableID("gx"), gx);
    EXPECT_EQ(fBody->isArray("gx"), 1);

    // The two-argument f2 is in global and the one-argument f2 is nearer to block, in ns. Asking
    // isFunction for two arguments stops at ns and gives 0, while getFunctionID goes past it to
    // global.
    declareFunction(global, "f2", {"", ""});
    declareFunction(ns, "f2", {""});
    EXPECT_EQ(block->isFunction("f2", 2), 0);
    EXPECT_EQ(block->isFunction("f2"), 1);
    EXPECT_EQ(block->getFunctionID("f2", 2), global->getFunctionID("f2"));

    // Each row asks one question from one scope. Qualified names, using lists and base classes
    // work here as in the get family, but a miss of any sort, including a null or empty name, is a
    // plain 0.
    struct Case {
        NameSpace *from;
        std::function<int(NameSpace *)> ask;
        int expected;
    } cases[] = {
        {runBody, [](NameSpace *s) { return s->isVariable("x"); }, 1},
        {runBody, [](NameSpace *s) { return s->isVariable("::g"); }, 1},
        {runBody, [](NameSpace *s) { return s->isVariable("nope::g"); }, 0},
        {runBody, [](NameSpace *s) { return s->isVariable("fromU"); }, 1},
        {runBody, [](NameSpace *s) { return s->isVariable("fromV"); }, 0},
        {methodBody, [](NameSpace *s) { return s->isVariable("member"); }, 1},
        {block, [](NameSpace *s) { return s->isVariable("wait"); }, 0},
        {block, [](NameSpace *s) { return s->isFunction("call"); }, 0},
        {block, [](NameSpace *s) { return s->isClass("A"); }, 1},
        {block, [](NameSpace *s) { return s->isClass("x"); }, 0},
        {block, [](NameSpace *s) { return s->isVariable(nullptr); }, 0},
        {block, [](NameSpace *s) { return s->isVariable(""); }, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(c.ask(c.from), c.expected);
}

// Only the is family marks what it finds, wherever it finds it.
TEST_F(NameSpaceLookupTest, IsFamilyMarksVariablesAndArraysUsed) {
    EXPECT_EQ(ns->variables[0].used, 0);
    // The result is ignored: the call is made to show that getVariableID leaves the mark at 0.
    runBody->getVariableID("x");
    EXPECT_EQ(ns->variables[0].used, 0);
    EXPECT_EQ(runBody->isVariable("x"), 1);
    // The mark is set on the entry in ns, where x was found, although the question was asked from
    // run's body.
    EXPECT_EQ(ns->variables[0].used, 1);

    EXPECT_EQ(fBody->arrays[0].used, 0);
    EXPECT_EQ(fBody->isArray("gx"), 1);
    EXPECT_EQ(fBody->arrays[0].used, 1);
    // A shadowed search marks nothing further out.
    EXPECT_EQ(global->variables[NameSpace::indexOf(gx)].used, 0);
}

// Exact argument counts are tried over the whole scope before counts that
// defaults complete; the own scope still comes before the parent.
TEST_F(NameSpaceLookupTest, FunctionArgumentPasses) {
    NameSpace *s = scope(global);
    // The second and third arguments have defaults, so a call may pass one, two or three values.
    // Passing none leaves the first without a value, and four is more than it takes.
    declareFunction(s, "h", {"", "1", "2"});
    const int h = s->getFunctionID("h");
    for (int count : {1, 2, 3}) EXPECT_EQ(s->getFunctionID("h", count), h) << count;
    EXPECT_EQ(thrown([&] { s->getFunctionID("h", 0); }),
              "NameSpace::getFunctionID(): can't find \"h\" function with 0 arguments\n");
    EXPECT_EQ(thrown([&] { s->getFunctionID("h", 4); }),
              "NameSpace::getFunctionID(): can't find \"h\" function with 4 arguments\n");
    // isFunction wants the exact number of arguments and doesn't count defaults, so 1 fails here
    // although getFunctionID accepted it above.
    EXPECT_EQ(s->isFunction("h", 1), 0);
    EXPECT_EQ(s->isFunction("h", 3), 1);

    // A default in the middle does not make the later ones optional.
    declareFunction(s, "m", {"", "1", ""});
    // One value would leave the third argument empty, since only the second has a default. Every
    // argument after the given ones needs a default for the call to match.
    EXPECT_EQ(thrown([&] { s->getFunctionID("m", 1); }),
              "NameSpace::getFunctionID(): can't find \"m\" function with 1 arguments\n");

    NameSpace *first = scope(global);
    declareFunction(first, "k", {"", "5"});
    declareFunction(first, "k", {""});
    // Both functions can take one value: the first through its default, the second exactly. The
    // exact one wins although it has the higher index.
    EXPECT_EQ(first->getFunctionID("k", 1), NameSpace::makeID(1, first->id));
    // Without a count the first entry of the name is returned.
    EXPECT_EQ(first->getFunctionID("k"), NameSpace::makeID(0, first->id));
    NameSpace *second = scope(global);
    declareFunction(second, "k", {""});
    declareFunction(second, "k", {"", "5"});
    // The same two functions in the other order. The exact match is still chosen, so the result
    // depends on the argument count and not on the position.
    EXPECT_EQ(second->getFunctionID("k", 1), NameSpace::makeID(0, second->id));
    EXPECT_EQ(second->getFunctionID("k", 2), NameSpace::makeID(1, second->id));

    declareFunction(global, "p", {""});
    NameSpace *child = scope(global);
    declareFunction(child, "p", {"", "5"});
    // The global p matches one argument exactly, but the child's own p, completed by its default,
    // is taken first. Both passes finish in one scope before the parent is tried.
    EXPECT_EQ(child->getFunctionID("p", 1), NameSpace::makeID(0, child->id));
    EXPECT_EQ(child->getFunctionID("::p", 1), global->getFunctionID("p"));
}

TEST_F(NameSpaceLookupTest, TemplatesMatchTheirArgumentCount) {
    int one = global->addTemplate("Box", 1);
    // The argument records are added by hand, because addTemplate only compares the count it is
    // given. The first Box needs its record before the second is declared, as that comparison
    // reads it.
    global->templates[NameSpace::indexOf(one)].arguments.append(String("T"));
    int two = global->addTemplate("Box", 2);
    global->templates[NameSpace::indexOf(two)].arguments.append(String("K"));
    global->templates[NameSpace::indexOf(two)].arguments.append(String("V"));
    EXPECT_EQ(block->getTemplateID("Box", 1), one);
    EXPECT_EQ(block->getTemplateID("Box", 2), two);
    EXPECT_EQ(thrown([&] { block->getTemplateID("Box", 3); }),
              "NameSpace::getTemplateID(): can't find \"Box\" template with 3 arguments\n");
    EXPECT_EQ(block->isTemplate("Box"), 1);
    EXPECT_EQ(block->isTemplate("Box", 2), 1);
    // The count must be equal for templates. Left out, as two lines above, any Box will do.
    EXPECT_EQ(block->isTemplate("Box", 0), 0);
}

// A lookup in a scope tree with thousands of entries finds the first entry
// in index order, from the index as from a plain scan.
TEST_F(NameSpaceLookupTest, LargeScopeKeepsFirstInIndexOrder) {
    NameSpace *big = scope(global);
    for (int i = 0; i < 3000; i++) {
        std::string name = std::string("n").append(std::to_string(i));
        big->addVariable(Variable::INT, -1, ("v" + name).c_str());
        // Each round adds two functions of one name, with one argument at index 2 * i and with
        // none at 2 * i + 1. That gives 6000 functions, still under the limit of 8192 for a scope.
        declareFunction(big, name.c_str(), {""});
        big->addFunction(name.c_str(), 0);
    }
    // For i = 7 the variable is "vn7" at index 7, and the functions "n7" are at 14 and 15. Without
    // a count the lookup must give 14, the lower of the two.
    for (int i = 0; i < 3000; i += 7) {
        std::string name = std::string("n").append(std::to_string(i));
        ASSERT_EQ(big->getVariableID(("v" + name).c_str()), NameSpace::makeID(i, big->id));
        ASSERT_EQ(big->getFunctionID(name.c_str()), NameSpace::makeID(2 * i, big->id));
        ASSERT_EQ(big->getFunctionID(name.c_str(), 0), NameSpace::makeID(2 * i + 1, big->id));
    }
}

// A restoring cache fills the tables itself; lookups must see its entries,
// and a name changed in place is seen after invalidateIndex().
TEST_F(NameSpaceLookupTest, EntriesWrittenDirectlyAreFound) {
    // Made directly and not through the fixture, so the test owns it and must delete it.
    NameSpace *restored = new NameSpace();
    // The miss comes first on purpose. An index built by this search has no "late" in it, and the
    // entry appended afterwards must be found all the same.
    ASSERT_EQ(thrown([&] { restored->getVariableID("late"); }),
              "NameSpace::getVariableID(): can't find \"late\" variable\n");
    NameSpace::VariableEntry entry;
    entry.name = "late";
    restored->variables.append(std::move(entry));
    // Values run parallel to variables, so whoever fills the tables directly must append to both.
    restored->values.append(Variable());
    EXPECT_EQ(restored->getVariableID("late"), 0);
    // Writing the name in place leaves the table's size as it was, so nothing in the size shows
    // that the index is out of date. The call below has to say so.
    restored->variables[0].name = "renamed";
    restored->invalidateIndex();
    EXPECT_EQ(restored->isVariable("late"), 0);
    EXPECT_EQ(restored->isVariable("renamed"), 1);
    delete restored;
}

TEST_F(NameSpaceLookupTest, ScopeWalks) {
    // findScope: children, then class bodies, then the scope's own name, then outward.
    EXPECT_EQ(global->findScope("ns"), ns);
    // A class body is found by the name of its class, and the search from inside A's method
    // reaches the same body by going outward.
    EXPECT_EQ(ns->findScope("A"), aBody);
    EXPECT_EQ(runBody->findScope("A"), aBody);
    EXPECT_EQ(runBody->findScope("nsBase"), nsBase);
    EXPECT_EQ(inner->findScope("inner"), inner);
    // inner is a child of ns and not of global. The search goes outward from the starting scope
    // and doesn't descend into grandchildren.
    EXPECT_EQ(global->findScope("inner"), nullptr);
    // A declared class without a body names no scope yet.
    global->addClass("Later");
    EXPECT_EQ(block->findScope("Later"), nullptr);

    // findNameSpace: children only, by path.
    EXPECT_EQ(global->findNameSpace("ns"), ns);
    EXPECT_EQ(global->findNameSpace("ns::inner"), inner);
    // Unlike findScope, this doesn't try the scope's own name and doesn't go outward, so ns can't
    // find itself.
    EXPECT_EQ(ns->findNameSpace("ns"), nullptr);
    EXPECT_EQ(inner->findNameSpace("g"), nullptr);
    EXPECT_EQ(global->findNameSpace("ns::nope"), nullptr);

    // Function bodies and unnamed blocks add nothing to the full name: run's body gives the same
    // "ns::A::" as A itself. The root is the empty string, with no leading "::".
    struct Name {
        NameSpace *scope;
        const char *full;
    } names[] = {{global, ""}, {ns, "ns::"}, {aBody, "ns::A::"}, {runBody, "ns::A::"}, {block, "ns::"},
                 {inner, "ns::inner::"}};
    for (const Name &n : names) EXPECT_STREQ(n.scope->getFullName().get(), n.full);

    Vector<NameSpace *> list;
    // An entry is put in beforehand to show that getUsingList replaces the contents of the list.
    // The result holds w from ns and then u from global, nearest scope first, without v, which
    // only u uses.
    list.append(ns);
    runBody->getUsingList(list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], w);
    EXPECT_EQ(list[1], u);

    Vector<NameSpace *> tree;
    // getChildren, by contrast, appends: global stays in front. The scopes follow depth first,
    // each before its children and in order of creation, which makes one plus five entries.
    tree.append(global);
    ns->getChildren(tree);
    ASSERT_EQ(tree.size(), 6);
    NameSpace *order[] = {global, ns, aBody, runBody, inner, block};
    for (int i = 0; i < 6; i++) EXPECT_EQ(tree[i], order[i]) << i;
}

TEST_F(NameSpaceLookupTest, EnclosingFunctionClassLoopAndSwitch) {
    EXPECT_EQ(runBody->findFunctionID(), run);
    NameSpace *loop = scope(runBody);
    NameSpace *sw = scope(loop);
    NameSpace *body = scope(sw);
    // The nesting is run, loop, sw, body. The flags go on the two outer scopes, so every question
    // asked from body has to walk outward to find them.
    loop->loopFlag = 1;
    sw->switchFlag = 1;
    EXPECT_EQ(body->findFunctionID(), run);
    EXPECT_EQ(body->findClassID(), aBody->classID);
    EXPECT_EQ(block->findFunctionID(), -1);
    EXPECT_EQ(block->findClassID(), -1);
    // findLoop passes the switch and returns the loop around it, while isInLoop below looks only
    // at the nearest flagged scope. From body that is the switch, so isInLoop is 0 although a loop
    // encloses it.
    EXPECT_EQ(body->findLoop(), loop);
    EXPECT_EQ(body->findSwitch(), sw);
    EXPECT_EQ(body->isInSwitch(), 1);
    EXPECT_EQ(body->isInLoop(), 0);
    // The starting scope counts too: loop carries the flag itself.
    EXPECT_EQ(loop->isInLoop(), 1);
    EXPECT_EQ(block->findLoop(), nullptr);
    EXPECT_EQ(block->isInLoop(), 0);
    EXPECT_EQ(block->isInSwitch(), 0);
    // Both flags on one scope: a loop.
    sw->loopFlag = 1;
    EXPECT_EQ(body->isInLoop(), 1);
    EXPECT_EQ(body->isInSwitch(), 0);
}

// Qualified names are split in a bounded copy: a long one is cut, never
// written past the buffer.
TEST_F(NameSpaceLookupTest, LongQualifiedNamesAreCut) {
    std::string longName = std::string("ns::").append(3000, 'q');
    String rest("unchanged");
    EXPECT_EQ(global->resolveScope(longName.c_str(), rest), ns);
    // The copy keeps 1023 characters of the 3003. Four of them are "ns::", which leaves 1019 for
    // the rest.
    EXPECT_EQ(rest.size(), 1019);
    std::string lateSplit = std::string(1500, 'q').append("::x");
    String kept("kept");
    // The "::" comes after 1500 characters and is lost in the cut, so the name is taken as
    // unqualified: the starting scope is returned and the caller's string is left alone.
    EXPECT_EQ(global->resolveScope(lateSplit.c_str(), kept), global);
    EXPECT_STREQ(kept.get(), "kept");
    // The lookup of such a name ends as a quiet miss and doesn't throw.
    EXPECT_EQ(global->getVariableID(lateSplit.c_str()), NOT_FOUND);
    EXPECT_EQ(global->findNameSpace(std::string(2000, 'n').c_str()), nullptr);
    String none("x");
    // When the qualifier is missing the result is null and the rest is emptied, so the old
    // contents can't be taken for a name still to be searched.
    EXPECT_EQ(global->resolveScope("nope::x", none), nullptr);
    EXPECT_STREQ(none.get(), "");
}

}  // namespace
