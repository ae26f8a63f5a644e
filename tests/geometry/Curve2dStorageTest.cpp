#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "core/Stream.h"
#include "documents/Xml.h"
#include "tests/geometry/Curve2dTestSupport.h"

using namespace Orvanel;
using namespace OrvanelTest;

namespace {

Bytes contents(const Blob &blob) {
    return Bytes(blob.getData(), blob.getData() + blob.getSize());
}

void fill(Blob &blob, const Bytes &bytes, int order) {
    blob.write(bytes.data(), 1, bytes.size());
    blob.seekSet(0);
    blob.setByteOrder(order);
}

std::vector<float> keyFloats(const Curve2d &curve) {
    std::vector<float> out;
    for (int i = 0; i < curve.getNumKeys(); i++) {
        for (const Math::vec2 *v : {&curve.getKeyPoint(i), &curve.getKeyLeftTangent(i), &curve.getKeyRightTangent(i)}) {
            out.push_back(v->x);
            out.push_back(v->y);
        }
    }
    return out;
}

std::vector<float> specFloats(std::initializer_list<KeySpec> keys) {
    std::vector<float> out;
    for (const KeySpec &k : keys) out.insert(out.end(), {k.x, k.y, k.lx, k.ly, k.rx, k.ry});
    return out;
}

// The attribute texts of one node, "name=value" joined by blanks.
std::string argsOf(Xml &node) {
    std::string text;
    for (int i = 0; i < node.getNumArgs(); i++) {
        if (i) text += " ";
        text += std::string(node.getArgName(i).get()) + "=" + node.getArgValue(i).get();
    }
    return text;
}

}  // namespace

// The record is the modes, the count and six floats per key, each element in
// the stream's byte order; restoring keeps the stored (unsorted) order.
TEST(Curve2dStorage, StateBytesAndRoundTrip) {
    const std::initializer_list<KeySpec> keys = {{2, -1, 0.5f, 0.25f, -3, 7}, {1, 1e-7f, 0, 0, 1, 2}, {2, 3}};
    Curve2d curve;
    setKeys(curve, keys);
    curve.setRepeatModeStart(2);
    curve.setRepeatModeEnd(-9);
    for (int order : {int(Stream::STREAM_LSB), int(Stream::STREAM_MSB), 7}) {
        Blob blob;
        blob.setByteOrder(order);
        EXPECT_EQ(curve.saveState(blob), 1);
        const Bytes expected = curveBytes(2, -9, keys, true, order != 0);
        EXPECT_EQ(blob.getSize(), 12u + 24u * 3u);
        EXPECT_EQ(contents(blob), expected) << order;

        Curve2d restored;
        setKeys(restored, {{8, 8}});
        blob.seekSet(0);
        EXPECT_EQ(restored.restoreState(blob), 1);
        EXPECT_EQ(restored.getRepeatModeStart(), 2);
        EXPECT_EQ(restored.getRepeatModeEnd(), -9);
        EXPECT_EQ(keyFloats(restored), specFloats(keys));
        EXPECT_EQ(restored.getHash(), curve.getHash());
        EXPECT_FALSE(blob.isError());
    }
    Curve2d empty;
    Blob blob;
    empty.saveState(blob);
    EXPECT_EQ(contents(blob), Bytes(12, 0));
}

// The stored count is not trusted: a negative one reads no key, and a count
// beyond the data keeps the whole keys that arrived, with the stream's error
// flag set. Each still answers 1 and fires once.
TEST(Curve2dStorage, RestoreFromBadCounts) {
    const std::initializer_list<KeySpec> two = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    const Bytes body = curveBytes(1, 2, two, true);
    struct Case {
        const char *what;
        int count;
        size_t cut;  // bytes dropped from the end
        int keys;
        bool error;
    };
    const Case cases[] = {
        {"as stored", 2, 0, 2, false},
        {"fewer than stored", 1, 0, 1, false},
        {"zero", 0, 0, 0, false},
        {"negative", -5, 0, 0, false},
        {"most negative", int(0x80000000u), 0, 0, false},
        {"huge", 0x7FFFFFFF, 0, 2, true},
        {"a key cut short", 2, 10, 1, true},
        {"count cut short", 2, 48 + 2, 0, true},
    };
    for (const Case &c : cases) {
        Bytes bytes = body;
        bytes[8] = uint8_t(c.count);
        bytes[9] = uint8_t(c.count >> 8);
        bytes[10] = uint8_t(c.count >> 16);
        bytes[11] = uint8_t(c.count >> 24);
        bytes.resize(bytes.size() - c.cut);
        Blob blob;
        fill(blob, bytes, Stream::STREAM_LSB);
        Curve2d curve;
        setKeys(curve, {{0, 0}, {1, 1}, {2, 2}});
        int calls = 0;
        curve.getEventChanged().addCallback(new Spy(&calls));
        EXPECT_EQ(curve.restoreState(blob), 1) << c.what;
        EXPECT_EQ(calls, 1) << c.what;
        EXPECT_EQ(curve.getNumKeys(), c.keys) << c.what;
        EXPECT_EQ(blob.isError() != 0, c.error) << c.what;
        if (c.keys > 0) {
            EXPECT_EQ(curve.getKeyRightTangent(c.keys - 1).y, c.keys == 1 ? 6 : 12) << c.what;
        }
        EXPECT_EQ(curve.getRepeatModeEnd(), 2) << c.what;
    }
}

