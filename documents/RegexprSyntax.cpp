// The engine's constant tables (syntax 35 only), its syntax word and its heap hook.
#include <atomic>
#include <cstdlib>

#include "documents/RegexprInternal.h"

namespace Orvanel {

namespace Regexpr {

namespace {

constexpr ByteTable literals() {
    ByteTable table{};
    for (auto &token : table) token = TOKEN_LITERAL;
    return table;
}

// Syntax 35: '(' ')' '|' '+' '?' are operators unquoted; a newline is a
// literal; misplaced operators are errors (the compiler's business).
constexpr ByteTable makePlainTokens() {
    ByteTable table = literals();
    table['\\'] = TOKEN_QUOTE;
    table['('] = TOKEN_OPEN_GROUP;
    table[')'] = TOKEN_CLOSE_GROUP;
    table['|'] = TOKEN_OR;
    table['*'] = TOKEN_STAR;
    table['+'] = TOKEN_PLUS;
    table['?'] = TOKEN_OPTIONAL;
    table['['] = TOKEN_SET;
    table['^'] = TOKEN_LINE_START;
    table['$'] = TOKEN_LINE_END;
    table['.'] = TOKEN_ANY;
    return table;
}

// After a backslash every byte is itself except the digits and the word and
// text escapes.
constexpr ByteTable makeQuotedTokens() {
    ByteTable table = literals();
    for (int c = '0'; c <= '9'; c++) table[c] = TOKEN_BACK_REFERENCE;
    table['w'] = TOKEN_WORD_CHAR;
    table['W'] = TOKEN_NOT_WORD_CHAR;
    table['<'] = TOKEN_WORD_START;
    table['>'] = TOKEN_WORD_END;
    table['b'] = TOKEN_WORD_BOUNDARY;
    table['B'] = TOKEN_NOT_WORD_BOUNDARY;
    table['`'] = TOKEN_TEXT_START;
    table['\''] = TOKEN_TEXT_END;
    return table;
}

// End of pattern binds loosest, then ')', then '|', then the line anchors;
// every operand and repeat binds tightest.
constexpr std::array<unsigned char, NUM_TOKENS> makePrecedences() {
    std::array<unsigned char, NUM_TOKENS> table{};
    for (auto &precedence : table) precedence = 4;
    table[TOKEN_END] = 0;
    table[TOKEN_CLOSE_GROUP] = 1;
    table[TOKEN_OR] = 2;
    table[TOKEN_LINE_START] = 3;
    table[TOKEN_LINE_END] = 3;
    return table;
}

constexpr ByteTable makeWordTable() {
    ByteTable table{};
    for (int c = 0; c < 256; c++)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return table;
}

constexpr std::array<unsigned char, REGEXPR_NUM_OPCODES> makeInstructionSizes() {
    std::array<unsigned char, REGEXPR_NUM_OPCODES> sizes{};
    for (auto &size : sizes) size = 1;
    sizes[char_set] = 33;
    for (auto op : {exact_char, group_start, group_end, group_ref, char_class, not_char_class}) sizes[op] = 2;
    for (auto op : {jump, star_jump, push_failure, update_failure, push_dummy_failure}) sizes[op] = 3;
    return sizes;
}

std::atomic<int> syntaxWord{0};
std::atomic<RegexprReallocate> reallocateFunction{nullptr};

}  // namespace

constinit const ByteTable plainTokens = makePlainTokens();
constinit const ByteTable quotedTokens = makeQuotedTokens();
constinit const std::array<unsigned char, NUM_TOKENS> precedences = makePrecedences();
constinit const ByteTable wordTable = makeWordTable();
constinit const std::array<unsigned char, REGEXPR_NUM_OPCODES> instructionSizes = makeInstructionSizes();

void *reallocate(void *ptr, size_t size) {
    RegexprReallocate function = reallocateFunction.load(std::memory_order_acquire);
    return function ? function(ptr, size) : std::realloc(ptr, size);
}

}  // namespace Regexpr

// The word only answers: the tables above are the syntax-35 ones whatever is set.
int regexpr_set_syntax(int syntax) {
    return Regexpr::syntaxWord.exchange(syntax);
}

RegexprReallocate regexpr_set_reallocate(RegexprReallocate function) {
    return Regexpr::reallocateFunction.exchange(function);
}

}  // namespace Orvanel
