#include "geometry/Path.h"

#include <cmath>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"

namespace Orvanel {

using namespace MatrixFormulas;

namespace {

// What samples answer where there is no frame to read.
const Math::vec3 ZERO_VECTOR{};
const Math::quat IDENTITY_ROTATION{};
const Math::vec3 UNIT_SCALE = makeVec3(1.0f, 1.0f, 1.0f);

// A frame as addFrame and setNumFrames make it.
Path::Frame editedFrame() {
    Path::Frame frame;
    frame.scale = UNIT_SCALE;
    return frame;
}

Math::vec3 lerp3(const Math::vec3 &a, const Math::vec3 &b, float f) {
    return makeVec3(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}

}  // namespace

// The frames around a sample time: none (count 0), one, or a pair and the
// factor between them.
struct Path::Sample {
    int count;
    int first = 0;
    int second = 0;
    float factor = 0.0f;
};

Path::Path() = default;

Path::Path(const Path &other) : OrvanelBaseObject(), times(other.times), frames(other.frames) {}

Path::~Path() {
    clearTree();
    times.clear();
    frames.clear();
}

void Path::release() {
    if (!hasID()) delete this;
}

OrvanelWeakHolder *Path::createWeakHolder() {
    return nullptr;
}

bool Path::checkFrame(int frame, const char *function) const {
    if (frame >= 0 && frame < times.size()) return true;
    Log::error("Path::%s(): bad frame index %d\n", function, frame);
    return false;
}

// Every edit that can move a segment takes the lock for the clearing alone.
void Path::clearTree() {
    SpinLockGuard guard(&lock);
    nodes.clear();
    node_segments.clear();
}

int Path::addFrame() {
    clearTree();
    times.append(0.0f);
    frames.append(editedFrame());
    return times.size() - 1;
}

void Path::removeFrame(int frame) {
    if (!checkFrame(frame, "removeFrame")) return;
    clearTree();
    times.remove(frame);
    frames.remove(frame);
}

void Path::clear() {
    clearTree();
    times.clear();
    frames.clear();
}

void Path::setNumFrames(int num) {
    if (num < 0) {
        Log::error("Path::setNumFrames(): bad number of frames %d\n", num);
        return;
    }
    clearTree();
    times.resize(num);
    frames.resize(num);
    for (int i = 0; i < num; i++) {
        times[i] = 0.0f;
        frames[i] = editedFrame();
    }
}

float Path::getFrameTime(int frame) const {
    return checkFrame(frame, "getFrameTime") ? times[frame] : 0.0f;
}

void Path::setFrameTime(int frame, float time) {
    if (!checkFrame(frame, "setFrameTime")) return;
    times[frame] = time;
    clearTree();
}

const Math::vec3 &Path::getFramePosition(int frame) const {
    return checkFrame(frame, "getFramePosition") ? frames[frame].position : ZERO_VECTOR;
}

void Path::setFramePosition(int frame, const Math::vec3 &position) {
    if (!checkFrame(frame, "setFramePosition")) return;
    frames[frame].position = position;
    clearTree();
}

const Math::quat &Path::getFrameRotation(int frame) const {
    return checkFrame(frame, "getFrameRotation") ? frames[frame].rotation : IDENTITY_ROTATION;
}

// The tree holds positions only: rotations and scales keep it.
void Path::setFrameRotation(int frame, const Math::quat &rotation) {
    if (checkFrame(frame, "setFrameRotation")) frames[frame].rotation = rotation;
}

const Math::vec3 &Path::getFrameScale(int frame) const {
    return checkFrame(frame, "getFrameScale") ? frames[frame].scale : UNIT_SCALE;
}

void Path::setFrameScale(int frame, const Math::vec3 &scale) {
    if (checkFrame(frame, "setFrameScale")) frames[frame].scale = scale;
}

Math::mat4 Path::getFrameTransform(int frame) const {
    if (!checkFrame(frame, "getFrameTransform")) return Math::mat4();
    const Frame &f = frames[frame];
    return trsMatrix({f.position, f.rotation, f.scale});
}

void Path::setFrameTransform(int frame, const Math::mat4 &transform) {
    if (!checkFrame(frame, "setFrameTransform")) return;
    const TransformParts parts = splitMatrix(transform);
    Frame &f = frames[frame];
    f.position = parts.position;
    f.rotation = parts.rotation;
    f.scale = parts.scale;
    clearTree();
}

// Limit: looping folds the time into the frame times with a float k, so a
// time far outside never overflows an integer; a zero span makes it NaN,
// which the factor rule below turns into the first frame. The ceil form
// below t0 lands in (t0, tN], the floor form above tN in [t0, tN).
float Path::find_frames(float time, int loop, int &first, int &second) const {
    const int count = times.size();
    first = 0;
    second = count - 1;
    if (loop) {
        const float t0 = times[0];
        const float tN = times[count - 1];
        const float span = tN - t0;
        if (time < t0) time = time - std::ceil((time - t0) / span - 1.0f) * span;
        if (time > tN) time = time - std::floor((time - t0) / span) * span;
    }
    while (second - first > 1) {
        const int mid = (first + second) >> 1;
        if (time > times[mid])
            first = mid;
        else
            second = mid;
    }
    const float factor = (time - times[first]) / (times[second] - times[first]);
    if (!(factor >= 0.0f)) return 0.0f;
    return factor > 1.0f ? 1.0f : factor;
}

Path::Sample Path::sample(float time, int loop) const {
    Sample s{times.size()};
    if (s.count >= 2) s.factor = find_frames(time, loop, s.first, s.second);
    return s;
}

Math::vec3 Path::getPosition(float time, int loop) const {
    const Sample s = sample(time, loop);
    if (s.count < 2) return s.count ? frames[0].position : ZERO_VECTOR;
    return lerp3(frames[s.first].position, frames[s.second].position, s.factor);
}

Math::quat Path::getRotation(float time, int loop) const {
    const Sample s = sample(time, loop);
    if (s.count < 2) return s.count ? frames[0].rotation : IDENTITY_ROTATION;
    return boundedQuotientSlerp(frames[s.first].rotation, frames[s.second].rotation, s.factor);
}

Math::vec3 Path::getScale(float time, int loop) const {
    const Sample s = sample(time, loop);
    if (s.count < 2) return s.count ? frames[0].scale : UNIT_SCALE;
    return lerp3(frames[s.first].scale, frames[s.second].scale, s.factor);
}

Math::mat4 Path::getTransform(float time, int loop) const {
    if (times.size() == 0) return Math::mat4();
    return trsMatrix({getPosition(time, loop), getRotation(time, loop), getScale(time, loop)});
}

// The factor plays no part: the velocity is that of the whole segment, and
// equal frame times divide by zero as they are.
Math::vec3 Path::getLinearVelocity(float time, int loop) const {
    const Sample s = sample(time, loop);
    if (s.count < 2) return ZERO_VECTOR;
    const float dt = times[s.second] - times[s.first];
    const Math::vec3 &a = frames[s.first].position;
    const Math::vec3 &b = frames[s.second].position;
    return makeVec3((b.x - a.x) / dt, (b.y - a.y) / dt, (b.z - a.z) / dt);
}

// The turn from the second rotation back to the first, q0 conj(q1), with its
// sign: a positive turn about +z reads as a negative rate about z.
Math::vec3 Path::getAngularVelocity(float time, int loop) const {
    const Sample s = sample(time, loop);
    if (s.count < 2) return ZERO_VECTOR;
    const float dt = times[s.second] - times[s.first];
    const Math::quat r = quatProduct(frames[s.first].rotation, conjugate(frames[s.second].rotation));
    const Math::vec3 axis = normalized(makeVec3(r.x, r.y, r.z));
    float angle = 2.0f * clampedAcos(r.w) * RAD2DEG;
    if (angle > 180.0f) angle -= 360.0f;
    return makeVec3(axis.x * angle / dt, axis.y * angle / dt, axis.z * angle / dt);
}

int Path::getClosestFrame(const Math::vec3 &point) {
    float parameter;
    return closestSegment(point, parameter);
}

float Path::getClosestTime(const Math::vec3 &point) {
    float parameter;
    const int segment = closestSegment(point, parameter);
    if (parameter < 0.0f) return 0.0f;
    return times[segment] + (times[segment + 1] - times[segment]) * parameter;
}

}  // namespace Orvanel
