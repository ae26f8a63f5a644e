// COLLADA animation: evaluation by interpolation kind at, between and
// outside keys (on hand-filled records), channels on each kind of target,
// and the resampled frames of the mesh animation.
#include <cmath>

#include "tests/geometry/files/MeshFileDAETestSupport.h"

namespace MeshTest {
namespace {

using namespace Dae;

// Tests COLLADA animation on two levels: get_value() on records filled in by hand, and load() on
// whole documents built as text. setSource() and addRecord() make the records, whose default keys
// lie on the line value = 1 + time, so expected results are easy to work out. animation() and
// animatedDocument() make the documents around a fixed pair of joints, and the DaeTest cases then
// look at the frames, bones and messages that load() leaves behind. Frames are sampled at 30 per
// second, so a frame number divided by 30 is the time since the first key.
void setSource(MeshFileDAE::Source &source, const std::vector<float> &values, int stride, const char *param = nullptr) {
    // Values are replaced, but params are only ever appended, so a source that is filled a second
    // time should be passed without a param name.
    source.data.clear();
    for (float v : values) source.data.append(v);
    source.stride = stride;
    if (param) source.params.append(MeshFileDAE::Param{Orvanel::String(param), Orvanel::String("float")});
}

// One record: keys at 0 and 2 with values 1 and 3 unless told otherwise.
int addRecord(MeshFileDAE &dae, const std::vector<const char *> &kinds, const std::vector<float> &times = {0, 2},
              const std::vector<float> &values = {1, 3}, int stride = 1) {
    MeshFileDAE::Animation record;
    setSource(record.input, times, 1, "TIME");
    setSource(record.output, values, stride, "X");
    for (const char *kind : kinds) record.interpolation.names.append(Orvanel::String(kind));
    // Tangents that put the control points on the straight line.
    setSource(record.out_tangent, {2.0f / 3, 5.0f / 3, 2.0f / 3, 5.0f / 3}, 2);
    setSource(record.in_tangent, {4.0f / 3, 7.0f / 3, 4.0f / 3, 7.0f / 3}, 2);
    dae.animations.append(record);
    // The index is what get_value() takes; a pointer to the record could go stale when a later
    // append makes the array grow.
    return dae.animations.size() - 1;
}

TEST(DaeEvaluation, InterpolationKinds) {
    // Times outside the keys give the nearest end value. STEP at exactly 2 still gives 1, because
    // the span that ends at a key is used there and a step holds that span's first value.
    struct Case {
        const char *what;
        std::vector<const char *> kinds;
        float t;
        float expected;
    } cases[] = {
        {"linear between", {"LINEAR", "LINEAR"}, 1.0f, 2.0f},
        {"linear at the second key", {"LINEAR", "LINEAR"}, 2.0f, 3.0f},
        {"linear before the first", {"LINEAR", "LINEAR"}, -1.0f, 1.0f},
        {"linear after the last", {"LINEAR", "LINEAR"}, 9.0f, 3.0f},
        {"step at the second key", {"STEP", "STEP"}, 2.0f, 1.0f},
        {"step between", {"STEP", "STEP"}, 1.5f, 1.0f},
        {"no names reads as step", {}, 1.5f, 1.0f},
        {"bezier on the line", {"BEZIER", "BEZIER"}, 1.0f, 2.0f},
        {"bezier at the first key", {"BEZIER", "BEZIER"}, 0.0f, 1.0f},
        {"bezier after the last", {"BEZIER", "BEZIER"}, 3.0f, 3.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so no record or message state carries over.
        MeshFileDAE dae;
        const int record = addRecord(dae, c.kinds);
        float out[MeshFileDAE::SAMPLE_SIZE] = {};
        ASSERT_EQ(dae.get_value(record, c.t, out), 1);
        EXPECT_NEAR(out[0], c.expected, 1e-4f);
    }
    // HERMITE adds its in tangent: (t1 + in.time / 3, P1 + in.value / 3).
    MeshFileDAE dae;
    const int hermite = addRecord(dae, {"HERMITE", "HERMITE"});
    // Hermite tangents are offsets that get divided by 3, unlike the absolute points used for
    // BEZIER. Key 0 gives (0 + 2/3, 1 + 2/3).
    setSource(dae.animations[hermite].out_tangent, {2, 2}, 2);
    // The span uses the in tangent of its second key, so the first pair is only filler. (2 - 2/3,
    // 3 - 2/3) is (4/3, 7/3), the same control point as in the BEZIER cases, so the curve is again
    // the straight line.
    setSource(dae.animations[hermite].in_tangent, {0, 0, -2, -2}, 2);
    float out[MeshFileDAE::SAMPLE_SIZE] = {};
    ASSERT_EQ(dae.get_value(hermite, 1.0f, out), 1);
    EXPECT_NEAR(out[0], 2.0f, 1e-4f);
}

// Records that write nothing or read outside their arrays.
TEST(DaeEvaluation, BadRecords) {
    MeshFileDAE dae;
    float out[MeshFileDAE::SAMPLE_SIZE] = {};
    const int unknown = addRecord(dae, {"CARDINAL", "LINEAR"});
    // A marker value: a refused record must leave the caller's buffer as it was.
    out[0] = 42.0f;
    std::string log = captureLog([&] { EXPECT_EQ(dae.get_value(unknown, 1.0f, out), 0); });
    EXPECT_EQ(log, "MeshFileDAE::get_animation(): unknown interpolation type \"CARDINAL\"\n");
    EXPECT_EQ(out[0], 42.0f);
    // Too few names: key 1 has none and steps.
    const int few = addRecord(dae, {"LINEAR"}, {0, 2, 4}, {1, 3, 5});
    ASSERT_EQ(dae.get_value(few, 3.0f, out), 1);
    // Time 3 lies between the keys at 2 and 4. Linear interpolation would give 4; the step holds
    // the 3 of key 1.
    EXPECT_EQ(out[0], 3.0f);
    // Unsorted keys: the hi key's value.
    const int unsorted = addRecord(dae, {"LINEAR", "LINEAR", "LINEAR"}, {0, 5, 1}, {1, 3, 7});
    ASSERT_EQ(dae.get_value(unsorted, 0.5f, out), 1);
    // With keys at 0, 5 and 1 there is no single right answer, so only a finite result is
    // required.
    EXPECT_TRUE(std::isfinite(out[0]));
    // Both keys have the same time, so the span has zero length, and the call must still succeed.
    const int equal = addRecord(dae, {"LINEAR", "LINEAR"}, {1, 1}, {1, 3});
    ASSERT_EQ(dae.get_value(equal, 1.0f, out), 1);
    // Strides outside the buffer are never evaluated.
    for (int stride : {0, -2, 5000}) {
        const int bad = addRecord(dae, {"LINEAR", "LINEAR"}, {0, 2}, {1, 3}, stride);
        EXPECT_EQ(dae.get_value(bad, 1.0f, out), 0) << stride;
    }
    // Values beyond the output array read 0 after one message.
    const int shortOutput = addRecord(dae, {"LINEAR", "LINEAR"}, {0, 2}, {1, 3}, 2);
    log = captureLog([&] {
        EXPECT_EQ(dae.get_value(shortOutput, 1.0f, out), 1);
        EXPECT_EQ(dae.get_value(shortOutput, 5.0f, out), 1);
    });
    EXPECT_EQ(log, "MeshFileDAE::get_value(): bad index 1:0\n");
    // The buffer holds the result of the second call. Time 5 is past the last key, so both
    // components come from the absent key 1.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
}

// An animation element with one channel.
std::string animation(const std::string &id, const std::string &target, const std::vector<float> &times,
                      const std::vector<float> &values, int stride, const std::vector<std::string> &params,
                      const char *kind = "LINEAR") {
    // One interpolation name per key, all of the same kind. Source and sampler ids are derived
    // from id, so several animations can share a document as long as their ids differ.
    const std::vector<std::string> kinds(times.size(), kind);
    return "<animation id=\"" + id + "\">" + floatSource(id + "-in", times, 1, {"TIME"}) +
           floatSource(id + "-out", values, stride, params) + nameSource(id + "-int", kinds, "INTERPOLATION") +
           "<sampler id=\"" + id + "-s\">" + input("INPUT", id + "-in") + input("OUTPUT", id + "-out") +
           input("INTERPOLATION", id + "-int") + "</sampler><channel source=\"#" + id + "-s\" target=\"" + target +
           "\"/></animation>";
}

// j1 (translate sid "t", rotate sid "rz") with j2 below; "plain" is no joint.
std::string animatedDocument(const std::string &animations, const std::string &extraNodes = "") {
    // At rest j2 is at (0, 0, 1) relative to j1. j1 is at (0, 0, 1) inside "plain", which adds 5
    // in Y, so its world position is (0, 5, 1).
    const std::string j2 = node("j2", "<translate sid=\"t\">0 0 1</translate>", " type=\"JOINT\"");
    return document(library("library_animations", animations) +
                    scene(node("plain", "<translate>0 5 0</translate>" +
                                            node("j1", "<translate sid=\"t\">0 0 1</translate><rotate sid=\"rz\">0 0 1 0</rotate>" + j2,
                                                 " type=\"JOINT\"")) +
                          extraNodes));
}

// Frame counts from the time range.
TEST_F(DaeTest, FrameCounts) {
    // A range of 2 seconds gives 2 * 30 + 1 = 61 frames. 1.01 seconds gives 30.3 steps, cut to 30,
    // plus one. Equal keys or a single key span no time and give no animation.
    struct Case {
        std::vector<float> times;
        int frames;  // 0: no animation
    } cases[] = {{{0, 2}, 61}, {{0, 1.01f}, 31}, {{1, 1}, 0}, {{0.5f}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frames);
        std::vector<float> values(c.times.size(), 0.0f);
        ASSERT_EQ(load(animatedDocument(animation("a", "j1/t.X", c.times, values, 1, {"X"})), "walk.dae"), 1);
        if (!c.frames) {
            EXPECT_EQ(mesh.animations.size(), 0);
            continue;
        }
        ASSERT_EQ(mesh.animations.size(), 1);
        const Mesh::Animation &a = mesh.animations[0];
        // The animation takes its name from the file name passed to load().
        EXPECT_EQ(text(a.name), "walk.dae");
        EXPECT_EQ(a.frames.size(), c.frames);
        // Only j1 and j2 are joints, so "plain" gets no bone although it lies above them.
        ASSERT_EQ(a.bones.size(), 2);
        EXPECT_EQ(a.frames[0].positions.size(), 2);
    }
}

// Channels on each kind of target, seen at the middle frame of a
// one-second animation (frame 15 of 31, t = 0.5).
TEST_F(DaeTest, ChannelTargets) {
    // Halfway from 0 to 180 degrees is 90, and the quaternion's z for a turn about Z is the sine
    // of half the angle: sin(45) = sqrt(0.5).
    const float h = std::sqrt(0.5f);
    // At the middle 0 to 4 has reached 2. An X channel replaces only that component, so j1 is at
    // (2, 5, 1), with 5 from "plain" and 1 from its own translate. The matrix case drops j1's
    // translate and rotate altogether: (2, 2, 2) plus 5 in Y is (2, 7, 2). In the last case a
    // second, ordinary record on j2 makes sure there are frames to look at while j1 stays at rest.
    struct Case {
        const char *what;
        std::string animations;
        vec3 position;  // of j1 relative to its parent (no bone: its world)
        float rotationZ;
    } cases[] = {
        {"translate X", animation("a", "j1/t.X", {0, 1}, {0, 4}, 1, {"X"}), v3(2, 5, 1), 0.0f},
        {"translate VALUE with member Y", animation("a", "j1/t.Y", {0, 1}, {0, 4}, 1, {"VALUE"}), v3(0, 7, 1), 0.0f},
        {"rotate ANGLE", animation("a", "j1/rz.ANGLE", {0, 1}, {0, 180}, 1, {"ANGLE"}), v3(0, 5, 1), h},
        {"rotate VALUE with member ANGLE", animation("a", "j1/rz.ANGLE", {0, 1}, {0, 180}, 1, {"VALUE"}), v3(0, 5, 1), h},
        {"TRANSFORM replaces the whole node", animation("a", "j1/transform", {0, 1},
                                                        {1, 0, 0, 2, 0, 1, 0, 2, 0, 0, 1, 2, 0, 0, 0, 1,
                                                         1, 0, 0, 2, 0, 1, 0, 2, 0, 0, 1, 2, 0, 0, 0, 1},
                                                        16, {"TRANSFORM:float4x4"}),
         v3(2, 7, 2), 0.0f},
        {"nested records apply", "<animation id=\"outer\">" + animation("a", "j1/t.X", {0, 1}, {0, 4}, 1, {"X"}) + "</animation>",
         v3(2, 5, 1), 0.0f},
        {"two inputs in one record: never applied",
         "<animation id=\"two\">" + floatSource("in", {0, 1}, 1, {"TIME"}) + floatSource("out", {0, 4}, 1, {"X"}) +
             "<sampler id=\"s\">" + input("INPUT", "in") + input("OUTPUT", "out") + "</sampler><channel source=\"#s\" target=\"j1/t.X\"/>" +
             "<channel source=\"#s\" target=\"j1/t.X\"/></animation>" + animation("b", "j2/t.X", {0, 1}, {0, 0}, 1, {"X"}),
         v3(0, 5, 1), 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load(animatedDocument(c.animations)), 1);
        EXPECT_EQ(log, "");
        ASSERT_EQ(mesh.animations.size(), 1);
        const Mesh::AnimationFrame &frame = mesh.animations[0].frames[15];
        EXPECT_TRUE(near3(frame.positions[0], c.position.x, c.position.y, c.position.z));
        // A quaternion and its negative are the same rotation, so the sign of z is ignored.
        EXPECT_NEAR(std::fabs(frame.rotations[0].z), c.rotationZ, 1e-4f);
        // Child bones are stored relative to their parent bone, so moving or turning j1 must not
        // show up here.
        EXPECT_TRUE(near3(frame.positions[1], 0, 0, 1));  // j2 relative to j1
    }
}

// Params that fit no component: one message per record, the rest applied.
TEST_F(DaeTest, UnknownParams) {
    // None of the three targets names a member, so the param alone has to pick the component, and
    // W, AXIS and a matrix on a translate all fail to. A type can follow the name after a colon;
    // without one it is float, as the messages show.
    const std::string animations = animation("a", "j1/t", {0, 1}, {0, 4}, 1, {"W"}) +
                                   animation("b", "j1/rz", {0, 1}, {0, 4}, 1, {"AXIS"}) +
                                   animation("c", "j2/t", {0, 1}, {0, 4}, 1, {"M:float4x4"});
    ASSERT_EQ(load(animatedDocument(animations)), 1);
    EXPECT_TRUE(printed("MeshFileDAE::set_animation(): unknown translate parameter \"W:float\"\n"));
    EXPECT_TRUE(printed("MeshFileDAE::set_animation(): unknown rotate parameter \"AXIS:float\"\n"));
    EXPECT_TRUE(printed("MeshFileDAE::set_animation(): unknown translate parameter \"M:float4x4\"\n"));
    const size_t first = log.find("\"W:float\"");
    // Frames are sampled many times over the one-second range, so a second match would mean the
    // message is repeated for each of them.
    EXPECT_EQ(log.find("\"W:float\"", first + 1), std::string::npos);
    // Params that match nothing don't cancel the animation; its frames are still made.
    ASSERT_EQ(mesh.animations.size(), 1);
}

// Hostile key times: no animation, one message, in bounded time.
TEST_F(DaeTest, HostileKeyTimes) {
    // Beyond the float range a time reads as infinity: the last two give an
    // infinite and a not-a-number range.
    const char *times[] = {"0 1e30", "0 1000000000", "-1e39 1e39", "1e39 1e39"};
    for (const char *t : times) {
        SCOPED_TRACE(t);
        // The source is written out by hand because times such as 1e39 must reach the loader as
        // text; a vector of floats couldn't hold them.
        const std::string a = "<animation id=\"a\"><source id=\"in\"><float_array id=\"ia\" count=\"2\">" + std::string(t) +
                              "</float_array><technique_common><accessor source=\"#ia\" count=\"2\"><param name=\"TIME\" "
                              "type=\"float\"/></accessor></technique_common></source>" +
                              floatSource("out", {0, 1}, 1, {"X"}) + "<sampler id=\"s\">" + input("INPUT", "in") +
                              input("OUTPUT", "out") + "</sampler><channel source=\"#s\" target=\"j1/t.X\"/></animation>";
        // Only the animation is dropped: load() still returns 1, and both bones are there.
        ASSERT_EQ(load(animatedDocument(a)), 1);
        EXPECT_TRUE(printed("MeshFileDAE::load(): bad number of animation frames\n")) << log;
        EXPECT_EQ(mesh.animations.size(), 0);
        EXPECT_EQ(mesh.bones.size(), 2);
    }
}

}  // namespace
}  // namespace MeshTest
