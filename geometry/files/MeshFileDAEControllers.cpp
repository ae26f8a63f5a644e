// COLLADA controllers: skins (joints, inverse bind matrices, vertex
// weights) and morphs (target geometry names), read into records.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Log.h"
#include "geometry/files/MeshFileDAE.h"

namespace Orvanel {

namespace {

// Names j x stride + offset for j below count, up to the end of the list.
void appendNames(const MeshFileDAE::NameSource &source, Vector<String> &out) {
    // A stride below 1 would repeat a name or walk backwards, and a negative offset would index
    // before the list, so such a source adds nothing.
    if (source.stride < 1 || source.offset < 0) return;
    for (int64_t j = 0; j < source.count; j++) {
        // The product is taken in 64 bits because two large ints could overflow before the bounds
        // test below sees the result. With stride 2 and offset 1 the names taken are 1, 3, 5 and
        // so on.
        const int64_t at = j * source.stride + source.offset;
        if (at >= source.names.size()) break;
        out.append(source.names[static_cast<int>(at)]);
    }
}

// Smallest weights a vertex keeps, and how many it keeps.
constexpr float MIN_WEIGHT = 0.001f;
// finish_skin indexes the joints and weights of a SkinWeight up to this number, so those arrays
// must hold at least as many entries.
constexpr int MAX_INFLUENCES = 4;

}  // namespace

// The raw influences of a skin's vertices, gathered over its "v" elements
// and turned into weight records once the skin's joint count is known.
struct MeshFileDAE::RawWeights {
    // These are the influences parse_weights kept, not the counts written in the document. Their
    // sum equals the length of joints and of values, which lets finish_skin walk all three with
    // one running index.
    Vector<int> counts;   // influences per vertex
    Vector<int> joints;   // one per influence
    Vector<float> values; // one per influence
};

void MeshFileDAE::parse_controllers(Xml *library) {
    for (int i = 0; i < library->getNumChildren(); i++) {
        Xml *controller = library->getChild(i);
        if (!is_named(controller, "controller")) continue;
        const String id = controller->isArg("id") ? controller->getArg("id") : String();
        for (int j = 0; j < controller->getNumChildren(); j++) {
            Xml *child = controller->getChild(j);
            if (is_named(child, "skin")) {
                Skin skin;
                skin.id = id;
                RawWeights raw;
                for (int k = 0; k < child->getNumChildren(); k++) {
                    Xml *part = child->getChild(k);
                    if (is_named(part, "bind_shape_matrix")) {
                        float values[16];
                        part->getFloatArrayData(values, 16);
                        skin.bind_shape_matrix = transposed_matrix(values);
                    } else if (is_named(part, "joints")) {
                        parse_joints(child, part, skin);
                    } else if (is_named(part, "vertex_weights")) {
                        parse_weights(child, part, raw);
                    }
                }
                // Joint indices can be checked only against the full joint list, and
                // "vertex_weights" may stand before "joints" in the document. The weights
                // therefore stay raw until the skin's last child has been read.
                finish_skin(skin, raw);
                // A vertex without usable influences still has a record, so this drops just the
                // skins for which no vertex counts were read at all.
                if (skin.weights.size()) skins.append(std::move(skin));
            } else if (is_named(child, "morph")) {
                Morph morph;
                morph.id = id;
                for (int k = 0; k < child->getNumChildren(); k++)
                    if (is_named(child->getChild(k), "targets")) parse_targets(child, child->getChild(k), morph);
                if (morph.targets.size()) morphs.append(std::move(morph));
            }
        }
    }
}

// The "input" children of a skin or morph part that name a "source".
Xml *MeshFileDAE::input_source(Xml *scope, Xml *input) {
    // The scope is the skin or morph element, so an id below it wins over the same id elsewhere. A
    // reference that resolves to nothing has already been logged by get_node_id; one that resolves
    // to another kind of element gives null silently.
    Xml *source = get_node_id(scope, input->getArg("source").get());
    return source && is_named(source, "source") ? source : nullptr;
}

// Joint names and inverse bind matrices come from separate inputs, in either order, and each list
// is cut off where its own data ends. The two can therefore differ in length.
void MeshFileDAE::parse_joints(Xml *skinElement, Xml *joints, Skin &skin) {
    for (int i = 0; i < joints->getNumChildren(); i++) {
        Xml *input = joints->getChild(i);
        if (!is_named(input, "input")) continue;
        const String semantic = input->getArg("semantic");
        if (semantic == String("JOINT")) {
            Xml *source = input_source(skinElement, input);
            if (!source) continue;
            NameSource names;
            parse_source(source, names);
            appendNames(names, skin.joints);
        } else if (semantic == String("INV_BIND_MATRIX")) {
            Xml *source = input_source(skinElement, input);
            if (!source) continue;
            Source matrices;
            parse_source(source, matrices);
            // A 4x4 matrix takes 16 values, and the loop below steps by exactly that many, so no
            // other stride can be read.
            if (matrices.stride != 16) {
                Log::error("MeshFileDAE::parse_joints(): unknown bind matrix stride %d\n", matrices.stride);
                continue;
            }
            if (matrices.offset < 0) continue;
            for (int64_t k = 0; k < matrices.count; k++) {
                const int64_t at = matrices.offset + 16 * k;
                // A matrix is taken only when all its 16 values are present. With offset 0 and 40
                // values, k = 2 would need values 32 to 47, so the loop stops after two matrices.
                if (at + 16 > matrices.data.size()) break;
                skin.inverse_bind_matrices.append(transposed_matrix(matrices.data.get() + at));
            }
        }
    }
}

// Children are taken in document order, so a "v" is read with the tuple size and weight source
// known from the inputs before it. No JOINT input is looked up: the joint index is taken from the
// tuple slot beside the weight.
void MeshFileDAE::parse_weights(Xml *skinElement, Xml *element, RawWeights &raw) {
    int tupleSize = 1;
    int weightOffset = -1;
    Source weights;
    bool countsRead = false, countsFound = false;
    Vector<int> counts;
    int64_t sum = 0;
    for (int i = 0; i < element->getNumChildren(); i++) {
        Xml *child = element->getChild(i);
        if (is_named(child, "input")) {
            const int offset = child->getIntArg("offset", 0);
            // A tuple is as wide as the largest offset plus one, whatever the input's semantic.
            // The upper bound keeps offset + 1 from overflowing.
            if (offset >= tupleSize && offset < INT32_MAX) tupleSize = offset + 1;
            if (child->getArg("semantic") != String("WEIGHT")) continue;
            Xml *source = input_source(skinElement, child);
            if (!source) continue;
            parse_source(source, weights);
            weightOffset = offset;
        } else if (is_named(child, "v")) {
            const int count = element->getIntArg("count");
            if (count <= 0) continue;
            // The influence counts belong to the element: found and read once.
            if (!countsRead) {
                // Set before the lookup, so a missing or unreadable "vcount" is not tried and
                // logged again for the next "v".
                countsRead = true;
                Xml *vcount = element->find("vcount");
                if (!vcount) Log::error("MeshFileDAE::parse_weights(): can't find vcount node\n");
                countsFound = vcount && read_numbers(vcount, count, counts);
                // One negative count makes the whole list unusable, since every later tuple
                // position depends on the sum of the counts before it.
                for (int c : counts) countsFound &= c >= 0, sum += c;
            }
            Vector<int> indices;
            // Exactly sum x tupleSize indices are requested, which is what keeps the unchecked
            // reads below in bounds. Counts 2 and 1 with tuples of 2 need 6 indices.
            if (!countsFound || !read_numbers(child, count_product(sum, tupleSize), indices)) continue;
            const int64_t size = weights.data.size();
            int64_t at = 0;
            for (int c : counts) {
                int kept = 0;
                for (int k = 0; k < c; k++, at += tupleSize) {
                    // Skipping goes through the loop header, so at still moves on by one tuple and
                    // the next vertex starts in the right place.
                    if (!size || tupleSize < 2 || (weightOffset != 0 && weightOffset != 1)) continue;
                    const int weightIndex = indices[static_cast<int>(at + weightOffset)];
                    // The joint is in the other of the two slots: weight offset 1 puts it at 0,
                    // and weight offset 0 puts it at 1.
                    const int joint = indices[static_cast<int>(at + 1 - weightOffset)];
                    const int64_t value = static_cast<int64_t>(weights.offset) + weightIndex;
                    if (value < 0 || value >= size) continue;
                    raw.joints.append(joint);
                    raw.values.append(weights.data[static_cast<int>(value)]);
                    kept++;
                }
                // A vertex that kept nothing still adds a 0, so entry n always belongs to vertex n
                // of this "v".
                raw.counts.append(kept);
            }
        }
    }
}

// Weights below the minimum go first; past four, the smallest held weight
// (the first of equals) gives way to a larger one; the rest is normalised.
// An influence whose joint is not one of the skin's is dropped.
void MeshFileDAE::finish_skin(Skin &skin, const RawWeights &raw) {
    // Runs on across all vertices and moves past dropped influences too, in step with how
    // parse_weights appended them.
    int at = 0;
    for (int c : raw.counts) {
        SkinWeight record;
        for (int k = 0; k < c; k++, at++) {
            const int joint = raw.joints[at];
            const float w = raw.values[at];
            // The negated test also rejects NaN, which compares false with everything. Infinity
            // passes it and needs its own test, or the sum below would be infinite.
            if (!(w >= MIN_WEIGHT) || !std::isfinite(w) || joint < 0 || joint >= skin.joints.size()) continue;
            if (record.count < MAX_INFLUENCES) {
                record.joints[record.count] = joint;
                record.weights[record.count++] = w;
                continue;
            }
            // With 0.4, 0.3, 0.2 and 0.1 held, a weight of 0.25 replaces the 0.1. The sum is then
            // 1.15, and normalising divides each weight by it.
            int smallest = 0;
            for (int m = 1; m < MAX_INFLUENCES; m++)
                if (record.weights[m] < record.weights[smallest]) smallest = m;
            if (record.weights[smallest] < w) record.joints[smallest] = joint, record.weights[smallest] = w;
        }
        if (record.count) {
            float sum = 0.0f;
            for (int m = 0; m < record.count; m++) sum += record.weights[m];
            if (sum > 0.0f) {
                const float k = 1.0f / sum;
                for (int m = 0; m < record.count; m++) record.weights[m] *= k;
            } else {
                record = SkinWeight();
            }
        }
        // Empty records are appended as well, because a record's index is its vertex's index.
        skin.weights.append(record);
    }
}

// Only the target names are kept; a morph's other inputs are passed over. Several MORPH_TARGET
// inputs append to one list in document order.
void MeshFileDAE::parse_targets(Xml *morphElement, Xml *targets, Morph &morph) {
    for (int i = 0; i < targets->getNumChildren(); i++) {
        Xml *input = targets->getChild(i);
        if (!is_named(input, "input") || input->getArg("semantic") != String("MORPH_TARGET")) continue;
        Xml *source = input_source(morphElement, input);
        if (!source) continue;
        NameSource names;
        parse_source(source, names);
        appendNames(names, morph.targets);
    }
}

}  // namespace Orvanel
