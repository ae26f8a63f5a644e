// The instruction set table that compiler, optimizer and machine share, and
// the test listing that reads code with it.
#include "script/runtime/Opcodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/script/runtime/support/Disassembler.h"
// Test adapters; defines the user-class members that values reach.
#include "tests/script/runtime/support/RuntimeTestSupport.h"

namespace Orvanel {
namespace {

// The instruction set as documented, one row per documented group: the first
// number, the names in number order and the operand letters every member has.
struct DocumentedGroup {
    int first;
    const char *names;
    const char *letters;
};

// Letters, as the listing tests show them: V variable, K constant, A array, E extern variable, F
// extern function, X extern class, G script function, U class, M member, S scope, C code address,
// N a plain number. The group at 11 has three names, which take 11, 12 and 13, so the next group
// must begin at 14.
const DocumentedGroup DOCUMENTED[] = {
    {0, "nop", ""},
    {1, "setscratch0", ""},
    {2, "setvar", "V"},
    {3, "setvarvar", "VV"},
    {4, "setvarconst", "VK"},
    {5, "setvarextern", "VE"},
    {6, "getarray", "VA"},
    {7, "getarrayvar", "VAV"},
    {8, "getarrayconst", "VAK"},
    {9, "setarrayconstvar", "AKV"},
    {10, "setarrayconstconst", "AKK"},
    {11, "pushscratch0 pushscratch1 pushscratch2", ""},
    {14, "pushvar", "V"},
    {15, "pushconst", "K"},
    {16, "pushvarvar", "VV"},
    {17, "pushconstconst", "KK"},
    {18, "varelement", "V"},
    {19, "pushvarswizzle", "VN"},
    {20, "pushextern", "E"},
    {21, "pushexternelement", "E"},
    {22, "pushexternswizzle", "EN"},
    {23, "pusharrayid", "A"},
    {24, "arrayget", "A"},
    {25, "pusharrayvar", "AV"},
    {26, "pusharrayconst", "AK"},
    {27, "pusharrayelement", "A"},
    {28, "pusharrayswizzle", "AN"},
    {29, "enterobject", "U"},
    {30, "pushmember", "UM"},
    {31, "pushmemberelement", "UM"},
    {32, "pushmemberswizzle", "UMN"},
    {33, "pushmemberarray", "UM"},
    {34, "pushthis", "U"},
    {35, "pop popscratch1 popscratch2", ""},
    {38, "popvar", "V"},
    {39, "popvarvar", "VV"},
    {40, "popvarelement", "V"},
    {41, "popvarswizzle", "VN"},
    {42, "poparrayid", "A"},
    {43, "arrayset", "A"},
    {44, "poparrayvar", "AV"},
    {45, "poparrayconst", "AK"},
    {46, "poparrayelement", "A"},
    {47, "poparrayswizzle", "AN"},
    {48, "leaveobject leaveobjectkeep leaveobjectdrop", "U"},
    {51, "calladdr", "C"},
    {52, "callf", "G"},
    {53, "callfd callft", "SN"},
    {55, "callef callefp", "F"},
    {57, "newarray", "A"},
    {58, "callaf callafp", "AN"},
    {60, "callucc", "UN"},
    {61, "callucf callucfv", "UGN"},
    {63, "callthisv", "UG"},
    {64, "callecc callecf callecfp", "XN"},
    {67, "callccd", "SN"},
    {68, "callcfd", "N"},
    {69, "callcd not bnot neg inc dec", ""},
    {75, "incvar decvar", "V"},
    {77, "mul div mod add sub", ""},
    {82, "mulv divv modv addv subv", "V"},
    {87, "mulc divc modc addc subc", "K"},
    {92, "mulvv divvv modvv addvv subvv", "VV"},
    {97, "mulvc divvc modvc addvc subvc", "VK"},
    {102, "mulcv divcv modcv addcv subcv", "KV"},
    {107, "shl shr", ""},
    {109, "shlv shrv", "V"},
    {111, "shlc shrc", "K"},
    {113, "band bxor bor", ""},
    {116, "bandv bxorv borv", "V"},
    {119, "bandc bxorc borc", "K"},
    {122, "bandvv bxorvv borvv", "VV"},
    {125, "bandvc bxorvc borvc", "VK"},
    {128, "eq ne le ge lt gt", ""},
    {134, "eqv nev lev gev ltv gtv", "V"},
    {140, "eqc nec lec gec ltc gtc", "K"},
    {146, "jmp jz jnz jeq jne jle jge jlt jgt", "C"},
    {155, "jeqv jnev jlev jgev jltv jgtv", "VC"},
    {161, "jeqc jnec jlec jgec jltc jgtc", "KC"},
    {167, "jeqvv jnevv jlevv jgevv jltvv jgtvv", "VVC"},
    {173, "jeqvc jnevc jlevc jgevc jltvc jgtvc", "VKC"},
    {179, "gotod", ""},
    {180, "yield", "G"},
    {181, "wait ret ret0", ""},
    {184, "retc", "K"},
    {185, "switch", "SVC"},
    {186, "is", "NU"},
    {187, "forloopv", "VVVC"},
    {188, "forloopc", "VKVC"},
    {189, "foreach foreachnext foreachkey foreachkeynext", "AVC"},
    {193, "breakpoint", "S"},
    {194, "incjltvv", "VVC"},
    {195, "incjltvc", "VKC"},
    {196, "incjlevv", "VVC"},
    {197, "incjlevc", "VKC"},
    {198, "decjgtvv", "VVC"},
    {199, "decjgtvc", "VKC"},
    {200, "decjgevv", "VVC"},
    {201, "decjgevc", "VKC"},
    {202, "storebegin", "U"},
    {203, "storeread storemember", "UV"},
};

// Splits at white space, so repeated blanks give no empty words and an empty text gives an empty
// list.
std::vector<std::string> words(const char *text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Rebuilds the letters from the operand kinds in the instruction table, for example "VK" for
// setvarconst and an empty string for nop, so they can be compared with the documented ones.
std::string lettersOf(int op) {
    std::string letters;
    for (int i = 0; i < operandCount(op); i++) letters += operandLetter(operandKind(op, i));
    return letters;
}

// Numbers are counted up name by name instead of being read from the rows, so a name that is
// added, dropped or moved shows up at the start of the next group.
TEST(Opcodes, EveryOperationHasItsDocumentedNumberNameAndOperands) {
    int expected = 0;
    for (const DocumentedGroup &group : DOCUMENTED) {
        ASSERT_EQ(group.first, expected) << "groups must cover the numbers in order";
        for (const std::string &name : words(group.names)) {
            SCOPED_TRACE(name);
            // Must stop the test and not merely report, because expected is used below as an index
            // into OPERAND_COUNTS.
            ASSERT_LT(expected, NUM_OPCODES);
            EXPECT_STREQ(opcodeName(expected), name.c_str());
            EXPECT_EQ(operandCount(expected), static_cast<int>(strlen(group.letters)));
            EXPECT_EQ(OPERAND_COUNTS[expected], strlen(group.letters));
            EXPECT_EQ(lettersOf(expected), group.letters);
            EXPECT_EQ(findOpcode(name.c_str()), expected);
            expected++;
        }
    }
    // The last group starts at 203 and has two names, so the count ends at 205, one past the last
    // operation.
    EXPECT_EQ(expected, 205);
    EXPECT_EQ(NUM_OPCODES, 205);
    EXPECT_EQ(OPERAND_COUNTS.size(), 205u);
    // A name close to an existing one (jmp) must not match, and a failed search gives -1, since 0
    // is the number of nop.
    EXPECT_EQ(findOpcode("jump"), -1);
    EXPECT_EQ(findOpcode(""), -1);
}

// Counted by hand over the documented table: how many operations take 0 to
// 4 operand words.
TEST(Opcodes, OperandCountsByFamily) {
    // One slot for each count from 0 to MAX_OPERANDS; a table entry above that limit would write
    // past the array.
    int histogram[MAX_OPERANDS + 1] = {};
    int operandWords = 0;
    for (int op = 0; op < NUM_OPCODES; op++) {
        histogram[OPERAND_COUNTS[op]]++;
        operandWords += OPERAND_COUNTS[op];
    }
    // The figures check each other: 34 + 72 + 65 + 32 + 2 = 205 operations, and 72 + 2*65 + 3*32 +
    // 4*2 = 306 operand words. A new operation changes one slot and, if it has operands, the word
    // total too.
    EXPECT_EQ(histogram[0], 34);
    EXPECT_EQ(histogram[1], 72);
    EXPECT_EQ(histogram[2], 65);
    EXPECT_EQ(histogram[3], 32);
    // These are the two for loops, forloopv and forloopc, which carry counter, limit, step and
    // address.
    EXPECT_EQ(histogram[4], 2);
    EXPECT_EQ(operandWords, 306);

    // The compiler's own reference points.
    EXPECT_EQ(operandCount(OP_PUSHCONST), 1);
    EXPECT_EQ(operandCount(OP_SWITCH), 3);
    EXPECT_EQ(operandCount(OP_FORLOOPV), 4);
    EXPECT_EQ(operandCount(OP_POP), 0);
    // The size counts the operation word as well, so it is one more than the operand count.
    EXPECT_EQ(instructionSize(OP_NOP), 1);
    EXPECT_EQ(instructionSize(OP_BREAKPOINT), 2);
}

// The finer kinds behind the letters N and U, per operand position.
TEST(Opcodes, NumberOperandsSayWhatTheyCount) {
    struct Case {
        int op;
        int index;
        OperandKind kind;
    };
    // One letter can cover several kinds: N is a swizzle, an argument count, a method number or a
    // type tag, depending on the operation. The step of a for loop has the letter V but a kind of
    // its own, because -1 there stands for a step of 1 and not for a variable.
    const Case cases[] = {
        {OP_PUSHVARSWIZZLE, 1, OPERAND_SWIZZLE},    {OP_PUSHEXTERNSWIZZLE, 1, OPERAND_SWIZZLE},
        {OP_PUSHARRAYSWIZZLE, 1, OPERAND_SWIZZLE},  {OP_PUSHMEMBERSWIZZLE, 2, OPERAND_SWIZZLE},
        {OP_POPVARSWIZZLE, 1, OPERAND_SWIZZLE},     {OP_POPARRAYSWIZZLE, 1, OPERAND_SWIZZLE},
        {OP_CALLFD, 1, OPERAND_ARGUMENTS},          {OP_CALLFT, 1, OPERAND_ARGUMENTS},
        {OP_CALLUCC, 1, OPERAND_ARGUMENTS},         {OP_CALLUCF, 2, OPERAND_ARGUMENTS},
        {OP_CALLUCFV, 2, OPERAND_ARGUMENTS},        {OP_CALLCCD, 1, OPERAND_ARGUMENTS},
        {OP_CALLCFD, 0, OPERAND_ARGUMENTS},         {OP_CALLAF, 1, OPERAND_ARRAY_METHOD},
        {OP_CALLAFP, 1, OPERAND_ARRAY_METHOD},      {OP_CALLECC, 1, OPERAND_CONSTRUCTOR},
        {OP_CALLECF, 1, OPERAND_EXTERN_METHOD},     {OP_CALLECFP, 1, OPERAND_EXTERN_METHOD},
        {OP_IS, 0, OPERAND_TYPE_TAG},               {OP_IS, 1, OPERAND_CLASS},
        {OP_FORLOOPV, 2, OPERAND_STEP},             {OP_FORLOOPC, 2, OPERAND_STEP},
        {OP_FORLOOPV, 0, OPERAND_VARIABLE},         {OP_FORLOOPC, 1, OPERAND_CONSTANT},
        {OP_PUSHMEMBERARRAY, 1, OPERAND_MEMBER},    {OP_CALLUCF, 0, OPERAND_USER_CLASS},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(operandKind(c.op, c.index), c.kind) << opcodeName(c.op) << " operand " << c.index;
    }
}

// The documented effects as (first, last, delta) ranges over all 205
// operations; calls whose callee decides are marked as varying.
TEST(Opcodes, StackEffectsFollowTheDocumentedEffects) {
    constexpr int VARIES = STACK_DELTA_VARIES;
    struct Range {
        int first, last, delta;
    };
    // The conditional jumps show the pattern: jeq pops both operands (-2), jeqv and jeqc take one
    // from the stack (-1), and jeqvv and jeqvc take none (0). In the same way add is -1, addv is 0
    // and addvv is 1.
    const Range ranges[] = {
        {0, 5, 0},      {6, 6, -1},     {7, 10, 0},      {11, 17, 1},    {16, 17, 2},    {18, 18, 0},
        {19, 20, 1},    {21, 21, 0},    {22, 23, 1},     {24, 24, 0},    {25, 26, 1},    {27, 27, -1},
        {28, 30, 0},    {31, 31, -1},   {32, 32, 0},     {33, 33, -1},   {34, 34, 1},    {35, 38, -1},
        {39, 40, -2},   {41, 42, -1},   {43, 43, -2},    {44, 45, -1},   {46, 46, -3},   {47, 47, -2},
        {48, 49, -1},   {50, 50, -2},   {51, 52, VARIES}, {53, 54, 0},   {55, 56, VARIES}, {57, 57, -1},
        {58, 59, VARIES}, {60, 62, 1},  {63, 66, VARIES}, {67, 67, 0},   {68, 69, -1},   {70, 76, 0},
        {77, 81, -1},   {82, 91, 0},    {92, 106, 1},    {107, 108, -1}, {109, 112, 0},  {113, 115, -1},
        {116, 121, 0},  {122, 127, 1},  {128, 133, -1},  {134, 145, 0},  {146, 146, 0},  {147, 148, -1},
        {149, 154, -2}, {155, 166, -1}, {167, 178, 0},   {179, 180, -1}, {181, 181, 0},  {182, 182, -1},
        {183, 201, 0},  {202, 202, 0},  {203, 203, 1},   {204, 204, -2},
    };
    // Later ranges refine earlier ones (16 and 17 push two values).
    int expected[NUM_OPCODES];
    // 99 marks an operation that no range has covered. It is checked before the comparison, so a
    // gap in the ranges is reported as such.
    std::fill(std::begin(expected), std::end(expected), 99);
    for (const Range &r : ranges) {
        // Assigns and does not add, so the order of the ranges matters: 16 and 17 first get 1 from
        // the range 11 to 17 and then 2 from the next one.
        for (int op = r.first; op <= r.last; op++) expected[op] = r.delta;
    }
    for (int op = 0; op < NUM_OPCODES; op++) {
        ASSERT_NE(expected[op], 99) << op;
        EXPECT_EQ(opcodeStackDelta(op), expected[op]) << opcodeName(op);
    }
}

// instructionStackDelta takes the fixed effect and subtracts the argument count found in the
// instruction. For callucf the fixed effect is 1, so three arguments give 1 - 3 = -2. A count of
// -1 means that all arguments lie in one array, which costs one value.
TEST(Opcodes, ArgumentCountsAddToTheStackEffect) {
    struct Case {
        // The operation word followed by its operands. The function under test gets a bare pointer
        // without a length, so a row for a real operation must list every operand word.
        std::vector<int> instruction;
        int delta;
    };
    const Case cases[] = {
        {{OP_CALLFD, 3, 2}, -2},            // pops the function value and 2 arguments, pushes the result
        {{OP_CALLFD, 3, -1}, -1},           // the arguments come as one array
        {{OP_CALLFT, 3, 0}, 0},             // the thread index replaces the function value
        {{OP_CALLUCC, 5, 2}, -1},           // 2 arguments become the object
        {{OP_CALLUCF, 5, 9, 3}, -2},        // the object stays; 3 arguments become the result
        {{OP_CALLUCFV, 5, 9, 0}, 1},
        {{OP_CALLCCD, 3, 1}, -1},           // class value and 1 argument become the object
        {{OP_CALLCFD, 2}, -3},              // object, method value and 2 arguments become the result
        {{OP_CALLCFD, -1}, -2},
        {{OP_CALLFD, 3, -2}, STACK_DELTA_VARIES},  // no count means -2
        {{OP_CALLF, 7}, STACK_DELTA_VARIES},
        {{OP_CALLEF, 0}, STACK_DELTA_VARIES},
        {{OP_ADDVV, 1, 2}, 1},
        {{OP_JEQ, 0}, -2},
        {{OP_POPARRAYELEMENT, 4}, -3},
        {{210}, STACK_DELTA_VARIES},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(instructionStackDelta(c.instruction.data()), c.delta) << c.instruction[0];
    }
}

// Exactly these operations carry a code address, and each says where
// execution goes.
TEST(Opcodes, AddressOperandsAndControlFlow) {
    for (int op = 0; op < NUM_OPCODES; op++) {
        // Listed by number on purpose, so that the check does not depend on the operand table it
        // is testing: calladdr, the jumps from 146 to 178, switch, the loops, and the combined
        // steps and jumps from 194 to 201.
        const bool documented =
            op == 51 || (op >= 146 && op <= 178) || op == 185 || (op >= 187 && op <= 192) || (op >= 194 && op <= 201);
        const std::string letters = lettersOf(op);
        EXPECT_EQ(letters.find('C') != std::string::npos, documented) << opcodeName(op);
        // The address is always the last operand.
        if (documented) {
            // Calling back() needs a non-empty string. A wrong table entry without operands would
            // already have failed the check above.
            EXPECT_EQ(letters.back(), 'C') << opcodeName(op);
        }

        // The order of the tests below matters: calladdr, jmp and switch carry an address too and
        // must be picked out before the last case calls the rest branches. gotod has a flow of its
        // own without an address operand, because it takes its target from the stack.
        OpcodeFlow flow = FLOW_NEXT;
        if (op == OP_CALLADDR) flow = FLOW_CALL;
        else if (op == OP_JMP) flow = FLOW_JUMP;
        else if (op == OP_SWITCH) flow = FLOW_SWITCH;
        else if (op == OP_GOTOD) flow = FLOW_LABEL;
        else if (op == OP_WAIT) flow = FLOW_SUSPEND;
        else if (op == OP_YIELD || (op >= OP_RET && op <= OP_RETC)) flow = FLOW_RETURN;
        else if (documented) flow = FLOW_BRANCH;
        EXPECT_EQ(opcodeFlow(op), flow) << opcodeName(op);
    }
}

// Only the stack forms of the binary families fold, into the form whose name
// adds "v" or "c"; ⟨x + 1⟩ becomes pushvar x, addc 1.
TEST(Opcodes, BinaryOperationsFoldIntoVariableAndConstantForms) {
    // Worked from the table: mulc is 87 and add stands fourth in its family, which gives 90; mulv
    // is 82 and sub stands fifth, which gives 86.
    EXPECT_EQ(constantFormOf(OP_ADD), 90);
    EXPECT_EQ(variableFormOf(OP_SUB), 86);
    std::set<int> folding;
    for (const char *name : {"mul", "div", "mod", "add", "sub", "shl", "shr", "band", "bxor", "bor", "eq", "ne",
                             "le", "ge", "lt", "gt"}) {
        const int op = findOpcode(name);
        // Stops the test on an unknown name, so that -1 is never passed on as an operation number.
        ASSERT_GE(op, 0) << name;
        folding.insert(op);
        EXPECT_STREQ(opcodeName(variableFormOf(op)), (std::string(name) + "v").c_str());
        EXPECT_STREQ(opcodeName(constantFormOf(op)), (std::string(name) + "c").c_str());
    }
    // Covers the folded forms as well: addv must not fold a second time.
    for (int op = 0; op < NUM_OPCODES; op++) {
        if (folding.count(op)) continue;
        EXPECT_EQ(variableFormOf(op), -1) << opcodeName(op);
        EXPECT_EQ(constantFormOf(op), -1) << opcodeName(op);
    }
}

// Only bits 0 to 7 name the operation.
TEST(Opcodes, TheLowByteOfAWordIsTheOperation) {
    EXPECT_EQ(opcodeOf(OP_PUSHCONST), 15);
    EXPECT_EQ(opcodeOf(0x12345600 | OP_PUSHCONST), 15);
    // As an int this word is negative. Masking the low byte still gives 0x0e, which is 14, where a
    // remainder by 256 would be negative.
    EXPECT_EQ(opcodeOf(static_cast<int>(0xffffff0eu)), 14);
    // opcodeOf only cuts out the byte and does not judge it: 205 comes back although there is no
    // such operation. Callers need isOpcode before they use the number as an index.
    EXPECT_EQ(opcodeOf(205), 205);
    EXPECT_FALSE(isOpcode(205));
    EXPECT_FALSE(isOpcode(255));
    EXPECT_FALSE(isOpcode(-1));
    EXPECT_TRUE(isOpcode(204));
}

TEST(Opcodes, StepsFromInstructionToInstructionWithinTheCode) {
    // nop occupies one word, breakpoint two, forloopv five; the high bits of
    // the jmp word do not change its length.
    const std::vector<int> code = {OP_NOP, OP_BREAKPOINT, 4, OP_FORLOOPV, 1, 2, -1, 0, 0x700 | OP_JMP, 0, OP_RET0};
    std::vector<int> starts;
    // The last step returns the size of the code, 11, which ends the loop. The end is a valid
    // result but not a valid place to start from.
    for (int address = 0; address < static_cast<int>(code.size());) {
        starts.push_back(address);
        address = nextInstruction(code.data(), static_cast<int>(code.size()), address);
        // A failure returns -1. Without this stop the loop would go on with a negative address.
        ASSERT_GT(address, 0);
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 3, 8, 10}));

