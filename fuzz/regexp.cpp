// Hostile patterns and subjects: the input up to its first NUL is a pattern,
// the rest a subject. Any pattern compiles or gives a message; a compiled one
// goes through match, search and replace (each bounded by its step budget),
// and the search must answer the first position at which the matcher, tried
// one by one, succeeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "documents/RegExp.h"
#include "documents/RegexprPattern.h"
#include "tests/documents/RegexprTestSupport.h"

namespace {

// The step budget grows with the subject, and so does the time a hostile
// input may take; past this length a subject only repeats the same paths at a
// greater cost, so the rest is left out to keep every run far from the
// fuzzer's timeout.
constexpr size_t MAX_SUBJECT = 1024;

// Steps for each side of the search check: the one-by-one side is quadratic,
// so it gets a bound of its own, and a check that runs out proves nothing.
constexpr int64_t CHECK_STEPS = 2000000;

void checkSearch(const std::string &pattern, const std::string &subject) {
    OrvanelTest::Regexpr searched(pattern);
    OrvanelTest::Regexpr tried(pattern);
    if (!searched.ok() || !tried.ok()) abort();
    searched.pattern.stepLimit = tried.pattern.stepLimit = CHECK_STEPS;
    const int length = static_cast<int>(subject.size());
    const int found = searched.search(subject);
    const OrvanelTest::FirstMatch first =
        OrvanelTest::firstMatchingPosition(&tried.pattern, subject.data(), length, 0, length);
    const bool spent = searched.pattern.stepsTaken > CHECK_STEPS || tried.pattern.stepsTaken > CHECK_STEPS;
    if (!spent && !OrvanelTest::searchAgrees(found, first)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *bytes = reinterpret_cast<const char *>(data);
    const char *nul = static_cast<const char *>(std::memchr(bytes, 0, size));
    const std::string pattern(bytes, nul ? static_cast<size_t>(nul - bytes) : size);
    std::string subject = nul ? std::string(nul + 1, bytes + size) : std::string();
    if (subject.size() > MAX_SUBJECT) subject.resize(MAX_SUBJECT);
    // Compiled through the engine first, so failing patterns stay quiet.
    if (!OrvanelTest::Regexpr(pattern).ok()) return 0;
    Orvanel::RegExp regexp(pattern.c_str());
    if (!regexp.isCompiled()) abort();
    // The subject as a script would pass it: up to its first NUL.
    const char *text = subject.c_str();
    regexp.match(text);
    const int count = regexp.search(text);
    for (int i = 0; i < count; i++) regexp.getGroup(i);
    regexp.replace(text, "<>");
    checkSearch(pattern, std::string(text));
    return 0;
}
