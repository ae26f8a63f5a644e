// RegExp wrappers: the array form of search stores the captured groups
// (never the whole match) in a script vector, and the globals run one
// temporary RegExp per call.
#include "corelib/RegExpClass.h"

#include "corelib/CoreSupport.h"
#include "script/binding/ExternFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace RegExpClass {

namespace {

RegExp *newRegExp(const char *pattern) { return new RegExp(pattern); }

// The search runs first, so the array is looked up (and may throw) after
// the object's groups are already replaced; the array is emptied even when
// nothing matched.
int searchInto(const RegExp *regexp, const char *text, int array) {
    const int found = regexp->search(text);
    Vector<Variable> &groups = CoreSupport::interpreter()->getArrayVector(array);
    groups.clear();
    for (int i = 0; i < found; i++) {
        Variable group;
        group.setString(regexp->getGroup(i));
        groups.append(std::move(group));
    }
    return groups.size();
}

// The temporaries live on this frame, so an exception from the array
// lookup still destroys them.
void reMatch(Variable &result, const char *text, const char *pattern) {
    const RegExp regexp(pattern);
    result.setInt(regexp.match(text));
}
void reSearch(Variable &result, const char *text, const char *pattern, int array) {
    const RegExp regexp(pattern);
    result.setInt(searchInto(&regexp, text, array));
}
void reReplace(Variable &result, const char *text, const char *pattern, const char *replacement) {
    const RegExp regexp(pattern);
    result.setString(regexp.replace(text, replacement));
}

}  // namespace

void add(ExternClass<RegExp> *record) {
    record->addConstructor<>();
    record->addConstructor(&newRegExp);
    record->addFunction("compile", &RegExp::compile);
    record->addFunction("getGroup", &RegExp::getGroup);
    record->addFunction("getNumGroups", &RegExp::getNumGroups);
    record->addFunction("isCompiled", &RegExp::isCompiled);
    record->addFunction("match", &RegExp::match);
    record->addFunction("replace", &RegExp::replace);
    record->addFunction("search", &RegExp::search);
    record->addFunction("search", &searchInto, ",[]");
}

void addFunctions(Interpreter *interpreter) {
    interpreter->addExternFunction("re_match", createExternRetFunction(&reMatch));
    interpreter->addExternFunction("re_search", createExternRetFunction(&reSearch, ",,[]"));
    interpreter->addExternFunction("re_replace", createExternRetFunction(&reReplace));
}

}  // namespace RegExpClass
}  // namespace Orvanel