    struct Case {
        std::vector<int> code;
        int address;
        int next;
    };
    // The rows sit on both sides of each limit. The same instruction passes with exactly three
    // words and fails with two, and the address 3 is refused as a start although it was returned
    // as the next one. 0x7fffffff has the low byte 255, which is no operation.
    const Case cases[] = {
        {{OP_PUSHVARVAR, 1, 2}, 0, 3},  // ends exactly at the end
        {{OP_PUSHVARVAR, 1}, 0, -1},    // one operand word missing
        {{OP_PUSHVARVAR, 1, 2}, 3, -1}, // past the end
        {{OP_PUSHVARVAR, 1, 2}, -1, -1},
        {{205}, 0, -1},                 // no such operation
        {{0x7fffffff}, 0, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nextInstruction(c.code.data(), static_cast<int>(c.code.size()), c.address), c.next)
            << c.code[0] << " at " << c.address;
    }
}

// Symbol ids as the compiler makes them: (index << 18) | scope.
constexpr int symbolId(int index, int scope) { return (index << 18) | scope; }

// Gives the listing a small set of names and two constants, so the expected texts below can be
// read like source code.
struct NamedListing : ::testing::Test {
    NamedListing() {
        names.variables = {{symbolId(0, 1), "i"}, {symbolId(1, 1), "n"}, {symbolId(2, 1), "v"}};
        // The array a has the same id as the variable i. That works because each kind of symbol
        // has a map of its own and the operand kind selects the map.
        names.arrays = {{symbolId(0, 1), "a"}};
        names.functions = {{symbolId(3, 0), "f"}};
        names.userClasses = {{symbolId(4, 0), "Point"}};
        names.members = {{symbolId(1, 5), "y"}};
        names.scopes = {{1, "main"}};
        // Constants are found by position: index 0 is the int 10 and index 1 is the string "key".
        // A new constant belongs at the end, or the operands in the tests would point at the wrong
        // one.
        pool.append(Variable());
        pool[0].setInt(10);
        pool.append(Variable());
        pool[1].setString("key");
        // names holds the address of the pool and no copy, so the pool has to exist for as long as
        // the names are used for a listing.
        names.constants = &pool;
    }
    Disassembly::MapNames names;
    Vector<Variable> pool;
};

TEST_F(NamedListing, ListsHandAssembledCodeWithOperandsByKind) {
    const int i = symbolId(0, 1), n = symbolId(1, 1), v = symbolId(2, 1), a = symbolId(0, 1);
    const int f = symbolId(3, 0), point = symbolId(4, 0), y = symbolId(1, 5);
    // A swizzle holds the number of components in its low six bits and then six bits for each
    // component: three components, with 0 for x, 1 for y and 2 for z.
    const int xyz = 3 | 0 << 6 | 1 << 12 | 2 << 18;
    // Two components: 3 is w, and 32 stands for the constant one, so the listing shows .w1.
    const int wOne = 2 | 3 << 6 | 32 << 12;
    const std::vector<int> code = {
        OP_SETVARCONST, i, 0,                       // 0
        OP_JGEVC, i, 0, 30,                         // 3: a stray target inside forloopv
        OP_PUSHARRAYCONST, a, 1,                    // 7: loop body
        OP_PUSHVARSWIZZLE, v, xyz,                  // 10
        OP_POPARRAYSWIZZLE, a, wOne,                // 13
        OP_PUSHTHIS, point,                         // 16
        OP_PUSHMEMBER, point, y,                    // 18
        OP_IS, Variable::USER_CLASS, point,         // 21
        OP_CALLF, f,                                // 24
        OP_FORLOOPV, i, n, -1, 7,                   // 26
    };
    // The forloop back jump names the body start; 30 starts no instruction.
    Disassembly::Listing listing = Disassembly::disassemble(code, names);
    EXPECT_EQ(listing.error, "");
    EXPECT_EQ(listing.starts, (std::vector<int>{0, 3, 7, 10, 13, 16, 18, 21, 24, 26}));
    // Address 30 lies inside the code but is the last word of the forloopv that starts at 26. It
    // gets no label and is listed as a stray, so a reader can see that the target is odd.
    EXPECT_EQ(listing.strays, std::vector<int>{30});
    // The operand kinds decide how a number is shown: constant 0 appears as its value "int: 10",
    // the step -1 of the loop as 1, and address 7 as L0 because an instruction starts there.
    EXPECT_EQ(listing.text,
              "\tsetvarconst i, int: 10\n"
              "\tjgevc i, int: 10, @30\n"
              "L0:\n"
              "\tpusharrayconst a, string: \"key\"\n"
              "\tpushvarswizzle v, .xyz\n"
              "\tpoparrayswizzle a, .w1\n"
              "\tpushthis Point\n"
              "\tpushmember Point, y\n"
              "\tis user class, Point\n"
              "\tcallf f\n"
              "\tforloopv i, n, 1, L0\n");
}

TEST_F(NamedListing, LabelsFollowAddressOrderAndTheEndOfTheRange) {
    const int i = symbolId(0, 1), n = symbolId(1, 1);
    // Listed from address 2: the words before belong to other code.
    const std::vector<int> code = {
        OP_NOP, OP_NOP,       // 0, 1: not listed
        OP_PUSHVAR, i,        // 2
        OP_JZ, 11,            // 4: to the end of the range
        OP_PUSHVARVAR, i, n,  // 6
        OP_JMP, 2,            // 9
    };
    Disassembly::ListingOptions options;
    options.addresses = true;
    // The 11 is the address where the listing ends, not the number of words listed: it covers 2 up
    // to but not including 11. Jump operands are addresses in the whole code and are not counted
    // from the start of the range.
    Disassembly::Listing listing = Disassembly::disassemble(code.data(), 11, names, 2, options);
    EXPECT_EQ(listing.error, "");
    // Labels are numbered by address and not by first use. The jz comes first in the code, but its
    // target 11 is the higher one and becomes L1. The end of the range gets a label too, although
    // no instruction follows it.
    EXPECT_EQ(listing.text,
              "L0:\n"
              "2\tpushvar i\n"
              "4\tjz L1\n"
              "6\tpushvarvar i, n\n"
              "9\tjmp L0\n"
              "L1:\n");
}

// With no names at all, each operand falls back to its kind and number, so a listing can be made
// of any code. A symbol id is split again into index and scope: symbolId(2, 7) appears as var#2@7.
TEST_F(NamedListing, RendersEveryOperandKindWithoutNamesToo) {
    Disassembly::ListingNames raw;
    struct Case {
        std::vector<int> code;
        const char *line;
    };
    // Some rows are special values: an argument count of -1 appears as "array", a class after an
    // extern class tag is complemented (~3 is extclass3), and the swizzle component 16 appears as
    // 0. The last row has bits above the operation byte, 0x300 | 35 = 0x323, so the whole word is
    // added to keep them visible.
    const Case cases[] = {
        {{OP_SETVAREXTERN, symbolId(2, 7), 4}, "setvarextern var#2@7, extvar4"},
        {{OP_CALLEF, 3}, "callef extfunc3"},
        {{OP_CALLECC, 2, 1}, "callecc extclass2, 1"},
        {{OP_CALLECFP, 2, 5}, "callecfp extclass2, 5"},
        {{OP_CALLAF, symbolId(1, 3), 12}, "callaf arr#1@3, 12"},
        {{OP_CALLFD, 0, -1}, "callfd scope0, array"},
        {{OP_CALLUCFV, symbolId(4, 0), symbolId(3, 2), 2}, "callucfv class#4@0, func#3@2, 2"},
        {{OP_PUSHMEMBERARRAY, symbolId(4, 0), symbolId(6, 9)}, "pushmemberarray class#4@0, member6"},
        {{OP_IS, Variable::EXTERN_CLASS, ~3}, "is extern class, extclass3"},
        {{OP_IS, Variable::STRING, 0}, "is string, 0"},
        {{OP_IS, 77, 0}, "is type77, 0"},
        {{OP_PUSHVARSWIZZLE, 1, 1 | 15 << 6}, "pushvarswizzle var#0@1, .[15]"},
        {{OP_PUSHVARSWIZZLE, 1, 1 | 16 << 6}, "pushvarswizzle var#0@1, .0"},
        {{OP_PUSHVARSWIZZLE, 1, 5}, "pushvarswizzle var#0@1, swizzle5"},
        {{OP_RETC, 9}, "retc const9"},
        {{OP_FORLOOPC, 1, 2, 1 << 18 | 1, 99}, "forloopc var#0@1, const2, var#1@1, @99"},
        {{OP_BREAKPOINT, 4}, "breakpoint scope4"},
        {{0x300 | OP_POP}, "pop{0x00000323}"},
    };
    for (const Case &c : cases) {
        Disassembly::Listing listing = Disassembly::disassemble(c.code, raw);
        EXPECT_EQ(listing.text, std::string("\t").append(c.line).append("\n"));
    }
    // A constant outside the pool shows its index.
    EXPECT_EQ(Disassembly::disassemble({OP_PUSHCONST, 2}, names).text, "\tpushconst const2\n");
}

TEST_F(NamedListing, AnUnknownOperationEndsTheListingWithItsWholeWord) {
    // The low byte of 0x1f0 is 0xf0, or 240, which is above the last operation 204. The length of
    // an unknown operation is not known either, so the pop behind it cannot be found and is not
    // listed.
    const std::vector<int> code = {OP_PUSHVAR, symbolId(0, 1), 0x1f0, OP_POP};
    Disassembly::Listing listing = Disassembly::disassemble(code, names);
    EXPECT_EQ(listing.error, "unknown opcode 0x1f0 at address 2");
    // The bad word is not counted as a start; the list holds only instructions that were fully
    // read.
    EXPECT_EQ(listing.starts, std::vector<int>{0});
    EXPECT_EQ(listing.text, "\tpushvar i\n!\tunknown opcode 0x1f0 at address 2\n");
}

// Every operation with operands, cut after each shorter length, into a
// buffer of exactly that size (so an over-read is caught by the sanitizer).
TEST_F(NamedListing, CodeCutInsideAnInstructionIsReportedNotOverRead) {
    for (int op = 0; op < NUM_OPCODES; op++) {
        // An operation without operands has no shorter length, so the loop skips it. The others
        // give one cut for each operand word.
        for (int length = 1; length < instructionSize(op); length++) {
            std::unique_ptr<int[]> code(new int[length]);
            code[0] = op;
            // Zero operands keep the content plain, so the length is the only reason for the
            // listing to fail.
            for (int k = 1; k < length; k++) code[k] = 0;
            Disassembly::Listing listing = Disassembly::disassemble(code.get(), length, names);
            // The operation word itself is not counted as an operand, hence length - 1. A switch
            // cut to three words needs 3 operand words and has 2 left.
            const std::string message = "truncated instruction: " + std::string(opcodeName(op)) +
                                        " at address 0 needs " + std::to_string(operandCount(op)) +
                                        " operand words, " + std::to_string(length - 1) + " left";
            EXPECT_EQ(listing.error, message);
            EXPECT_EQ(listing.text, "!\t" + message + "\n");
            EXPECT_TRUE(listing.starts.empty());
            // nextInstruction has to agree with the listing about what is cut off, since both step
            // through the same code.
            EXPECT_EQ(nextInstruction(code.get(), length, 0), -1);
        }
    }
    // Whole instructions before the cut are still listed; a jump to the cut
    // point gets no label.
    const std::vector<int> code = {OP_JMP, 2, OP_SWITCH, 1, symbolId(0, 1)};
    Disassembly::Listing listing = Disassembly::disassemble(code, names);
    EXPECT_EQ(listing.text,
              "\tjmp @2\n"
              "!\ttruncated instruction: switch at address 2 needs 3 operand words, 2 left\n");
}

// Extern operands are named from the Interpreter's registration tables; an
// index past them shows raw.
TEST(Listing, NamesExternOperandsFromTheInterpreterTables) {
    Interpreter interpreter;
    interpreter.addExternVariable("answer", new RuntimeTest::TestVariable("answer", 42));
    interpreter.addExternFunction("twice", new RuntimeTest::TestFunction("twice", 1));
    interpreter.addExternClass("Widget", new RuntimeTest::LoggedClass("Widget", 7000));
    // The indices are looked up and not assumed, so the test does not depend on how the
    // interpreter numbers its tables.
    const int variable = interpreter.get_extern_variable("answer");
    const int function = interpreter.get_extern_function("twice");
    const int record = interpreter.get_extern_class("Widget");
    Disassembly::MapNames names;
    // Only the interpreter is set and the name maps stay empty. The variable in the last
    // instruction therefore appears raw as var#0@1, while the extern operands get their registered
    // names.
    names.interpreter = &interpreter;
    // The class in the is instruction is stored complemented, as extern class ids are elsewhere.
    // The last two operands, 100000 and -1, miss the tables at either end and have to be shown as
    // numbers without a table access.
    const std::vector<int> code = {
        OP_PUSHEXTERN, variable,     OP_CALLEF, function, OP_CALLECC, record,    0,
        OP_IS, Variable::EXTERN_CLASS, ~record, OP_CALLEFP, 100000, OP_SETVAREXTERN, 1, -1,
    };
    EXPECT_EQ(Disassembly::disassemble(code, names).text,
              "\tpushextern answer\n"
              "\tcallef twice\n"
              "\tcallecc Widget, 0\n"
              "\tis extern class, Widget\n"
              "\tcallefp extfunc100000\n"
              "\tsetvarextern var#0@1, extvar-1\n");
}

}  // namespace
}  // namespace Orvanel
