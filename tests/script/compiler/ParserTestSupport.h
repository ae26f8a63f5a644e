#pragma once
// Shared helpers of the Parser tests: preprocess with stderr captured, and
// describe where the line map places an offset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "script/compiler/Parser.h"

namespace ParserTest {

struct Result {
    bool ok = false;
    std::string text;  // the preprocessed text when ok
    std::string log;   // everything printed on stderr
};

inline Result finish(char *out) {
    Result result;
    result.log = testing::internal::GetCapturedStderr();
    result.ok = out != nullptr;
    if (out) result.text = out;
    delete[] out;
    return result;
}

inline Result preprocess(Orvanel::Parser &parser, const char *text, const char *name = "memory") {
    testing::internal::CaptureStderr();
    return finish(parser.preprocessor(text, name));
}

inline Result load(Orvanel::Parser &parser, const std::string &path) {
    testing::internal::CaptureStderr();
    return finish(parser.load(path.c_str()));
}

// "file:line" of an offset, or "none" when no record covers it.
inline std::string where(const Orvanel::Parser &parser, int position) {
    const char *file = parser.getFileName(position);
    if (!file) return "none";
    return std::string(file) + ":" + std::to_string(parser.getLineNumber(position));
}

// Where the first occurrence of a fragment of the text lies.
inline std::string whereIs(const Orvanel::Parser &parser, const std::string &text, const char *fragment) {
    const size_t at = text.find(fragment);
    if (at == std::string::npos) return std::string("missing ") + fragment;
    return where(parser, static_cast<int>(at));
}

// The test data directory: ORVANEL_TEST_DATA, else the one beside this file's tests.
inline std::string dataPath(const char *name) {
    const char *root = std::getenv("ORVANEL_TEST_DATA");
    std::string base;
    if (root && *root) {
        base = root;
    } else {
        base = __FILE__;
        base = base.substr(0, base.rfind("/script/compiler/")) + "/data";
    }
    return base + "/compiler/" + name;
}

}  // namespace ParserTest
