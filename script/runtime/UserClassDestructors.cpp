// Script destructors: the one of a deleted object, the ones of objects whose
// last reference went, and all of them when the program goes.
#include <atomic>

#include "core/Log.h"
#include "script/runtime/ClassCode.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/SharedBlock.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

// Every level's destructor runs with the whole object current, entered
// through this, the object's own class, so that base-class code reaches the
// derived parts through the most-derived links. The object is freed only
// after every destructor returned: one that fails leaves it allocated.
void UserClass::runDestructor(int index, int generation, ExecutionContext *context) {
    if (index == -1) return;
    Object *object = findObject(index, generation, "runDestructor");
    if (!object) return;
    int levels = 0;
    for (UserClass *level = this; level && levels <= InstanceStack::CAPACITY; level = level->getBase(), levels++) {
        const int address = level->operators[DESTRUCTOR];
        if (address == -1) continue;
        if (!interpreter || !interpreter->machine) throwError("UserClass::runDestructor(): unknown thread\n");
        enterObject(index, generation, context);
        runClassCode(interpreter, level, address, 0, context);
        context->stack->pop();
        // The destructor may have deleted its own object: then there is
        // nothing left to leave.
        if (!findObject(index, generation, nullptr)) return;
        get_object(index, generation, context);
    }
    destructor(index, generation);
}

// A base part released together with its derived part is freed by the
// derived part's destructor, which runs the script destructors of every
// level with the whole object current: a pass that met the base part's
// entry first (its class came later in the pass, or the release happened
// while its class's list was being walked) must leave it, or the derived
// destructor would find its base gone. Its count is never below the
// derived part's, so at 0 the derived part is pending too.
static bool leftToDerived(UserClass::Object *object) {
    if (!object->basePart || object->groupOffset < 0) return false;
    SharedBlock *shared = SharedBlock::of(object);
    const int position = shared->positionOf(object);
    return position > 0 && position < shared->count && shared->parts()[position - 1]->groupOffset >= 0;
}

// Indices appended while the loop runs are visited too. An object whose
// count rose again since its release, or that is gone, is kept or skipped.
void UserClass::runPendingDestructors(ExecutionContext *context) {
    for (int i = 0; i < pendingReleases.size(); i++) {
        const int index = pendingReleases[i];
        if (index < 0 || index >= objects.size()) throwError("UserClass::runDestructor(): bad object %d\n", index);
        Object *object = objects[index];
        if (object && object->references == 0 && !leftToDerived(object))
            runDestructor(index, object->generation, context);
    }
    clearPendingReleases();
}

// The thread that runs the calling code, as pending tags name it.
static const void *threadToken() { return &Machine::pendingLevel; }

void UserClass::queueRelease(int index) {
    const int level = Machine::callLevel();
    pendingReleases.append(index);
    pendingTags.append(PendingTag{threadToken(), level});
    if (level > Machine::pendingLevel) Machine::pendingLevel = level;
}

// Entries are taken out of the list before their destructors run, since
// those may release further objects onto it; what stays is written back in
// its order ahead of anything appended meanwhile, which the loop visits too.
int UserClass::runPendingFrom(int level, ExecutionContext *context) {
    const void *thread = threadToken();
    int deepest = -1;
    int kept = 0;
    int i = 0;
    // A failing destructor ends the pass: the entries already handled go,
    // the ones not reached yet stay.
    struct Compact {
        UserClass *record;
        const int &kept, &i;
        bool done = false;
        ~Compact() {
            if (done) return;
            const int from = i + 1 < record->pendingReleases.size() ? i + 1 : record->pendingReleases.size();
            int to = kept < from ? kept : from;
            for (int k = from; k < record->pendingReleases.size(); k++, to++) {
                record->pendingReleases[to] = record->pendingReleases[k];
                record->pendingTags[to] = record->pendingTags[k];
            }
            record->pendingReleases.resize(to);
            record->pendingTags.resize(to);
        }
    } compact{this, kept, i};
    for (; i < pendingReleases.size(); i++) {
        const int index = pendingReleases[i];
        PendingTag tag = pendingTags[i];
        if (index < 0 || index >= objects.size()) throwError("UserClass::runDestructor(): bad object %d\n", index);
        Object *object = objects[index];
        if (tag.thread == thread && tag.level >= level && object && object->references == 0 && object->entered) {
            // Its method still runs: the object goes once the caller's
            // level is back at a statement's end.
            tag.level = level - 1;
        } else if (tag.thread == thread && tag.level >= level) {
            if (object && object->references == 0 && !leftToDerived(object))
                runDestructor(index, object->generation, context);
            continue;
        }
        pendingReleases[kept] = index;
        pendingTags[kept] = tag;
        kept++;
        if (tag.thread == thread && tag.level > deepest) deepest = tag.level;
    }
    compact.done = true;
    // A host pass run from a destructor may have emptied the list meanwhile.
    if (kept > pendingReleases.size()) kept = pendingReleases.size();
    pendingReleases.resize(kept);
    pendingTags.resize(kept);
    return deepest;
}