// Modes only when not 0, one "keys" child with a "key" per key in list order,
// each vector as two "%.9g" numbers; the node's own content stays.
TEST(Curve2dStorage, SaveXml) {
    Curve2d curve;
    setKeys(curve, {{2, 0.1f, -1, 0, 1, 0}, {1, -3, 0, 0, 0, 0}});
    curve.setRepeatModeEnd(2);
    Xml node("curve", "name=\"c\"");
    node.addChild("other");
    EXPECT_EQ(curve.save(&node), 1);
    EXPECT_EQ(argsOf(node), "name=c repeat_mode_end=2");
    ASSERT_EQ(node.getNumChildren(), 2);
    EXPECT_STREQ(node.getChild(0)->getName().get(), "other");
    Xml *list = node.getChild(1);
    EXPECT_STREQ(list->getName().get(), "keys");
    EXPECT_EQ(list->getNumArgs(), 0);
    ASSERT_EQ(list->getNumChildren(), 2);
    EXPECT_STREQ(list->getChild(0)->getName().get(), "key");
    EXPECT_EQ(argsOf(*list->getChild(0)), "point=2 0.100000001 left_tangent=-1 0 right_tangent=1 0");
    EXPECT_EQ(argsOf(*list->getChild(1)), "point=1 -3 left_tangent=0 0 right_tangent=0 0");

    // Saving again adds a second list; negative modes are plain decimals.
    curve.setRepeatModeStart(-12);
    curve.save(&node);
    EXPECT_EQ(argsOf(node), "name=c repeat_mode_end=2 repeat_mode_start=-12");
    EXPECT_EQ(node.getNumChildren(), 3);

    // Without keys nothing is written, not even the modes.
    Curve2d empty;
    empty.setRepeatModeStart(1);
    empty.setRepeatModeEnd(2);
    Xml blank("curve");
    EXPECT_EQ(empty.save(&blank), 1);
    EXPECT_EQ(blank.getNumArgs(), 0);
    EXPECT_EQ(blank.getNumChildren(), 0);
    EXPECT_EQ(empty.load(&blank), 1);
    EXPECT_EQ(empty.getRepeatModeStart(), 0);
    EXPECT_EQ(empty.getRepeatModeEnd(), 0);
    EXPECT_EQ(empty.getNumKeys(), 0);
}

// Only the first "keys" child is read, children of other names are skipped,
// a missing vector stays zero, and the keys are sorted.
TEST(Curve2dStorage, LoadXml) {
    Xml node;
    ASSERT_EQ(node.parse("<curve repeat_mode_end=\"1\">"
                         "<keys>"
                         "<key point=\"2 5\" left_tangent=\"-1 0.5\"/>"
                         "<note point=\"-9 -9\"/>"
                         "<key right_tangent=\"0.25 0.75\"/>"
                         "<Key point=\"-8 -8\"/>"
                         "<key point=\"1 3\" left_tangent=\"4 4\" right_tangent=\"6 6\"/>"
                         "</keys>"
                         "<keys><key point=\"9 9\"/></keys>"
                         "</curve>"),
              1);
    Curve2d curve;
    setKeys(curve, {{4, 4}});
    curve.setRepeatModeStart(2);
    EXPECT_EQ(curve.load(&node), 1);
    EXPECT_EQ(curve.getRepeatModeStart(), 0);
    EXPECT_EQ(curve.getRepeatModeEnd(), 1);
    EXPECT_EQ(keyFloats(curve), specFloats({{0, 0, 0, 0, 0.25f, 0.75f}, {1, 3, 4, 4, 6, 6}, {2, 5, -1, 0.5f, 0, 0}}));

    // The saved form reads back to the same curve.
    Xml saved("curve");
    curve.save(&saved);
    Curve2d copy;
    copy.load(&saved);
    EXPECT_EQ(copy.getHash(), curve.getHash());

    // A node without "keys" gives the modes alone.
    Xml modes("curve", "repeat_mode_start=\"2\" repeat_mode_end=\"0x10\"");
    curve.load(&modes);
    EXPECT_EQ(curve.getNumKeys(), 0);
    EXPECT_EQ(curve.getRepeatModeStart(), 2);
    EXPECT_EQ(curve.getRepeatModeEnd(), 16);
}

// Without a node both report, answer 0 and leave the curve and its hash alone.
TEST(Curve2dStorage, NullNode) {
    CurveProbe curve;
    setKeys(curve, {{1, 1}});
    const int hash = curve.getHash();
    int calls = 0;
    curve.getEventChanged().addCallback(new Spy(&calls));
    testing::internal::CaptureStderr();
    EXPECT_EQ(curve.save(nullptr), 0);
    EXPECT_EQ(curve.load(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Curve2d::save(): node is NULL\nCurve2d::load(): node is NULL\n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(curve.getNumKeys(), 1);
    EXPECT_EQ(curve.hash_dirty, 0);
    EXPECT_EQ(curve.getHash(), hash);
}

// A node at the document depth limit cannot take the key list: the save
// fails instead of reporting success with nothing written.
TEST(Curve2dStorage, SaveBelowTheDepthLimit) {
    Curve2d curve;
    setKeys(curve, {{1, 1}});
    Xml root("root");
    Xml *node = &root;
    for (int level = 1; level < Xml::MAX_DEPTH - 2; level++) node = node->addChild("n");
    EXPECT_EQ(curve.save(node), 1);  // keys at the last level but one, each key at the last
    node = node->addChild("n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(curve.save(node), 0);
    testing::internal::GetCapturedStderr();
}
