// COLLADA animation: channels read into records, evaluated by their
// interpolation kinds and resampled at 30 frames per second into one mesh
// animation of every bone.
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/files/MeshFileDAE.h"

namespace Orvanel {

using namespace MatrixFormulas;

namespace {

// Endpoint tolerance and bisection steps of the Bezier time solve.
constexpr float CURVE_EPSILON = 1e-6f;
// Twenty halvings of the range 0 to 1 leave an interval of 2^-20, about 0.000001.
constexpr int CURVE_STEPS = 20;

// The first four values index KIND_NAMES, so both lists must keep the same order, and the name
// search in get_value runs over exactly those four.
enum { KIND_STEP, KIND_LINEAR, KIND_BEZIER, KIND_HERMITE, KIND_UNKNOWN };
const char *const KIND_NAMES[] = {"STEP", "LINEAR", "BEZIER", "HERMITE"};

// Decides whether a record may widen the time range of the load: it needs at least one key and a
// single parameter named TIME.
bool carriesTimeKeys(const MeshFileDAE::Animation &record) {
    return record.input.data.size() && record.input.params.size() == 1 && record.input.params[0].name == String("TIME");
}

// A cubic Bezier in one dimension: s = 0 gives a and s = 1 gives d. curve_value uses it once over
// times to find s and once over values.
float cubic(float a, float b, float c, float d, float s) {
    const float r = 1.0f - s;
    return r * r * r * a + 3.0f * r * r * s * b + 3.0f * r * s * s * c + s * s * s * d;
}

}  // namespace

// Each top-level element is its own search scope, and nested animations keep that outer scope.
// They are not listed in roots but are reached through the children of their parent.
void MeshFileDAE::parse_animations(Xml *library) {
    for (int i = 0; i < library->getNumChildren(); i++) {
        Xml *element = library->getChild(i);
        if (!is_named(element, "animation")) continue;
        const int record = new_animation(element);
        roots.append(record);
        parse_animation(element, element, record);
    }
}

int MeshFileDAE::new_animation(Xml *element) {
    Animation record;
    if (element->isArg("id")) record.id = element->getArg("id");
    if (element->isArg("name")) record.name = element->getArg("name");
    animations.append(std::move(record));
    return animations.size() - 1;
}

// Recursive along nested "animation" elements, within the document's depth.
void MeshFileDAE::parse_animation(Xml *scope, Xml *element, int record) {
    for (int i = 0; i < element->getNumChildren(); i++) {
        Xml *child = element->getChild(i);
        if (is_named(child, "animation")) {
            // Created in a statement of its own: new_animation appends to animations and may move
            // the records, so animations[record] must be looked up afterwards.
            const int nested = new_animation(child);
            animations[record].children.append(nested);
            parse_animation(scope, child, nested);
        } else if (is_named(child, "channel")) {
            Xml *sampler = get_node_id(scope, child->getArg("source").get());
            if (!sampler) continue;
            animations[record].target = child->getArg("target");
            for (int k = 0; k < sampler->getNumChildren(); k++) {
                Xml *input = sampler->getChild(k);
                if (!is_named(input, "input")) continue;
                Xml *source = get_node_id(scope, input->getArg("source").get());
                if (!source) continue;
                Animation &r = animations[record];
                const String semantic = input->getArg("semantic");
                if (semantic == String("INPUT")) parse_source(source, r.input);
                else if (semantic == String("OUTPUT")) parse_source(source, r.output);
                else if (semantic == String("IN_TANGENT")) parse_source(source, r.in_tangent);
                else if (semantic == String("OUT_TANGENT")) parse_source(source, r.out_tangent);
                else if (semantic == String("INTERPOLATION")) parse_source(source, r.interpolation);
                else Log::error("MeshFileDAE::parse_animation(): unknown input semantic \"%s\"\n", semantic.get());
            }
        }
    }
    // Looked up after the loop, when nested records can no longer move the table. The first and
    // last key stand for the whole record, so keys 0.5, 1 and 2 widen the range to 0.5 .. 2; this
    // relies on ascending times.
    const Animation &r = animations[record];
    if (!carriesTimeKeys(r)) return;
    const float first = r.input.data[0], last = r.input.data[r.input.data.size() - 1];
    if (first < time_min) time_min = first;
    if (last > time_max) time_max = last;
}

// Component i of key k of a source: index k x stride + offset + i, 0 (after
// a message) outside the array.
float MeshFileDAE::key_value(int record, const Source &source, int key, int64_t i) {
    // Computed in 64 bits so that a large stride or offset from the file can't overflow before the
    // range check. With stride 16 and offset 0, component 5 of key 3 is at 53.
    const int64_t at = static_cast<int64_t>(key) * source.stride + source.offset + i;
    if (at >= 0 && at < source.data.size()) return source.data[static_cast<int>(at)];
    if (warn_once(record, WARN_INDEX)) Log::error("MeshFileDAE::get_value(): bad index %d:%d\n", key, static_cast<int>(i));
    return 0.0f;
}

int MeshFileDAE::get_value(int record, float t, float *out) {
    const Animation &r = animations[record];
    const Vector<float> &times = r.input.data;
    const int stride = r.output.stride;
    if (stride < 1 || stride > SAMPLE_SIZE || !times.size()) return 0;
    // Binary search for the first key not before t. With keys 0, 1, 2 and t = 1.5, mid 1 moves
    // first to 2, then mid 2 moves end to 2, so hi is 2 and lo is 1. A t equal to a key time makes
    // that key hi.
    int first = 0, end = times.size();
    while (first < end) {
        const int mid = first + (end - first) / 2;
        if (times[mid] < t) first = mid + 1;
        else end = mid;
    }
    const int hi = first < times.size() ? first : -1;
    const int lo = first - 1;
    // At or before the first key lo is -1, and past the last key hi is -1. The nearest key's value
    // is held there, without looking at the interpolation kind. Both can't be -1, since an empty
    // list has already returned.
    if (lo == -1 || hi == -1) {
        for (int i = 0; i < stride; i++) out[i] = key_value(record, r.output, lo == -1 ? hi : lo, i);
        return 1;
    }
    // The kind belongs to the key that starts the interval. A key beyond the end of the name list
    // falls back to STEP.
    int kind = KIND_STEP;
    if (lo < r.interpolation.names.size()) {
        const String &name = r.interpolation.names[lo];
        kind = KIND_UNKNOWN;
        for (int k = 0; k < 4; k++)
            if (name == String(KIND_NAMES[k])) kind = k;
        if (kind == KIND_UNKNOWN) {
            if (warn_once(record, WARN_KIND))
                Log::error("MeshFileDAE::get_animation(): unknown interpolation type \"%s\"\n", name.get());
            return 0;
        }
    }
    const float t0 = times[lo], t1 = times[hi];
    // For LINEAR with times 1 and 3, values 10 and 20 and t = 1.5, the fraction is 0.25 and the
    // result 12.5.
    for (int i = 0; i < stride; i++) {
        const float p0 = key_value(record, r.output, lo, i), p1 = key_value(record, r.output, hi, i);
        // Unsorted or repeated key times: the later key holds.
        if (kind == KIND_STEP) out[i] = p0;
        else if (!(t1 - t0 > 0.0f)) out[i] = p1;
        else if (kind == KIND_LINEAR) out[i] = (t - t0) / (t1 - t0) * (p1 - p0) + p0;
        else out[i] = curve_value(record, kind == KIND_HERMITE, lo, hi, i, t, p0, p1);
    }
    return 1;
}

// The cubic through (t0, P0), C0, C1, (t1, P1) solved for the time t by
// bisection, then evaluated for the value.
float MeshFileDAE::curve_value(int record, bool hermite, int lo, int hi, int i, float t, float p0, float p1) {
    const Animation &r = animations[record];
    const float t0 = r.input.data[lo], t1 = r.input.data[hi];
    // Tangents are stored as time and value pairs per component, so component 2 is at 4 and 5. The
    // interval uses the out tangent of its first key and the in tangent of its last.
    float c0t = key_value(record, r.out_tangent, lo, 2 * i), c0v = key_value(record, r.out_tangent, lo, 2 * i + 1);
    float c1t = key_value(record, r.in_tangent, hi, 2 * i), c1v = key_value(record, r.in_tangent, hi, 2 * i + 1);
    if (hermite) {
        c0t = t0 + c0t / 3.0f, c0v = p0 + c0v / 3.0f;
        c1t = t1 + c1t / 3.0f, c1v = p1 + c1v / 3.0f;
    }
    // Close to a key its exact value is returned. The next test also returns p0 when t does not
    // lie between the two key times, because bisection needs errors of opposite sign at the ends.
    if (std::fabs(t1 - t) < CURVE_EPSILON) return p1;
    if (std::fabs(t0 - t) < CURVE_EPSILON || (t0 - t < 0.0f) == (t1 - t < 0.0f)) return p0;
    // f0 is the time error at a. The solution stays between a and b: an error of the same sign as
    // f0 moves a up to s, otherwise b comes down. With control times 0, 1, 2, 3 and t = 0.75, s =
    // 0.5 gives 1.5, so b becomes 0.5, and s = 0.25 then hits exactly.
    float a = 0.0f, b = 1.0f, f0 = t0 - t, s = 0.5f;
    bool hit = false;
    for (int step = 0; step < CURVE_STEPS; step++) {
        s = (a + b) * 0.5f;
        const float f = cubic(t0, c0t, c1t, t1, s) - t;
        if (f * f0 == 0.0f) {
            hit = true;
            break;
        }
        if (f * f0 > 0.0f) a = s, f0 = f;
        else b = s;
    }
    // Without an exact hit, s is still the midpoint of the previous interval, so it is taken again
    // from the last one.
    if (!hit) s = (a + b) * 0.5f;
    return cubic(p0, c0v, c1v, p1, s);
}

}  // namespace Orvanel
