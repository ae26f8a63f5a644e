// Applying animation records to node transforms, and the frames of the one
// mesh animation: the whole time range at 30 frames per second, every bone
// relative to its parent bone.
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/files/MeshFileDAE.h"

namespace Orvanel {

using namespace MatrixFormulas;

namespace {

constexpr float FRAMES_PER_SECOND = 30.0f;

bool is(const String &text, const char *value) {
    return strcmp(text.get(), value) == 0;
}

}  // namespace

// The node and transform a record's target names, looked up once.
void MeshFileDAE::bind_animation(int record) {
    // The bindings grow to cover all records at once, and those already made are kept.
    if (bindings.size() < animations.size()) {
        const int old = bindings.size();
        bindings.resize(animations.size());
        for (int i = old; i < bindings.size(); i++) bindings[i] = Binding();
    }
    Binding &binding = bindings[record];
    if (binding.bound) return;
    // Set before the lookups so that a failed one is not repeated for each frame. The result is
    // final, so the nodes must be complete before the first call.
    binding.bound = true;
    const Animation &r = animations[record];
    const String &target = r.target;
    const char *text = target.get();
    const char *slash = strchr(text, '/');
    // The target "hip/rotateZ.ANGLE" splits into node "hip", sid "rotateZ" and member "ANGLE".
    const String node(text, slash ? static_cast<int>(slash - text) : target.size());
    String sid;
    if (slash) {
        const char *dot = strchr(slash + 1, '.');
        sid = String(slash + 1, dot ? static_cast<int>(dot - slash - 1) : -1);
        if (dot) binding.member = String(dot + 1);
    }
    // Only a record with input times and a single TIME parameter is tied to a node. Others keep
    // node -1 and apply nothing themselves, though their children are still visited.
    binding.keyed = r.input.data.size() && r.input.params.size() == 1 && is(r.input.params[0].name, "TIME");
    binding.node = binding.keyed ? find_node(node.get()) : -1;
    binding.transform = binding.node == -1 ? -1 : find_transform(binding.node, sid.get());
}

// Records form a tree, and children are visited even when this record is skipped. With no active
// flags set, no node is filtered out.
void MeshFileDAE::set_animation(int record, float t) {
    bind_animation(record);
    const Binding &binding = bindings[record];
    if (binding.node != -1 && (!active.size() || active[binding.node])) apply_record(record, t);
    for (int i = 0; i < animations[record].children.size(); i++) set_animation(animations[record].children[i], t);
}

bool MeshFileDAE::warn_once(int record, int bit) {
    while (warnings.size() < animations.size()) warnings.append(0);
    // The bits are held per record, so a parameter that is wrong in all frames is logged once for
    // that record.
    const bool first = !(warnings[record] & bit);
    warnings[record] |= bit;
    return first;
}

// Param k goes with value k; params beyond the output stride have no value.
void MeshFileDAE::apply_record(int record, float t) {
    // Cleared because a matrix read below takes all 16 values, even if the sample supplies fewer.
    float v[SAMPLE_SIZE];
    for (int i = 0; i < 16; i++) v[i] = 0.0f;
    if (!get_value(record, t, v)) return;
    const Binding &binding = bindings[record];
    const Animation &r = animations[record];
    Node &node = nodes[binding.node];
    const int count = r.output.params.size() < r.output.stride ? r.output.params.size() : r.output.stride;
    // With no single transform to aim at, a matrix sample replaces the whole node: the first
    // transform takes it and the others become identity, so their product is the sample itself.
    if (binding.transform == -1) {
        if (!node.transforms.size()) return;
        for (int k = 0; k < count; k++) {
            const Param &param = r.output.params[k];
            if (!is(param.name, "TRANSFORM") || !is(param.type, "float4x4")) continue;
            for (Transform &transform : node.transforms) transform.matrix = mat4();
            node.transforms[0].matrix = transposed_matrix(v);
        }
        return;
    }
    Transform &transform = node.transforms[binding.transform];
    for (int k = 0; k < count; k++) {
        const Param &param = r.output.params[k];
        const bool isFloat = is(param.type, "float");
        if (transform.kind == TRANSFORM_MATRIX) {
            if (is(param.type, "float4x4")) transform.matrix = transposed_matrix(v);
            else if (warn_once(record, WARN_PARAM))
                Log::error("MeshFileDAE::set_animation(): unknown matrix parameter \"%s\"\n", param.type.get());
        } else if (transform.kind == TRANSFORM_ROTATE) {
            // The angle may be named by the parameter itself or, when that is just VALUE, by the
            // member in the target.
            if (isFloat && (is(param.name, "ANGLE") || (is(param.name, "VALUE") && is(binding.member, "ANGLE"))))
                transform.values.w = v[k];
            else if (warn_once(record, WARN_PARAM))
                Log::error("MeshFileDAE::set_animation(): unknown rotate parameter \"%s:%s\"\n", param.name.get(), param.type.get());
        } else {
            // A target ending in ".X" with a VALUE parameter sets x. Otherwise the parameter's own
            // name chooses the component.
            const char *axis = is(param.name, "VALUE") ? binding.member.get() : param.name.get();
            const int component = !isFloat ? -1 : is(String(axis), "X") ? 0 : is(String(axis), "Y") ? 1 : is(String(axis), "Z") ? 2 : -1;
            if (component != -1) transform.values.v[component] = v[k];
            else if (warn_once(record, WARN_PARAM))
                Log::error("MeshFileDAE::set_animation(): unknown %s parameter \"%s:%s\"\n",
                           transform.kind == TRANSFORM_TRANSLATE ? "translate" : "scale", param.name.get(), param.type.get());
        }
    }
    // Rebuilt from all the stored values, so animating X alone keeps Y and Z.
    if (transform.kind != TRANSFORM_MATRIX) transform.matrix = transform_matrix(transform.kind, transform.values);
}

// The evaluation work of one frame: every record visited, the values of the
// keyed ones, and the nodes whose world matrices the bones need.
int64_t MeshFileDAE::frame_work(int record) {
    // Needs the active flags already filled, since it indexes them without a size test. The test
    // mirrors the one in set_animation, so the estimate counts the records that will really be
    // applied.
    bind_animation(record);
    const Binding &binding = bindings[record];
    int64_t work = 1;
    if (binding.node != -1 && active[binding.node]) work += animations[record].output.stride > 0 ? animations[record].output.stride : 0;
    for (int i = 0; i < animations[record].children.size(); i++) work += frame_work(animations[record].children[i]);
    return work;
}

void MeshFileDAE::create_frames(Mesh &mesh, Assembly &state, const char *name) {
    // The half rounds to the nearest frame: 2 seconds give 60.5, hence 60 steps and 61 frames. A
    // span under half a frame creates no animation, which also keeps the division by count below
    // away from zero. Non-finite ranges fall through to the error.
    const float range = (time_max - time_min) * FRAMES_PER_SECOND + 0.5f;
    if (std::isfinite(range) && range < 1.0f) return;
    const int64_t numBones = state.bones.size();
    // Only bones and their ancestors need world matrices per frame.
    active.resize(nodes.size());
    for (uint8_t &flag : active) flag = 0;
    // The climb stops at the first marked node, as its ancestors are marked already. Shared
    // ancestors are thus walked once.
    for (int node : state.bones)
        for (int at = node; at >= 0 && !active[at]; at = nodes[at].parent) active[at] = 1;
    int64_t work = 0;
    for (uint8_t flag : active) work += flag;
    for (int root : roots) work += frame_work(root);
    const int64_t frames = std::isfinite(range) && range <= limits.frames ? static_cast<int64_t>(range) + 1 : 0;
    // The limits are tested before the frames are sized. The flags must be cleared on this path
    // too, or later updates would skip nodes.
    if (!frames || frames * numBones > limits.frame_values || frames * work > limits.frame_work) {
        Log::error("MeshFileDAE::load(): bad number of animation frames\n");
        active.clear();
        return;
    }
    const int count = static_cast<int>(frames - 1);
    const char *base = name ? name : "";
    if (strrchr(base, '/')) base = strrchr(base, '/') + 1;
    else if (strrchr(base, '\\')) base = strrchr(base, '\\') + 1;
    Mesh::Animation animation;
    animation.name = base;
    for (int k = 0; k < numBones; k++) animation.bones.append(static_cast<short>(k));
    animation.frames.resize(count + 1);
    for (int f = 0; f <= count; f++) {
        // The step is stretched so that the first frame falls on time_min and the last on
        // time_max, up to rounding. A span of 2.01 seconds gives 60 steps of 0.0335.
        const float t = (time_max - time_min) * (1.0f / static_cast<float>(count)) * static_cast<float>(f) + time_min;
        // The order matters: transforms first, then world matrices, and only then can the bones be
        // read.
        for (int root : roots) set_animation(root, t);
        update_world_transforms();
        Mesh::AnimationFrame &frame = animation.frames[f];
        for (int k = 0; k < numBones; k++) {
            const Node &node = nodes[state.bones[k]];
            const bool parentBone = node.parent >= 0 && state.bone_of_node[node.parent] != -1;
            // The inverse of the parent's world matrix cancels everything above the bone. A bone
            // whose direct parent is not a bone keeps its full world matrix, so the transforms of
            // those ancestors are not lost.
            const mat4 local = parentBone ? matrixProduct(inverse4x4(nodes[node.parent].world), node.world) : node.world;
            const TransformParts parts = splitMatrix(convert_transform(local));
            frame.positions.append(parts.position);
            frame.rotations.append(parts.rotation);
            frame.scales.append(parts.scale);
        }
    }
    mesh.animations.append(std::move(animation));
    // Without this, later calls would go on skipping nodes that no bone needs. The nodes
    // themselves stay in the pose of the last frame.
    active.clear();
}

}  // namespace Orvanel
