#pragma once
// Cutting a command line into program name and arguments, for starting a
// program without a shell.
#include "core/String.h"
#include "core/Vector.h"

namespace Orvanel {

// Blanks (" \t\n\r") separate the words. Inside '...' every byte is literal;
// inside "..." a '\' keeps the next '"' or '\' (any other byte after it
// stays with the '\'); outside quotes a '\' keeps the next byte whatever it
// is. Quoted parts join the word they touch, so "a"b is the word ab and ""
// is an empty word. False, with words emptied, for a quote that is never
// closed or a '\' as the last byte: such a line has no sure meaning.
bool splitCommandLine(const char *line, Vector<String> &words);

}  // namespace Orvanel
