/*
 * Exercises callback lists: adding, removing by id, function or object, firing, nesting, deletion
 * and locking between threads. Most tests put Probe objects in an EventInvoker and compare the
 * order of their names in a shared Journal with an expected string. The invoker owns the callbacks
 * added to it and deletes them on removal or at its own end, so the tests keep plain pointers to
 * them. A Journal is declared before its invoker, because the probes still write to it while the
 * invoker is being destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/Event.h"
#include "core/Thread.h"

using namespace Orvanel;

namespace {

struct Journal {
    std::vector<std::string> calls;
    std::vector<std::string> deleted;
};

// Records its calls and its deletion; runs an action on its first call.
class Probe : public EventCallback<> {
public:
    // The function is handed to the base as a key for removal. Firing a Probe runs the invoke
    // override below and does not call that function.
    Probe(std::string name, Journal *journal, int id = -1, Function function = nullptr)
        : EventCallback<>(function), name(std::move(name)), journal(journal), id(id) {}
    ~Probe() override { journal->deleted.push_back(name); }
    int getId() const override { return id; }
    void invoke() override {
        journal->calls.push_back(name);
        // The action may delete this object: take it out first.
        std::function<void()> run = std::move(action);
        // A moved-from std::function may still hold something, so it is emptied explicitly;
        // otherwise a second or nested call could run the action again.
        action = nullptr;
        // The action may have deleted this probe, so no member may be touched after it returns.
        if (run) run();
    }

    std::string name;
    Journal *journal;
    int id;
    std::function<void()> action;
};

std::string joined(const std::vector<std::string> &items) {
    std::string text;
    for (const std::string &item : items) text += item;
    return text;
}

// These two exist for their distinct addresses, which the removal test uses as keys.
void functionA() {}
void functionB() {}

}  // namespace

TEST(Event, NewEventIsEmptyAndEnabled) {
    Journal journal;
    EventInvoker<> event;
    EXPECT_TRUE(event.isEmpty());
    EXPECT_EQ(event.getFlag(), 1);
    event.invoke();  // nothing to call
    event.addCallback(new Probe("a", &journal));
    EXPECT_FALSE(event.isEmpty());
    // A flag of 0 silences the event but keeps its callbacks; setting it back to 1 lets the same
    // probe be called.
    event.setFlag(0);
    event.invoke();
    EXPECT_EQ(joined(journal.calls), "");
    event.setFlag(1);
    event.invoke();
    EXPECT_EQ(joined(journal.calls), "a");
}

TEST(Event, RemoveByIdFunctionAndObject) {
    Journal journal;
    auto fnA = reinterpret_cast<EventCallbackBase::Function>(&functionA);
    auto fnB = reinterpret_cast<EventCallbackBase::Function>(&functionB);
    struct Case {
        const char *what;
        std::function<int(EventInvoker<> &, std::map<std::string, Probe *> &)> remove;
        int result;
        // The names that still answer after the removal, in the order they were added.
        const char *left;
    };
    const Case cases[] = {
        // "f" has id 7 too, but a function callback is never removed by id.
        {"id 7", [](EventInvoker<> &e, auto &) { return e.removeCallback(7); }, 1, "fxy"},
        {"id 9", [](EventInvoker<> &e, auto &) { return e.removeCallback(9); }, 1, "fix"},
        {"id 5 (none)", [](EventInvoker<> &e, auto &) { return e.removeCallback(5); }, 0, "fixy"},
        {"function A", [&](EventInvoker<> &e, auto &) { return e.removeCallback(fnA); }, 1, "ixy"},
        {"function B (none)", [&](EventInvoker<> &e, auto &) { return e.removeCallback(fnB); }, 0, "fixy"},
        {"null function", [](EventInvoker<> &e, auto &) { return e.removeCallback(EventCallbackBase::Function(nullptr)); }, 0, "fixy"},
        {"object x", [](EventInvoker<> &e, auto &p) { return e.removeCallback(static_cast<EventCallbackBase *>(p["x"])); }, 1, "fiy"},
        {"foreign object", [&](EventInvoker<> &e, auto &) {
             // The stranger lives on the stack and was not added, so the removal must return 0 and
             // must not delete it.
             Probe stranger("s", &journal);
             return e.removeCallback(static_cast<EventCallbackBase *>(&stranger));
         }, 0, "fixy"},
    };
    for (const Case &c : cases) {
        // The lambda for the foreign object points at this journal, so the same object is reset
        // for each case instead of a new one being declared.
        journal = Journal();
        std::map<std::string, Probe *> probes;
        EventInvoker<> event;
        probes["f"] = new Probe("f", &journal, 7, fnA);
        probes["i"] = new Probe("i", &journal, 7);
        probes["x"] = new Probe("x", &journal, -1);
        probes["y"] = new Probe("y", &journal, 9);
        for (const char *name : {"f", "i", "x", "y"}) event.addCallback(probes[name]);
        EXPECT_EQ(c.remove(event, probes), c.result) << c.what;
        event.invoke();
        EXPECT_EQ(joined(journal.calls), c.left) << c.what;
    }
}

TEST(Event, RemovalsDuringFiring) {
    struct Case {
        const char *what;
        // who acts, then what it does: removes ("-x"), adds ("+x") or adds
        // then removes the added one ("~x"); several actions may follow.
        const char *actor;
        std::vector<std::string> steps;
        const char *first;
        const char *second;
    };
    // A callback added during a firing waits for the next one, and a removed one is no longer
    // called. In the last case c adds e and removes itself: the first firing still goes on to d
    // and gives "abcd", the second gives "abde".
    const Case cases[] = {
        {"running one removes itself", "b", {"-b"}, "abcd", "acd"},
        {"last removes itself", "d", {"-d"}, "abcd", "abc"},
        {"removes an earlier one", "c", {"-a"}, "abcd", "bcd"},
        {"removes a later one", "b", {"-d"}, "abc", "abc"},
        {"removes earlier and later", "b", {"-a", "-c"}, "abd", "bd"},
        {"first removes all others", "a", {"-b", "-c", "-d"}, "a", "a"},
        {"adds one", "b", {"+e"}, "abcd", "abcde"},
        {"adds one and removes it", "b", {"~e"}, "abcd", "abcd"},
        {"adds one, removes itself", "c", {"+e", "-c"}, "abcd", "abde"},
    };
    for (const Case &c : cases) {
        Journal journal;
        EventInvoker<> event;
        std::map<std::string, Probe *> probes;
        for (const char *name : {"a", "b", "c", "d"}) {
            probes[name] = new Probe(name, &journal);
            event.addCallback(probes[name]);
        }
        // The steps are copied into the closure, and Probe::invoke moves the closure to a local
        // before running it. That keeps both alive when a step such as "-b" deletes the probe that
        // is running them.
        probes[c.actor]->action = [&event, &probes, &journal, steps = c.steps] {
            for (const std::string &step : steps) {
                std::string name = step.substr(1);
                // A "~" step passes both tests, this one and the next, so it adds the probe and
                // then removes it again.
                if (step[0] != '-') {
                    probes[name] = new Probe(name, &journal);
                    event.addCallback(probes[name]);
                }
                if (step[0] != '+') {
                    EXPECT_EQ(event.removeCallback(static_cast<EventCallbackBase *>(probes[name])), 1);
                }
            }
        };
        event.invoke();
        EXPECT_EQ(joined(journal.calls), c.first) << c.what;
        journal.calls.clear();
        event.invoke();
        EXPECT_EQ(joined(journal.calls), c.second) << c.what;
    }
}

TEST(Event, NestedFiringOnTheSameThread) {
    Journal journal;
    EventInvoker<> event;
    std::map<std::string, Probe *> probes;
    for (const char *name : {"a", "b", "c", "d"}) {
        probes[name] = new Probe(name, &journal);
        event.addCallback(probes[name]);
    }
    // b fires again; inside, c removes a: both firings go on without a skip
    // or a repeat of their own.
    probes["b"]->action = [&] { event.invoke(); };
    // This action runs in the inner firing, since that one reaches c first; the outer firing then
    // finds it already used up.
    probes["c"]->action = [&] { event.removeCallback(static_cast<EventCallbackBase *>(probes["a"])); };
    event.invoke();
    // The outer firing calls a and b, the inner one a, b, c, d, and the outer one ends with c and
    // d. Removing a shifts the later callbacks down one place, so the outer firing must adjust its
    // position or it would skip c.
    EXPECT_EQ(joined(journal.calls), "abab" "cd" "cd");
}

TEST(Event, DeepNestingGrowsTheCursorList) {
    struct Deep : public EventCallback<> {
        EventInvoker<> *event;
        int depth = 0;
        int deepest = 0;
        void invoke() override {
            // The 300th nested call still fires once more, and the callback then returns here, so
            // 301 firings are active at the deepest point.
            if (depth == 300) return;
            depth++;
            if (depth > deepest) deepest = depth;
            event->invoke();
            depth--;
        }
    };
    EventInvoker<> event;
    auto *deep = new Deep;
    deep->event = &event;
    event.addCallback(deep);
    event.invoke();
    EXPECT_EQ(deep->deepest, 300);
    EXPECT_EQ(deep->depth, 0);
}

TEST(Event, DestructionDeletesLastFirst) {
    Journal journal;
    {
        EventInvoker<> event;
        for (const char *name : {"a", "b", "c"}) event.addCallback(new Probe(name, &journal));
        // The cast picks the object overload, as a bare nullptr would also fit the function one.
        // Removing null leaves all three probes in place.
        event.removeCallback(static_cast<EventCallbackBase *>(nullptr));
    }
    EXPECT_EQ(joined(journal.deleted), "cba");
}

namespace {
// A plain function carries no state of its own, so the two callbacks reach the test's vector
// through this pointer, which must be set before the event fires.
std::vector<std::string> *heard;
void hear(const char *text) { heard->push_back(text); }
void hearTwice(const char *text) { heard->push_back(std::string(text) + text); }
}  // namespace

TEST(Event, TextArgumentAndFunctionCallbacks) {
    std::vector<std::string> texts;
    heard = &texts;
    EventInvoker<const char *> event;
    Event<const char *> &subscriber = event;
    EXPECT_NE(subscriber.addCallback(&hear), nullptr);
    EXPECT_NE(subscriber.addCallback(&hearTwice), nullptr);
    EXPECT_EQ(subscriber.addCallback(static_cast<void (*)(const char *)>(nullptr)), nullptr);
    EXPECT_EQ(subscriber.addCallback(static_cast<EventCallback<const char *> *>(nullptr)), nullptr);
    // The two null additions returned null and did not enter the list.
    EXPECT_EQ(event.getNumCallbacks(), 2);
    event.invoke("x");
    EXPECT_EQ(subscriber.removeCallback(&hear), 1);
    EXPECT_EQ(subscriber.removeCallback(&hear), 0);
    event.invoke("y");
    // "x" is heard once by hear and twice by hearTwice, giving "xxx"; after hear is removed, "y"
    // gives "yy".
    EXPECT_EQ(joined(texts), "xxxyy");
}

TEST(Event, OtherThreadsWaitForTheFiring) {
    Journal journal;
    EventInvoker<> event;
    std::atomic<bool> inside{false};
    std::atomic<bool> leaving{false};
    auto *slow = new Probe("s", &journal);
    // Runs on the firing thread. Sleeping between the two flags holds the firing open long enough
    // for the main thread to try its add.
    slow->action = [&] {
        inside = true;
        Thread::sleep(50);
        leaving = true;
    };
    event.addCallback(slow);
    std::thread firer([&] { event.invoke(); });
    while (!inside) Thread::sleep(1);
    // The loop above has seen the firing begin, so this add must block until it ends. An add that
    // did not wait would return during the sleep, with leaving still false.
    event.addCallback(new Probe("n", &journal));
    EXPECT_TRUE(leaving.load()) << "the add waited for the firing to end";
    firer.join();
}

TEST(Event, FullListRefusesAndReleasesTheLock) {
    Journal journal;
    EventInvoker<> event;
    struct Quiet : public EventCallback<> {
        void invoke() override {}
    };
    // Fills the list to its limit of 0x7FFF, that is 32767 callbacks.
    for (int i = 0; i < 0x7FFF; i++) event.addCallback(new Quiet);
    auto *extra = new Quiet;
    const char *thrown = nullptr;
    try {
        event.addCallback(extra);
    } catch (const char *text) {
        thrown = text;
    }
    // This must stop the test before the delete: had the add succeeded, the event would own extra
    // and it would be deleted twice.
    ASSERT_NE(thrown, nullptr);
    delete extra;
    // Another thread can take the lock again.
    std::thread other([&] { EXPECT_EQ(event.removeCallback(3), 0); });
    // The attempt needs a second thread, because the thread that holds the lock may enter again,
    // as nested firing does. A lock left held after the throw would make this join hang.
    other.join();
    EXPECT_EQ(event.getNumCallbacks(), 0x7FFF);
}