// Derived classes come after their bases, as in the host's pass.
bool Machine::releasePendingHere(ExecutionContext *context) {
    // The destructors a pass runs return and loop too: their releases join
    // the pass under way, which visits what is appended to the lists. The
    // mark is the process's, not the thread's: a background job that takes
    // the interpreter lock while a destructor of this pass runs must not
    // rework the lists this pass walks; its releases wait for its next try.
    static std::atomic<bool> passing{false};
    const int level = callLevel();
    if (pendingLevel < level || passing.load(std::memory_order_relaxed)) return false;
    struct Passing {
        Passing() { passing.store(true, std::memory_order_relaxed); }
        ~Passing() { passing.store(false, std::memory_order_relaxed); }
    } marked;
    Interpreter *interpreter = context->interpreter;
    int deepest;
    // Releases that the destructors made on classes already passed (the
    // members of an object going, say) take another round, so that what an
    // object held goes with it; releases on other Interpreters are left to
    // their hosts' passes.
    do {
        deepest = -1;
        for (int i = interpreter->userClasses.size() - 1; i >= 0; i--) {
            UserClass *record = i < interpreter->userClasses.size() ? interpreter->userClasses[i] : nullptr;
            if (record && record->pendingReleases.size()) {
                const int waiting = record->runPendingFrom(level, context);
                if (waiting > deepest) deepest = waiting;
            }
        }
        for (int i = interpreter->userClasses.size() - 1; i >= 0; i--) {
            UserClass *record = interpreter->userClasses[i];
            if (!record) continue;
            const void *thread = threadToken();
            for (const UserClass::PendingTag &tag : record->pendingTags)
                if (tag.thread == thread && tag.level > deepest) deepest = tag.level;
        }
    } while (deepest >= level);
    pendingLevel = deepest;
    return true;
}

// Objects that the destructors create take indices of their own: only the
// ones that were there when the pass began are visited, so a destructor that
// makes a new object of its class cannot keep the pass going for ever.
void UserClass::runAllDestructors(ExecutionContext *context) {
    const int count = objects.size();
    for (int index = 0; index < count && index < objects.size(); index++)
        if (Object *object = objects[index]) runDestructor(index, object->generation, context);
}

// Derived classes are declared after their bases: going from the last class
// to the first destroys a whole object before its base parts' own entries
// are looked at.
void Interpreter::runDestructors(ExecutionContext *context) {
    for (int i = userClasses.size() - 1; i >= 0; i--)
        if (i < userClasses.size() && userClasses[i]) userClasses[i]->runPendingDestructors(context);
}

// When the program goes, every live object still gets its destructor, the
// last class first. The first error ends the pass: the remaining objects are
// dropped without their destructors.
void Interpreter::runAllDestructors(ExecutionContext *context) {
    try {
        for (int i = userClasses.size() - 1; i >= 0; i--)
            if (i < userClasses.size() && userClasses[i]) userClasses[i]->runAllDestructors(context);
    } catch (const char *message) {
        Log::error("%s", message);
    }
}

}  // namespace Orvanel
