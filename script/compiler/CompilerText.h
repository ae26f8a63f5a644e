#pragma once
// Small text walks shared by the expression, array and argument compilers.
namespace Orvanel {
class String;
}

namespace Orvanel::CompilerText {

// Offset of the first stop character outside parentheses, brackets, braces
// and literals; with pairedColons a "::" pair never stops a ':' search. Also
// stops before a ')' that closes a group opened before text, and at the end.
// Stop 0 finds only those two ends.
int findTopLevel(const char *text, int stop, bool pairedColons);

// Parser::readBlock of a group that opens with open at text (after blanks)
// and must be closed by close: an unclosed group fails with expectSymbol's
// end-of-string message instead of running silently to the end.
int readGroup(const char *text, String &block, int open, int close);

// True for a text of blanks only.
bool isBlank(const char *text);

// True when the text, less surrounding blanks, is one name (letters, digits,
// '_', ':' and '~', not starting with a digit).
bool isName(const char *text);

}  // namespace Orvanel::CompilerText
