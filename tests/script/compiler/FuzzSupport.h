#pragma once
// Pieces shared by the compiler fuzz tests. Why shared: the statement and the
// class fuzzers mutate their seed texts and try each result the very same
// way; only their seeds, pieces and after-checks differ.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"

namespace FuzzSupport {

// One or two random edits of text: a cut, an inserted piece, a copied run of
// the text itself, or one byte replaced.
inline void mutate(std::mt19937 &random, std::string &text, const char *const *pieces, int numPieces) {
    const int mutations = 1 + random() % 2;
    for (int m = 0; m < mutations; m++) {
        const size_t at = random() % (text.size() + 1);
        switch (random() % 4) {
            case 0: text.erase(at, random() % 12); break;
            case 1: text.insert(at, pieces[random() % numPieces]); break;
            case 2: text.insert(at, text.substr(random() % (text.size() + 1), random() % 20)); break;
            default:
                if (at < text.size()) text[at] = static_cast<char>(1 + random() % 127);
                break;
        }
    }
}

// Compiles the text into scope from an idle compile position; compiled tells
// whether it did. A failure must be a thrown, non-empty message. Run it under
// ASSERT_NO_FATAL_FAILURE so a failed check ends the caller too.
inline void tryCompile(Orvanel::Interpreter &interpreter, const std::string &text, Orvanel::NameSpace *scope,
                       bool &compiled) {
    interpreter.compilePosition = -1;
    interpreter.braceDepth = 0;
    compiled = false;
    try {
        interpreter.parse(text.c_str(), scope);
        compiled = true;
    } catch (const char *message) {
        ASSERT_NE(message, nullptr);
        ASSERT_GT(strlen(message), 0u) << text;
    } catch (...) {
        ADD_FAILURE() << "not a message: " << text;
    }
}

}  // namespace FuzzSupport
