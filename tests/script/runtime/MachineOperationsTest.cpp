// The machine's operations on hand-assembled code: every operand form of the
// arithmetic, shift, bitwise and comparison families, the fused branches,
// conditional jumps, switch, type tests, counted and foreach loops, decoding
// and the unknown-operation error.
#include "tests/script/runtime/support/MachineFixture.h"

namespace MachineTest {
namespace {

// Runs short word sequences on an interpreter and compares what they leave behind with expected
// descriptions. A typical test puts its operands in variables, constants or arrays, writes words
// with emit(), which answers their address, and hands that address to result() or run(). Values
// are compared as getTypeInfo() text such as "int: 3", so a wrong type fails just like a wrong
// number. relationCases() serves both the plain comparisons and the fused branches, which ties the
// two to one table. Code that ends in ret0 still leaves an int 0, so after a direct run() the test
// has to take it off.
class MachineOperations : public MachineFixture {
protected:
    // Runs code that ends with ret at depth 0 and answers the one value it
    // left, checking that it left exactly one.
    std::string result(int address) {
        // The depth is read before the run, so the check is relative and holds whatever already
        // lies on the stack.
        const int before = top();
        run(address);
        // A failed EXPECT does not stop the function, so the top value is still popped and its
        // text still shows up in the caller's comparison.
        EXPECT_EQ(top(), before + 1);
        return popValue().getTypeInfo().get();
    }
    // For values that are not on the stack; it leaves the machine's state alone.
    static std::string info(const Variable &value) { return value.getTypeInfo().get(); }
};

// One binary operation family with its operand forms, and one operand pair
// with the expected result.
struct BinaryCase {
    // Goes into SCOPED_TRACE, so that a failure inside the shared loop tells which row it came
    // from.
    const char *name;
    // These are opcode numbers held as plain ints, since they are computed by adding an index to
    // the first opcode of a block.
    int stackForm;  // the two-stack-value form; the v and c forms follow from it
    int vvForm, vcForm, cvForm;  // -1 when the family has no such form
    Variable left, right, expected;
};

// Each helper turns an index into the opcodes of one family, so a row states its operands and
// result once and the test derives the encodings.
std::vector<BinaryCase> binaryCases() {
    // The index counts from mul: mul 0, div 1, mod 2, add 3, sub 4. It is added to four different
    // block starts, so the opcodes must keep this order in the stack, vv, vc and cv blocks alike;
    // moving one in a single block would make a row run another operation.
    auto arithmetic = [](const char *name, int index, Variable left, Variable right, Variable expected) {
        return BinaryCase{name, OP_MUL + index, OP_MULVV + index, OP_MULVC + index, OP_MULCV + index,
                          left, right, expected};
    };
    // Index order is band, bxor, bor in the three blocks. There is no cv form here, hence the -1
    // that makes the test skip it.
    auto bitwise = [](const char *name, int index, Variable left, Variable right, Variable expected) {
        return BinaryCase{name, OP_BAND + index, OP_BANDVV + index, OP_BANDVC + index, -1, left, right, expected};
    };
    // Shifts have only the forms that take the left operand from the stack. The shr row uses a
    // negative value on purpose: -64 shifted by 2 must give -16, which keeps the sign.
    auto shift = [](const char *name, int index, Variable left, Variable right, Variable expected) {
        return BinaryCase{name, OP_SHL + index, -1, -1, -1, left, right, expected};
    };
    // The operands are chosen so that neighbouring operations differ: 7 and 3 give 21, 2, 1, 10
    // and 4, while 12 (1100) and 10 (1010) give 1000, 0110 and 1110 in binary. The mixed row 1.5 -
    // 4 also fixes that a float with an int gives a float.
    return {
        arithmetic("mul", 0, intValue(7), intValue(3), intValue(21)),
        arithmetic("div", 1, intValue(7), intValue(3), intValue(2)),
        arithmetic("mod", 2, intValue(7), intValue(3), intValue(1)),
        arithmetic("add", 3, intValue(7), intValue(3), intValue(10)),
        arithmetic("sub", 4, intValue(7), intValue(3), intValue(4)),
        // The left operand stays the left one in every form.
        arithmetic("sub float", 4, floatValue(1.5f), intValue(4), floatValue(-2.5f)),
        arithmetic("div float", 1, floatValue(3.0f), floatValue(4.0f), floatValue(0.75f)),
        arithmetic("add strings", 3, stringValue("ab"), stringValue("cd"), stringValue("abcd")),
        shift("shl", 0, intValue(7), intValue(3), intValue(56)),
        shift("shr", 1, intValue(-64), intValue(2), intValue(-16)),
        bitwise("band", 0, intValue(12), intValue(10), intValue(8)),
        bitwise("bxor", 1, intValue(12), intValue(10), intValue(6)),
        bitwise("bor", 2, intValue(12), intValue(10), intValue(14)),
    };
}

// Stores both operands twice, as variables and as constants, and then runs the same pair through
// each encoding the family has. In the v and c forms the left operand comes from the stack and the
// right one from the instruction.
TEST_F(MachineOperations, EveryOperandFormOfABinaryOperationGivesTheSameResult) {
    for (const BinaryCase &c : binaryCases()) {
        SCOPED_TRACE(c.name);
        // variable() and constant() answer indexes, and those indexes are what goes into the code
        // as operand words.
        const int left = variable(c.left), right = variable(c.right);
        const int leftK = constant(c.left), rightK = constant(c.right);
        const std::string expected = info(c.expected);

        // The left operand is pushed first and so lies below the right one. Swapping the pushes
        // would turn 7 - 3 into 3 - 7.
        EXPECT_EQ(result(emit({OP_PUSHCONST, leftK, OP_PUSHCONST, rightK, c.stackForm, OP_RET})), expected);
        EXPECT_EQ(result(emit({OP_PUSHCONST, leftK, variableFormOf(c.stackForm), right, OP_RET})), expected);
        EXPECT_EQ(result(emit({OP_PUSHCONST, leftK, constantFormOf(c.stackForm), rightK, OP_RET})), expected);
        if (c.vvForm != -1) {
            EXPECT_EQ(result(emit({c.vvForm, left, right, OP_RET})), expected);
        }
        if (c.vcForm != -1) {
            EXPECT_EQ(result(emit({c.vcForm, left, rightK, OP_RET})), expected);
        }
        if (c.cvForm != -1) {
            // The only form whose left operand is a constant in the instruction; the index of the
            // constant comes first, then that of the variable.
            EXPECT_EQ(result(emit({c.cvForm, leftK, right, OP_RET})), expected);
        }

        // The operands are read, never written.
        EXPECT_EQ(info(valueOf(left)), info(c.left));
        EXPECT_EQ(info(valueOf(right)), info(c.right));
        // The constant table is shared by whatever code names the same index, so an operation that
        // wrote its result into the entry would change later runs.
        EXPECT_EQ(info(interpreter.constants[leftK]), info(c.left));
    }
}

// The stack operations replace the top value in place of a pop and a push by the code, so result()
// still finds one value. The variable forms change the variable and push nothing.
TEST_F(MachineOperations, UnaryOperationsWorkOnTheTopOrOnAVariable) {
    struct Case {
        const char *name;
        int op;
        Variable operand;
        const char *expected;
    };
    // not answers an int 1 or 0 and not the operand, so 5 becomes 0. bnot flips the bits, which in
    // two's complement is -(x + 1): 5 gives -6.
    const Case cases[] = {
        {"not 0", OP_NOT, intValue(0), "int: 1"},       {"not 5", OP_NOT, intValue(5), "int: 0"},
        {"bnot", OP_BNOT, intValue(5), "int: -6"},      {"neg", OP_NEG, floatValue(2.5f), "float: -2.5"},
        {"inc", OP_INC, intValue(41), "int: 42"},       {"dec", OP_DEC, intValue(43), "int: 42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(result(emit({OP_PUSHCONST, constant(c.operand), c.op, OP_RET})), c.expected);
    }
    // Traced: 10 goes to 11, 12 and back to 11. Two increments against one decrement make sure
    // that neither operation can be missing without changing the result.
    const int counter = variable(intValue(10));
    run(emit({OP_INCVAR, counter, OP_INCVAR, counter, OP_DECVAR, counter, OP_RET0}));
    // Drops the int 0 that ret0 left; the result of interest is in the variable.
    popValue();
    EXPECT_EQ(info(valueOf(counter)), "int: 11");
    EXPECT_EQ(thrown([&] { run(emit({OP_PUSHCONST, constant(floatValue(1)), OP_NOT, OP_RET})); }),
              "Variable::inv(): bad operand float\n");
}

// The six relations over operand pairs, with the answer of `left rel right`.
struct RelationCase {
    // For the pair 3 and 5 the flags read 0, 1, 1, 0, 1, 0: not equal, less or equal, and less
    // hold.
    Variable left, right;
    // The position is also the offset from OP_EQ and from the first opcode of the other comparison
    // and branch blocks, so this order must stay in step with the opcodes.
    int expected[6];  // ==, !=, <=, >=, <, >
};

// Covers less, greater and equal for ints, and at least one ordered pair for floats and strings.
// "abc" and "abd" have the same length, so an answer taken from the length alone would fail.
std::vector<RelationCase> relationCases() {
    return {
        {intValue(3), intValue(5), {0, 1, 1, 0, 1, 0}},
        {intValue(5), intValue(3), {0, 1, 0, 1, 0, 1}},
        {intValue(4), intValue(4), {1, 0, 1, 1, 0, 0}},
        {floatValue(2.5f), floatValue(2.5f), {1, 0, 1, 1, 0, 0}},
        {floatValue(-1.0f), floatValue(2.0f), {0, 1, 1, 0, 1, 0}},
        {stringValue("abc"), stringValue("abd"), {0, 1, 1, 0, 1, 0}},
    };
}

// Checks the stack, v and c forms against one flag. The answer must be an int 0 or 1 even when the
// operands are floats or strings.
TEST_F(MachineOperations, ComparisonsLeaveTheRelationAsAnIntInEveryForm) {
    for (const RelationCase &c : relationCases()) {
        const int right = variable(c.right);
        const int leftK = constant(c.left), rightK = constant(c.right);
        // The same offset picks the relation in three blocks, as in OP_EQ + 4, OP_EQV + 4 and
        // OP_EQC + 4 for "less".
        for (int relation = 0; relation < 6; relation++) {
            SCOPED_TRACE(info(c.left) + " " + opcodeName(OP_EQ + relation) + " " + info(c.right));
            const std::string expected = "int: " + std::to_string(c.expected[relation]);
            EXPECT_EQ(result(emit({OP_PUSHCONST, leftK, OP_PUSHCONST, rightK, OP_EQ + relation, OP_RET})), expected);
            EXPECT_EQ(result(emit({OP_PUSHCONST, leftK, OP_EQV + relation, right, OP_RET})), expected);
            EXPECT_EQ(result(emit({OP_PUSHCONST, leftK, OP_EQC + relation, rightK, OP_RET})), expected);
        }
    }
}

TEST_F(MachineOperations, FusedBranchesJumpExactlyWhenTheComparisonAndJnzWould) {
    // Two values that no comparison answers, so a leftover 0 or 1 cannot be mistaken for the mark
    // of either path.
    const int no = constant(intValue(100)), yes = constant(intValue(200));
    // Code up to the branch (its target operand last and written by the
    // caller), then "push no; ret; target: push yes; ret": the answer tells
    // whether the branch was taken.
    auto branch = [&](std::initializer_list<int> words) {
        // The words stop just short of the target, so here() is now the address of the target word
        // itself, and the next emit() must follow directly.
        const int address = emit(words);
        // From the target word it is one word to the push of no, two more to ret and one more to
        // the push of yes. If the target word is at 106, no is pushed at 107, ret is at 109 and
        // yes is pushed at 110, which is 106 + 4.
        const int target = here() + 4;
        emit({target, OP_PUSHCONST, no, OP_RET, OP_PUSHCONST, yes, OP_RET});
        return result(address);
    };
    const std::string taken = "int: 200", notTaken = "int: 100";
    for (const RelationCase &c : relationCases()) {
        const int left = variable(c.left), right = variable(c.right);
        const int leftK = constant(c.left), rightK = constant(c.right);
        for (int relation = 0; relation < 6; relation++) {
            SCOPED_TRACE(info(c.left) + " " + opcodeName(OP_EQ + relation) + " " + info(c.right));
            const std::string expected = c.expected[relation] ? taken : notTaken;
            // The unfused pair, comparison and then jnz, is run as well, so the fused forms below
            // are held to the same expectation as the code they stand for.
            EXPECT_EQ(branch({OP_PUSHCONST, leftK, OP_PUSHCONST, rightK, OP_EQ + relation, OP_JNZ}), expected);
            // jz jumps on 0, so the same comparison must take the opposite path.
            EXPECT_EQ(branch({OP_PUSHCONST, leftK, OP_PUSHCONST, rightK, OP_EQ + relation, OP_JZ}),
                      c.expected[relation] ? notTaken : taken);
            // Operands come from the stack here, then stack and variable, stack and constant, two
            // variables, and variable and constant. Each form has its own number of operand words
            // before the target, which is why branch() finds the target from here() and not from a
            // fixed distance.
            EXPECT_EQ(branch({OP_PUSHCONST, leftK, OP_PUSHCONST, rightK, OP_JEQ + relation}), expected);
            EXPECT_EQ(branch({OP_PUSHCONST, leftK, OP_JEQV + relation, right}), expected);
            EXPECT_EQ(branch({OP_PUSHCONST, leftK, OP_JEQC + relation, rightK}), expected);
            EXPECT_EQ(branch({OP_JEQVV + relation, left, right}), expected);
            EXPECT_EQ(branch({OP_JEQVC + relation, left, rightK}), expected);
        }
    }
}

// Runs jz and jnz on the same value, so exactly one of the two must jump.
TEST_F(MachineOperations, ConditionalJumpsReadStringsByTheirLength) {
    struct Case {
        Variable value;
        bool isTrue;
    };
    // The float rows set the rule apart from a plain test against zero: 0.5 counts as false and
    // 2.0 as true, as after truncation to an int.
    const Case cases[] = {{stringValue(""), false}, {stringValue("x"), true}, {intValue(0), false},
                          {intValue(-3), true},     {floatValue(0.5f), false}, {floatValue(2.0f), true}};
    const int no = constant(intValue(0)), yes = constant(intValue(1));
    for (const Case &c : cases) {
        SCOPED_TRACE(info(c.value));
        const int k = constant(c.value);
        for (int op : {OP_JZ, OP_JNZ}) {
            // The code refers to its own words, so the address has to be taken before emit().
            // Offsets 0 to 3 hold the push and the jump, 4 to 6 the path not taken, 7 a nop as
            // filler, and 8 the target.
            const int address = here();
            emit({OP_PUSHCONST, k, op, address + 8, OP_PUSHCONST, no, OP_RET, OP_NOP, OP_PUSHCONST, yes, OP_RET});
            // True for jnz with a true value and for jz with a false one; in the other two
            // combinations execution falls through to the push of no.
            const bool taken = (op == OP_JNZ) == c.isTrue;
            EXPECT_EQ(result(address), taken ? "int: 1" : "int: 0");
        }
    }
}

// The three slots are read back in the order 2, 1, 0, so a mix-up between them would show in the
// stack picture below.
TEST_F(MachineOperations, ScratchValuesMoveBetweenTheStackAndStartAsZeroInEveryRun) {
    const int k5 = constant(intValue(5)), k6 = constant(intValue(6)), k7 = constant(intValue(7));
    // setscratch0 leaves its value on the stack; the pops take theirs.
    const int program = emit({OP_PUSHCONST, k5, OP_SETSCRATCH0, OP_PUSHCONST, k6, OP_POPSCRATCH1, OP_PUSHCONST, k7,
                              OP_POPSCRATCH2, OP_PUSHSCRATCH2, OP_PUSHSCRATCH1, OP_PUSHSCRATCH0, OP_RET0});
    const int before = top();
    run(program);
    // An ASSERT, since the reads that follow need five values. Four come from the program, the 5
    // that setscratch0 left and the three pushes, and one from ret0.
    ASSERT_EQ(top(), before + 5);
    // get() counts down from the top, so index 0 is the newest value and index 4 is the 5 that was
    // pushed first.
    EXPECT_EQ(info(stack().get(0)), "int: 0");  // ret0's result
    EXPECT_EQ(info(stack().get(1)), "int: 5");
    EXPECT_EQ(info(stack().get(2)), "int: 6");
    EXPECT_EQ(info(stack().get(3)), "int: 7");
    EXPECT_EQ(info(stack().get(4)), "int: 5");
    // Drops the five values together, back to the depth before the run.
    stack().setTop(before);
    // A new run starts with fresh scratch values.
    EXPECT_EQ(result(emit({OP_PUSHSCRATCH0, OP_POPSCRATCH2, OP_PUSHSCRATCH1, OP_RET})), "int: 0");
}

// A native variable holding a vec3 (1, 2, 3).
class VectorVariable : public ExternVariableBase {
public:
    ExternVariableBase *clone() const override { return new VectorVariable(); }
    int is_constant() const override { return 0; }
    Variable get_value(Interpreter *) const override {
        return vec3Value(1, 2, 3);
    }
    void push_value(Interpreter *interpreter, VariableStack &stack) override { stack.push(get_value(interpreter)); }
    // Expects the index on top of the stack and replaces it with the component, so the depth stays
    // the same.
    void push_element(Interpreter *interpreter, VariableStack &stack) override {
        // The index is copied first because getElement() writes its result into the very slot that
        // held it.
        Variable index(stack.top());
        get_value(interpreter).getElement(stack.top(), index);
    }
    // Needs no index from the stack; the swizzle is an operand, so the result goes into a newly
    // pushed slot and the depth grows by one.
    void push_swizzle(Interpreter *interpreter, VariableStack &stack, int swizzle) override {
        get_value(interpreter).getSwizzle(stack.push(), swizzle);
    }
};

// Swizzle codes: count in the low 6 bits, then one 6-bit component each.
constexpr int swizzle(std::initializer_list<int> components) {
    // For {2, 0} this starts with the count 2, adds 2 << 6 = 128 and then 0 << 12, giving 130. For
    // {1} it is 1 + 64 = 65. Four components end at bit 29 and so fit in a 32-bit int.
    int code = static_cast<int>(components.size()), shift = 6;
    for (int component : components) {
        // OR joins the fields without carry, but a component above 63 would spill into the next
        // one.
        code |= component << shift;
        shift += 6;
    }
    return code;
}

// Runs one small program per row and then looks at four places: the top of the stack, both
// variables and one array element. Checking the places a program should leave alone catches
// operands that were swapped or off by one.
TEST_F(MachineOperations, StoresLoadsPushesAndPopsMoveValuesWhereTheirOperandsSay) {
    interpreter.addExternVariable("machineTestVector", new VectorVariable());
    // The operand is the position in externVariables; this takes the variable just added to be the
    // last one.
    const int e = interpreter.externVariables.size() - 1;
    const Variable vec = vec3Value(4, 5, 6);
    const int k1 = constant(intValue(1)), k2 = constant(intValue(2)), k9 = constant(intValue(9));
    const int kText = constant(stringValue("text"));
    const int zx = swizzle({2, 0});  // z, x
    const int kPair = constant(vec2Value(7, 8));

    struct Case {
        const char *name;
        // The program is emitted when the row runs, not when the table is built, because its
        // operands are the indexes of variables and an array made afresh for that row.
        std::function<int(int v, int w, int a)> program;  // v, w: variables; a: a vector array of 3
        const char *top;        // description of the value left on top ("" for none)
        const char *v, *w;      // the variables afterwards
        // Rows that store to element [2] expect "int: 0" here, which shows that the neighbour was
        // not touched.
        const char *element1;   // element [1] of the array afterwards
    };
    // At the start v is 7, w is (4, 5, 6) and the array elements read as int 0. For stores with an
    // index on the stack the value is pushed first and the index last, so 9 and then 1 puts 9 at
    // position 1. A swizzle store assigns in the order of its components: (7, 8) through z, x
    // makes z 7 and x 8, hence 8 5 7.
    const Case cases[] = {
        {"setvar keeps x", [&](int v, int, int) { return emit({OP_PUSHCONST, k9, OP_SETVAR, v, OP_RET}); },
         "int: 9", "int: 9", "vec3: 4 5 6", "int: 0"},
        {"setvarvar", [&](int v, int w, int) { return emit({OP_SETVARVAR, w, v, OP_RET0}); }, "int: 0", "int: 7",
         "int: 7", "int: 0"},
        {"setvarconst", [&](int v, int, int) { return emit({OP_SETVARCONST, v, kText, OP_RET0}); }, "int: 0",
         "string: \"text\"", "vec3: 4 5 6", "int: 0"},
        {"setvarextern", [&](int, int w, int) { return emit({OP_SETVAREXTERN, w, e, OP_RET0}); }, "int: 0",
         "int: 7", "vec3: 1 2 3", "int: 0"},
        {"getarray", [&](int v, int, int a) { return emit({OP_SETARRAYCONSTCONST, a, k1, k9, OP_PUSHCONST, k1,
                                                          OP_GETARRAY, v, a, OP_RET0}); },
         "int: 0", "int: 9", "vec3: 4 5 6", "int: 9"},
        {"getarrayvar and setarrayconstvar", [&](int v, int w, int a) {
             // Traced: w becomes 1, element [2] becomes the value of w, and v reads the element
             // that w names, [1], which is still 0. Reading [2] by mistake would give 1.
             return emit({OP_SETVARCONST, w, k1, OP_SETARRAYCONSTVAR, a, k2, w, OP_GETARRAYVAR, v, a, w, OP_RET0}); },
         "int: 0", "int: 0", "int: 1", "int: 0"},
        {"getarrayconst", [&](int v, int, int a) { return emit({OP_SETARRAYCONSTCONST, a, k2, k9,
                                                               OP_GETARRAYCONST, v, a, k2, OP_RET0}); },
         "int: 0", "int: 9", "vec3: 4 5 6", "int: 0"},
        {"pushvarvar pushes in operand order",
         [&](int v, int w, int) { return emit({OP_PUSHVARVAR, w, v, OP_POPVAR, w, OP_RET}); }, "vec3: 4 5 6",
         "int: 7", "int: 7", "int: 0"},
        {"pushconstconst", [&](int v, int, int) { return emit({OP_PUSHCONSTCONST, k1, k2, OP_POPVAR, v, OP_RET}); },
         "int: 1", "int: 2", "vec3: 4 5 6", "int: 0"},
        {"varelement", [&](int, int w, int) { return emit({OP_PUSHCONST, k2, OP_VARELEMENT, w, OP_RET}); },
         "float: 6", "int: 7", "vec3: 4 5 6", "int: 0"},
        {"pushvarswizzle", [&](int, int w, int) { return emit({OP_PUSHVARSWIZZLE, w, zx, OP_RET}); },
         "vec2: 6 4", "int: 7", "vec3: 4 5 6", "int: 0"},
        {"pushextern", [&](int, int, int) { return emit({OP_PUSHEXTERN, e, OP_RET}); }, "vec3: 1 2 3", "int: 7",
         "vec3: 4 5 6", "int: 0"},
        {"pushexternelement", [&](int, int, int) { return emit({OP_PUSHCONST, k1, OP_PUSHEXTERNELEMENT, e, OP_RET}); },
         "float: 2", "int: 7", "vec3: 4 5 6", "int: 0"},
        {"pushexternswizzle", [&](int, int, int) { return emit({OP_PUSHEXTERNSWIZZLE, e, zx, OP_RET}); },
         "vec2: 3 1", "int: 7", "vec3: 4 5 6", "int: 0"},
        {"arrayget", [&](int, int, int a) { return emit({OP_SETARRAYCONSTCONST, a, k1, k9, OP_PUSHCONST, k1,
                                                         OP_ARRAYGET, a, OP_RET}); },
         "int: 9", "int: 7", "vec3: 4 5 6", "int: 9"},
        {"pusharrayvar", [&](int v, int, int a) { return emit({OP_SETARRAYCONSTCONST, a, k2, k9, OP_SETVARCONST,
                                                               v, k2, OP_PUSHARRAYVAR, a, v, OP_RET}); },
         "int: 9", "int: 2", "vec3: 4 5 6", "int: 0"},
        {"pusharrayconst", [&](int, int, int a) { return emit({OP_SETARRAYCONSTCONST, a, k1, k9, OP_PUSHARRAYCONST,
                                                               a, k1, OP_RET}); },
         "int: 9", "int: 7", "vec3: 4 5 6", "int: 9"},
        {"pop leaves the value below", [&](int, int, int) { return emit({OP_PUSHCONST, k1, OP_PUSHCONST, k2, OP_POP,
                                                                         OP_RET}); },
         "int: 1", "int: 7", "vec3: 4 5 6", "int: 0"},
        {"popvarvar pops in operand order", [&](int v, int w, int) {
             // The 2 is on top, so the first operand v receives 2 and the second one, w, receives
             // 1.
             return emit({OP_PUSHCONST, k1, OP_PUSHCONST, k2, OP_POPVARVAR, v, w, OP_RET0}); },
         "int: 0", "int: 2", "int: 1", "int: 0"},
        {"popvarelement", [&](int, int w, int) { return emit({OP_PUSHCONST, k9, OP_PUSHCONST, k1, OP_POPVARELEMENT,
                                                              w, OP_RET0}); },
         "int: 0", "int: 7", "vec3: 4 9 6", "int: 0"},
        {"popvarswizzle", [&](int, int w, int) { return emit({OP_PUSHCONST, kPair, OP_POPVARSWIZZLE, w, zx,
                                                              OP_RET0}); },
         "int: 0", "int: 7", "vec3: 8 5 7", "int: 0"},
        {"arrayset", [&](int, int, int a) { return emit({OP_PUSHCONST, k9, OP_PUSHCONST, k1, OP_ARRAYSET, a,
                                                         OP_RET0}); },
         "int: 0", "int: 7", "vec3: 4 5 6", "int: 9"},
        {"poparrayvar", [&](int v, int, int a) { return emit({OP_SETVARCONST, v, k1, OP_PUSHCONST, k9,
                                                              OP_POPARRAYVAR, a, v, OP_RET0}); },
         "int: 0", "int: 1", "vec3: 4 5 6", "int: 9"},
        {"poparrayconst", [&](int, int, int a) { return emit({OP_PUSHCONST, k9, OP_POPARRAYCONST, a, k1, OP_RET0}); },
         "int: 0", "int: 7", "vec3: 4 5 6", "int: 9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New storage for each row, so a store from an earlier row cannot satisfy a later check.
        const int v = variable(intValue(7)), w = variable(vec), a = array(3);
        EXPECT_EQ(result(c.program(v, w, a)), c.top);
        EXPECT_EQ(info(valueOf(v)), c.v);
        EXPECT_EQ(info(valueOf(w)), c.w);
        EXPECT_EQ(info(arrayOf(a).getVector()[1]), c.element1);
    }
}

// Here the array holds vectors, so an access needs both a key into the array and a component
// within the element. The later steps change which array the slot names, so the order of the steps
// matters.
TEST_F(MachineOperations, ArrayElementsSwizzlesAndIdsGoThroughTheArrayEntries) {
    const int vectors = array(2), other = array(1), k0 = constant(intValue(0)), k1 = constant(intValue(1));
    // Written directly into the array so that the reads below do not depend on the store
    // operations under test. Element [0] stays as it was, which makes key 1 necessary.
    arrayOf(vectors).getVector()[1].set(vec3Value(1, 2, 3));

    // Element [2] of vectors[1], then its swizzle (z, x).
    EXPECT_EQ(result(emit({OP_PUSHCONST, k1, OP_PUSHCONST, constant(intValue(2)), OP_PUSHARRAYELEMENT, vectors,
                           OP_RET})),
              "float: 3");
    // Only the key is on the stack; the swizzle is an operand. Components 2 and 0 of (1, 2, 3) are
    // 3 and 1.
    EXPECT_EQ(result(emit({OP_PUSHCONST, k1, OP_PUSHARRAYSWIZZLE, vectors, swizzle({2, 0}), OP_RET})), "vec2: 3 1");
    // Value, key and index: element [0] of vectors[1] = 8; then swizzle (y) of vectors[1] = 5.
    run(emit({OP_PUSHCONST, constant(intValue(8)), OP_PUSHCONST, k1, OP_PUSHCONST, k0, OP_POPARRAYELEMENT, vectors,
              OP_PUSHCONST, constant(intValue(5)), OP_PUSHCONST, k1, OP_POPARRAYSWIZZLE, vectors, swizzle({1}),
              OP_RET0}));
    popValue();
    // From (1, 2, 3) the element store makes x 8 and the swizzle store makes y 5, while z keeps
    // its 3.
    EXPECT_EQ(info(arrayOf(vectors).getVector()[1]), "vec3: 8 5 3");

    // poparrayid takes getIntSafe of the value; pusharrayid reads the slot.
    const int otherID = arrayID(other);
    // The fraction must be cut off and not rounded: with an id of 4 the value is 4.75 and the slot
    // must read 4. From here on the slot of vectors names the array of other.
    EXPECT_EQ(result(emit({OP_PUSHCONST, constant(floatValue(otherID + 0.75f)), OP_POPARRAYID, vectors,
                           OP_PUSHARRAYID, vectors, OP_RET})),
              "int: " + std::to_string(otherID));
    // newarray -1 makes a map of the array the slot names.
    run(emit({OP_PUSHCONST, constant(intValue(-1)), OP_NEWARRAY, vectors, OP_RET0}));
    popValue();
    // Looked up by id and not through the slot, to show that newarray acted on the array the slot
    // was redirected to.
    EXPECT_EQ(interpreter.userArrays[otherID]->type, UserArray::MAP);
    // A slot naming no live array is refused.
    EXPECT_EQ(thrown([&] { run(emit({OP_PUSHCONST, constant(intValue(12345)), OP_POPARRAYID, vectors,
                                     OP_PUSHCONST, k0, OP_ARRAYGET, vectors, OP_RET})); }),
              "Machine::run(): bad array id 12345\n");
}

// Covers both calls of a method by its row: callafp, which leaves no result, and callaf, which
// leaves one.
TEST_F(MachineOperations, ArrayMethodsRunWithTheirArgumentsOnTheStack) {
    const int numbers = array(3);
    // The rows are looked up by name and argument count and become operand words, so the code does
    // not depend on their position in the table.
    const int sizeRow = UserArray::getFunction("size", 0), resizeRow = UserArray::getFunction("resize", 1);
    ASSERT_NE(sizeRow, -1);
    ASSERT_NE(resizeRow, -1);
    // resize takes the 5 from the stack and size then reads it back. result() wants exactly one
    // value, so it would also notice if callafp left its argument or a result behind.
    EXPECT_EQ(result(emit({OP_PUSHCONST, constant(intValue(5)), OP_CALLAFP, numbers, resizeRow, OP_CALLAF, numbers,
                           sizeRow, OP_RET})),
              "int: 5");
    // A slot naming no live array, below or above the table, and a row past
    // the table are refused before any entry runs.
    const int idRow = UserArray::getFunction("id", 0);
    for (int id : {-1, 12345}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(thrown([&] { run(emit({OP_PUSHCONST, constant(intValue(id)), OP_POPARRAYID, numbers, OP_CALLAF,
                                         numbers, idRow, OP_RET})); }),
                  "Machine::run(): bad array id " + std::to_string(id) + "\n");
    }
    // The slot of numbers now holds an id with no live array, which would be refused before the
    // row is looked at. A new array lets the check of the row be reached.
    const int freshNumbers = array(3);
    // The two nearest rows outside the table: one below the first and, as rows count from 0, one
    // past the last.
    for (int row : {-1, UserArray::NUM_FUNCTIONS}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(thrown([&] { run(emit({OP_CALLAF, freshNumbers, row, OP_RET})); }),
                  "UserArray::runFunction(): unknown function\n");
    }
    // An int result lands in a slot that last held a text: the text is let go
    // and the slot reads as the int.
    EXPECT_EQ(result(emit({OP_PUSHCONST, constant(stringValue("left over")), OP_POP, OP_CALLAF, freshNumbers,
                           sizeRow, OP_RET})),
              "int: 3");
}

// The same code runs for each value; only the selector variable changes between runs. The cases
// are kept in the namespace that the instruction names by id, not in the code.
TEST_F(MachineOperations, SwitchJumpsToTheCaseOfTheValueOrToItsDefault) {
    NameSpace *scope = new NameSpace(global, nullptr);
    const int selector = variable(intValue(0));
    // Taken before emit() because the default address is part of the instruction. switch takes
    // four words, so the word after it is at address + 4.
    const int address = here();
    // switch; default: push 0; ret; case 4: push 40; ret; case -2: push -20; ret
    emit({OP_SWITCH, scope->id, selector, address + 4});
    const int defaultCase = emit({OP_PUSHCONST, constant(intValue(0)), OP_RET});
    const int case4 = emit({OP_PUSHCONST, constant(intValue(40)), OP_RET});
    const int caseMinus2 = emit({OP_PUSHCONST, constant(intValue(-20)), OP_RET});
    // Confirms that the default address written in advance is where the default code really
    // begins.
    ASSERT_EQ(defaultCase, address + 4);
    // The case addresses are known only after their code is emitted. Adding them this late works
    // because the table is read when the switch runs.
    scope->cases.append(4)->value = case4;
    scope->cases.append(-2)->value = caseMinus2;

    struct Case {
        Variable value;
        const char *expected;
    };
    // The selector is matched as an int: 4.9 is cut to 4 and finds case 4, and "four" counts by
    // its length, also 4. The value 3 has no case and goes to the default.
    const Case cases[] = {{intValue(4), "int: 40"}, {intValue(-2), "int: -20"}, {intValue(3), "int: 0"},
                          {floatValue(4.9f), "int: 40"}, {stringValue("four"), "int: 40"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(info(c.value));
        valueOf(selector).set(c.value);
        EXPECT_EQ(result(address), c.expected);
    }
}

// The instruction carries a type tag and a class id. For an object the answer depends on both, and
// a base class counts as a match too.
TEST_F(MachineOperations, IsTestsTypeTagsAndClasses) {
    // The second argument of derived is the id of base; the "derived is base" row rests on this
    // link.
    TestDouble::TestUserClass base(1), derived(2, 1), other(3);
    interpreter.addUserClass(&base, "", "Base");
    interpreter.addUserClass(&derived, "", "Derived");
    interpreter.addUserClass(&other, "", "Other");
    Variable object;
    auto made = derived.createObject();
    object.setUserClass(derived.classID, made.first, made.second);

    struct Case {
        const char *name;
        Variable value;
        int tag, classID;
        const char *expected;
    };
    // Rows for plain types pass 0 as class id, since the instruction has that operand word in any
    // case. The last row holds an int equal to a class id, so the number alone must not pass for
    // an object.
    const Case cases[] = {
        {"int is int", intValue(1), Variable::INT, 0, "int: 1"},
        {"int is float", intValue(1), Variable::FLOAT, 0, "int: 0"},
        {"string is string", stringValue("s"), Variable::STRING, 0, "int: 1"},
        {"derived is derived", object, Variable::USER_CLASS, derived.classID, "int: 1"},
        {"derived is base", object, Variable::USER_CLASS, base.classID, "int: 1"},
        {"derived is another class", object, Variable::USER_CLASS, other.classID, "int: 0"},
        {"int is a class", intValue(derived.classID), Variable::USER_CLASS, derived.classID, "int: 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(result(emit({OP_PUSHCONST, constant(c.value), OP_IS, c.tag, c.classID, OP_RET})), c.expected);
    }
}

// The loop instruction stands after the body, so the body runs once before the limit is looked at.
// It then adds the step and jumps back while the counter is below the limit.
TEST_F(MachineOperations, CountedLoopsStepByOneOrByTheStepVariable) {
    struct Case {
        const char *name;
        int start, limit, step;  // step 0: no step variable (operand -1)
        bool constantLimit;
        const char *counter, *iterations;
    };
    // Step three, traced: 1 becomes 4, 7 and then 10, which is not below 10, so there are 3
    // passes. With a step of -1 the test is still "below": 3 becomes 2, 2 is not below 0, and the
    // loop ends after one pass.
    const Case cases[] = {
        {"step one to a variable limit", 0, 5, 0, false, "int: 5", "int: 5"},
        {"step one to a constant limit", 0, 5, 0, true, "int: 5", "int: 5"},
        {"step three", 1, 10, 3, false, "int: 10", "int: 3"},
        // A step variable holding -1 counts down; the operand -1 means a step of one.
        {"step variable of -1", 3, 0, -1, false, "int: 2", "int: 1"},
        {"no step variable", 3, 0, 0, false, "int: 4", "int: 1"},
        {"limit already reached", 7, 5, 0, false, "int: 8", "int: 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int counter = variable(intValue(c.start)), limit = variable(intValue(c.limit));
        // The operand is the index of a variable, so -1 as an operand and a variable that holds -1
        // are different things and are tested apart.
        const int step = c.step ? variable(intValue(c.step)) : -1, passes = variable(intValue(0));
        // Both the entry point of the run and the address the loop jumps back to.
        const int body = emit({OP_INCVAR, passes});
        emit({c.constantLimit ? OP_FORLOOPC : OP_FORLOOPV, counter,
              c.constantLimit ? constant(intValue(c.limit)) : limit, step, body, OP_PUSHVAR, passes, OP_RET});
        EXPECT_EQ(result(body), c.iterations);
        EXPECT_EQ(info(valueOf(counter)), c.counter);
    }
}

// The body overwrites the loop variable with its double, which shows both what is written back and
// whether the loop's progress depends on that variable.
TEST_F(MachineOperations, ForeachFallsIntoTheBodyJumpsPastEmptyArraysAndWritesTheVariableBack) {
    struct Case {
        const char *name;
        bool keys;
        int size;
        const char *sum, *loopVariable, *element0;
    };
    // Values 3, 4, 5 double to 6, 8, 10 and add up to 24. Keys 0, 1, 2 double to 0, 2, 4 and add
    // up to 6; that sum needs the position to be kept apart from the variable the body changes.
    const Case cases[] = {
        {"values", false, 3, "int: 24", "int: 10", "int: 6"},
        {"keys", true, 3, "int: 6", "int: 4", "int: 3"},
        {"values of an empty array", false, 0, "int: 0", "int: -1", ""},
        {"keys of an empty array", true, 0, "int: 0", "int: -1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int a = array(c.size), v = variable(intValue(-1)), sum = variable(intValue(0));
        for (int i = 0; i < c.size; i++) arrayOf(a).getVector()[i].setInt(3 + i);
        const int address = here();
        // The end is needed in the first instruction, before the rest is written. The body has 6
        // words for doubling, 4 for push and add and 2 for the store, and the closing instruction
        // has 4, so end is body + 16.
        const int body = address + 4, end = body + 6 + 4 + 2 + 4;
        emit({c.keys ? OP_FOREACHKEY : OP_FOREACH, a, v, end});
        emit({OP_PUSHVAR, v, OP_MULC, constant(intValue(2)), OP_POPVAR, v, OP_PUSHVAR, sum, OP_ADDV, v, OP_POPVAR,
              sum});
        emit({c.keys ? OP_FOREACHKEYNEXT : OP_FOREACHNEXT, a, v, body});
        // The sum above is counted by hand, so changing the body without it must stop the test
        // before code with a wrong jump target runs.
        ASSERT_EQ(here(), end);
        emit({OP_PUSHVAR, sum, OP_RET});
        // The check for a single value also shows that a finished loop leaves nothing of its own
        // on the stack, and the same holds for the jump past an empty array.
        EXPECT_EQ(result(address), c.sum);
        // An empty array leaves the variable alone.
        EXPECT_EQ(info(valueOf(v)), c.loopVariable);
        // The value loop writes the doubled values back; the key loop does not.
        if (c.size) {
            // Only reached with a non-empty array, as an empty one has no element [0].
            EXPECT_EQ(info(arrayOf(a).getVector()[0]), c.element0);
        }
    }
}

// Checks the decoding twice, by running the code and by walking it with nextInstruction(), so the
// two cannot drift apart unnoticed.
TEST_F(MachineOperations, DecodingUsesTheLowByteAndTheOperandCounts) {
    // nop is one word and breakpoint two; operand words that look like
    // operations are skipped, and bits 8 to 31 of an operation word are ignored.
    const int k = constant(intValue(OP_WAIT));
    // By offset: nop at 0, breakpoint at 1 with OP_WAIT as its operand at 2, pushconst at 3 with k
    // at 4, nop at 5, inc at 6 and ret at 7. The pushed number is OP_WAIT, and inc makes it
    // OP_WAIT + 1.
    const int address = emit({OP_NOP, OP_BREAKPOINT, OP_WAIT, 0x7fff00 | OP_PUSHCONST, k, OP_NOP,
                              static_cast<int>(0xab000000u) | OP_INC, OP_RET});
    EXPECT_EQ(result(address), "int: " + std::to_string(OP_WAIT + 1));
    // The OP_WAIT at offset 2 is an operand, so it must not have set a wait.
    EXPECT_EQ(context->wait, 0);

    // Walking the code with the count table meets the same instruction starts.
    std::vector<int> starts;
    // Stops at the first word after ret, which is where here() points, or at the -1 that
    // nextInstruction() can answer.
    for (int at = address; at != -1 && at < here(); at = nextInstruction(code().get(), here(), at))
        starts.push_back(at);
    EXPECT_EQ(starts, (std::vector<int>{address, address + 1, address + 3, address + 5, address + 6, address + 7}));
}

// The depth is taken once for the whole loop, so each round has to restore it.
TEST_F(MachineOperations, AnUnknownOperationNamesTheWholeWordAndItsAddress) {
    const int before = top();
    // The first value is the one just past the last opcode. The last one has bits above the low
    // byte, and the message must show 0x12d5 and not just the byte that selects the operation.
    for (int op : {NUM_OPCODES, 0xff, 0x1200 | 0xd5}) {
        SCOPED_TRACE(op);
        const int address = emit({OP_PUSHCONST, constant(intValue(1)), op, OP_RET});
        char expected[128];
        // The push takes two words, so the bad word is at address + 2. The address appears twice,
        // in hex with eight digits and in decimal.
        snprintf(expected, sizeof expected, "Machine::run(): unknown opcode 0x%02x at 0x%08x address %d\n", op,
                 address + 2, address + 2);
        EXPECT_EQ(thrown([&] { run(address); }), expected);
        // The error leaves at once: what the code pushed stays.
        EXPECT_EQ(top(), before + 1);
        // Removes the leftover 1; without this the next round would find one value more than it
        // expects.
        stack().setTop(before);
    }
}

}  // namespace
}  // namespace MachineTest
