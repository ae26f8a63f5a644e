#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "documents/Xml.h"
#include "tests/geometry/Curve2dTestSupport.h"

using namespace Orvanel;
using namespace OrvanelTest;

namespace {

// A curve with three keys and a spy that notes the key count at each call.
struct Watched {
    Watched() {
        setKeys(curve, {{0, 0}, {1, 1}, {2, 2}});
        curve.getEventChanged().addCallback(new Spy(&calls, [this] { seen.push_back(curve.getNumKeys()); }));
    }
    // Declared before the curve: its destructor fires into them.
    int calls = 0;
    std::vector<int> seen;
    Curve2d curve;
};

}  // namespace

// How often each operation fires, and what the callbacks see at each firing.
TEST(Curve2dEvent, FiringsPerOperation) {
    Curve2d source;
    setKeys(source, {{5, 5}, {6, 6}});
    Blob state;
    source.saveState(state);
    struct Case {
        const char *name;
        std::function<void(Curve2d &)> run;
        std::vector<int> seen;  // key counts the callback saw, one per firing
    };
    const Case cases[] = {
        {"clear", [](Curve2d &c) { c.clear(); }, {0}},
        {"copy", [&](Curve2d &c) { c.copy(source); }, {0, 2}},
        {"self copy", [](Curve2d &c) { c.copy(c); }, {3, 3}},
        {"addKey", [](Curve2d &c) { c.addKey(v2(4, 0)); }, {4}},
        {"addKey tangents", [](Curve2d &c) { c.addKey(v2(4, 0), v2(1, 1), v2(2, 2)); }, {4}},
        {"removeKey", [](Curve2d &c) { c.removeKey(1); }, {2}},
        {"moveKey", [](Curve2d &c) { c.moveKey(0, v2(9, 9)); }, {2, 3, 3}},
        {"sortKeys", [](Curve2d &c) { c.sortKeys(); }, {3}},
        {"setKeyPoint", [](Curve2d &c) { c.setKeyPoint(0, v2(1, 1)); }, {3}},
        {"setKeyLeftTangent", [](Curve2d &c) { c.setKeyLeftTangent(0, v2(1, 1)); }, {3}},
        {"setKeyRightTangent", [](Curve2d &c) { c.setKeyRightTangent(0, v2(1, 1)); }, {3}},
        {"setRepeatModeStart", [](Curve2d &c) { c.setRepeatModeStart(1); }, {3}},
        {"setRepeatModeEnd", [](Curve2d &c) { c.setRepeatModeEnd(1); }, {3}},
        {"load with keys",
         [](Curve2d &c) {
             Xml node;
             node.parse("<curve><keys><key point=\"1 1\"/></keys></curve>");
             c.load(&node);
         },
         {0, 1, 1}},
        {"load without keys",
         [](Curve2d &c) {
             Xml node("curve", "repeat_mode_start=\"2\"");
             c.load(&node);
         },
         {0, 0}},
        {"restoreState",
         [&](Curve2d &c) {
             state.seekSet(0);
             c.restoreState(state);
         },
         {2}},
        {"reads",
         [](Curve2d &c) {
             c.evaluate(1);
             c.getHash();
             c.getKeyPoint(0);
             Blob blob;
             c.saveState(blob);
             Xml node("curve");
             c.save(&node);
         },
         {}},
    };
    for (const Case &c : cases) {
        Watched watched;
        watched.seen.clear();
        watched.calls = 0;
        c.run(watched.curve);
        EXPECT_EQ(watched.seen, c.seen) << c.name;
        EXPECT_EQ(watched.calls, int(c.seen.size())) << c.name;
    }

    // The destructor fires once, on the emptied curve.
    int calls = 0;
    std::vector<int> seen;
    {
        auto *curve = new CurveProbe;
        curve->addKey(v2(1, 1));
        curve->getHash();
        curve->getEventChanged().addCallback(new Spy(&calls, [&] {
            seen.push_back(curve->getNumKeys());
            seen.push_back(curve->hash_dirty);
            seen.push_back(curve->getHash());
        }));
        delete curve;
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(calls, 1);
}

TEST(Curve2dEvent, DisabledEventCallsNothing) {
    Watched watched;
    watched.calls = 0;
    watched.curve.getEventChanged().setFlag(0);
    watched.curve.addKey(v2(3, 3));
    watched.curve.clear();
    EXPECT_EQ(watched.calls, 0);
}

// A callback that edits its curve fires again from inside the firing; the
// inner firing runs all callbacks and returns to the outer one.
TEST(Curve2dEvent, CallbackEditsItsCurve) {
    Curve2d curve;
    std::string order;
    int first = 0, second = 0;
    curve.getEventChanged().addCallback(new Spy(&first, [&] {
        order += "a" + std::to_string(curve.getNumKeys());
        if (curve.getNumKeys() == 1) curve.addKey(v2(5, 5));
    }));
    curve.getEventChanged().addCallback(new Spy(&second, [&] { order += "b" + std::to_string(curve.getNumKeys()); }));
    curve.addKey(v2(1, 1));
    EXPECT_EQ(order, "a1a2b2b2");
    EXPECT_EQ(curve.getNumKeys(), 2);
}

// Removal inside a firing: the running firing skips a removed callback that
// had not run yet and goes on with the rest.
TEST(Curve2dEvent, CallbackRemovedDuringFiring) {
    Curve2d curve;
    std::string order;
    int calls = 0;
    EventInvoker<> &event = curve.getEventChanged();
    Spy *a = nullptr, *b = nullptr, *c = nullptr;
    a = new Spy(&calls, [&] {
        order += "a";
        event.removeCallback(c);
        event.removeCallback(a);
    });
    b = new Spy(&calls, [&] { order += "b"; });
    c = new Spy(&calls, [&] { order += "c"; });
    event.addCallback(a);
    event.addCallback(b);
    event.addCallback(c);
    curve.addKey(v2(0, 0));
    EXPECT_EQ(order, "ab");
    curve.clear();
    EXPECT_EQ(order, "abb");
    EXPECT_EQ(event.getNumCallbacks(), 1);
}

// A callback that always edits again is stopped at the depth limit: the edit
// stays, the firing that would go deeper calls nobody, and control returns.
TEST(Curve2dEvent, EndlessRecursionStops) {
    Curve2d curve;
    int calls = 0;
    Spy *endless = new Spy(&calls, [&] { curve.addKey(v2(float(calls), 0)); });
    curve.getEventChanged().addCallback(endless);
    testing::internal::CaptureStderr();
    curve.addKey(v2(-1, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Curve2d::changed(): too deep recursion\n");
    EXPECT_EQ(calls, Curve2d::MAX_FIRING_DEPTH);
    EXPECT_EQ(curve.getNumKeys(), Curve2d::MAX_FIRING_DEPTH + 1);

    // Every level was left: the next edit fires at the top again.
    curve.getEventChanged().removeCallback(endless);
    int later = 0;
    curve.getEventChanged().addCallback(new Spy(&later));
    testing::internal::CaptureStderr();
    curve.removeKey(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(later, 1);
}
