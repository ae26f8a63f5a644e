#pragma once
// The reader of COLLADA documents. The dispatch builds one object per load and
// destroys it when the load returns. The reader is the document itself: the
// first stage walks the XML tree once into the record tables below, the tree
// is freed, and the second stage builds the mesh from the records alone.
//
// Every count and index the file gives is checked before it sizes or reads
// anything; the node tree, the assembled corners, the bones and the animation
// frames have caps (Limits) so a hostile document ends in bounded time and
// memory with a message and whatever was built below the caps.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/String.h"
#include "core/Vector.h"
#include "core/math/Math.h"
#include "documents/Xml.h"
#include "geometry/Mesh.h"
#include "geometry/files/MeshFileDAEIds.h"

namespace Orvanel {

class MeshFileDAE : public Xml {
public:
    using vec2 = Math::vec2;
    using vec3 = Math::vec3;
    using vec4 = Math::vec4;
    using quat = Math::quat;
    using mat4 = Math::mat4;

    // Caps of one load. The fuzz target lowers them to fit its memory limit;
    // nothing else changes them.
    struct Limits {
        int nodes = 1 << 20;                   // records in `nodes`
        int node_levels = Xml::MAX_DEPTH;      // node depth, instance hops included
        int64_t node_visits = int64_t(1) << 23;  // elements the node walk looks at
        int64_t corners = int64_t(1) << 22;    // corners written into surfaces, over all targets
        int bones = 32767;                     // bone indices are int16
        float frames = float(1 << 20);         // animation frames
        int64_t frame_values = int64_t(1) << 24;  // frames times bones
        int64_t frame_work = int64_t(1) << 27;    // frames times the per-frame evaluation work
    };
    static Limits limits;

    enum { X_UP = 0, Y_UP = 1, Z_UP = 2 };
    enum { TRANSFORM_MATRIX = 0, TRANSFORM_TRANSLATE, TRANSFORM_ROTATE, TRANSFORM_SCALE };
    // Floats of one evaluation.
    static constexpr int SAMPLE_SIZE = 1024;

    struct Param {
        String name;
        String type;
    };
    struct Source {
        int input_offset = 0;
        int count = 0;
        int offset = 0;
        int stride = 1;
        Vector<float> data;
        Vector<Param> params;
    };
    struct NameSource {
        int input_offset = 0;
        int count = 0;
        int offset = 0;
        int stride = 1;
        Vector<String> names;
        Vector<Param> params;
    };
    struct Transform {
        int kind = TRANSFORM_MATRIX;
        String sid;
        mat4 matrix;
        vec4 values;
    };
    struct Node {
        String id, sid, name, type;
        String skin_url, morph_url, geometry_url;
        Vector<int> children;
        Vector<Transform> transforms;
        mat4 world;
        int parent = -1;
    };
    struct Corner {
        int position = -1, normal = -1, tangent = -1, binormal = -1;
        int texcoord0 = -1, texcoord1 = -1, color = -1;
    };
    struct Primitive {
        String name;
        String material;
        Vector<vec3> positions;
        Vector<vec3> normals;
        Vector<vec3> tangents;
        Vector<vec3> binormals;
        Vector<vec2> texcoords0;
        Vector<vec2> texcoords1;
        Vector<vec4> colors;
        Vector<Corner> corners;
    };
    struct Geometry {
        String id;
        String name;
        Vector<Primitive> primitives;
    };
    struct SkinWeight {
        int count = 0;
        int joints[4] = {};
        float weights[4] = {};
    };
    struct Skin {
        String id;
        Vector<String> joints;
        Vector<SkinWeight> weights;
        Vector<mat4> inverse_bind_matrices;
        mat4 bind_shape_matrix;
    };
    struct Morph {
        String id;
        Vector<String> targets;
    };
    // Nested records live in the same table: `children` holds their indices
    // in `animations`, and `roots` lists the records of the library in order.
    struct Animation {
        String id, name, target;
        Source input, output, in_tangent, out_tangent;
        NameSource interpolation;
        Vector<int> children;
    };

    MeshFileDAE();
    ~MeshFileDAE() override;

    // Fills the mesh (emptied by the dispatch) from the file: 1 for a COLLADA
    // document whatever it held, 0 when it cannot be read or is not COLLADA.
    int load(Mesh &mesh, const char *name);
    // The second stage alone, from the records as they are: world matrices,
    // surfaces, bones, the animation, then indices and bounds. The name
    // gives the animation its name.
    void assemble(Mesh &mesh, const char *name);

    // First stage.
    Xml *get_node_id(Xml *scope, const char *address);
    // Index the ids of the tree below root once, for get_node_id.
    void index_ids(Xml *root) { ids.build(root); }
    void parse_source(Xml *source, Source &record);
    void parse_source(Xml *source, NameSource &record);
    void parse_document(Xml *root);
    void parse_asset(Xml *asset);
    void parse_geometries(Xml *library);
    void parse_primitive(Xml *mesh, Xml *element, Primitive &primitive);
    void parse_controllers(Xml *library);
    void parse_animations(Xml *library);
    void parse_scene(Xml *scene);
    void parse_node(Xml *element, int parent);

    // Lookups: an index, or -1. The first three drop one leading '#'.
    int find_geometry(const char *url);
    int find_skin(const char *url);
    int find_morph(const char *url);
    int find_node(const char *name);
    int find_transform(int node, const char *sid) const;

    // Conversions into the mesh's axes (Z up) and units (centimetres).
    vec3 convert_point(const vec3 &p) const;
    vec3 convert_direction(const vec3 &d) const;
    mat4 convert_transform(const mat4 &m) const;
    static mat4 transform_matrix(int kind, const vec4 &values);
    // The file writes 16 numbers row by row; a mat4 stores columns.
    static mat4 transposed_matrix(const float *rowByRow);
    void update_world_transforms();

    // Evaluates a record at time t into out[0 .. output stride - 1]; 0 when
    // nothing was written (no keys, a stride outside 1 .. SAMPLE_SIZE, an
    // unknown interpolation kind).
    int get_value(int record, float t, float *out);
    // Applies a record at time t to its target transform, then its nested records.
    void set_animation(int record, float t);

    int up_axis = Y_UP;
    float unit_scale = 1.0f;
    float time_min = 1e9f;
    float time_max = -1e9f;
    Vector<Skin> skins;
    Vector<Morph> morphs;
    Vector<Geometry> geometries;
    Vector<Animation> animations;
    Vector<int> roots;  // records of the library, in document order
    Vector<Node> nodes;

private:
    // State of the second stage: the bones as node indices with their
    // inverse bind matrices, and the corner budget.
    struct Assembly {
        Vector<int> bones;
        Vector<mat4> binds;
        Vector<int> bone_of_node;  // -1 for a node that is no bone
        int64_t corners = 0;
        bool corners_full = false;
        bool bones_printed = false;
    };
    struct RawWeights;
    // What a record's target names, found once.
    struct Binding {
        bool bound = false;
        bool keyed = false;
        int node = -1;
        int transform = -1;
        String member;
    };
    // Messages an animation record prints at most once, whatever the frame count.
    enum { WARN_INDEX = 1, WARN_KIND = 2, WARN_PARAM = 4 };

    static bool is_named(Xml *node, const char *name);
    // Name lists of "Name_array", "IDREF_array" and "polygons" indices: cut at
    // every run of blanks and at every ','; empty pieces dropped.
    static void split_names(const String &text, Vector<String> &out);
    // Whether the element's text may hold count numbers (two bytes each at
    // least); a negative count never fits.
    static bool fits_numbers(Xml *element, int64_t count);
    static int64_t count_product(int64_t a, int64_t b);
    // Exactly count integers of the element's text. A list shorter than its
    // count is warned about and filled with 0 by the Xml getter; a count whose
    // shortfall the whole file could not hold is refused (false).
    bool read_numbers(Xml *element, int64_t count, Vector<int> &out);

    void read_role(Xml *source, const char *semantic, int offset, Source *roles, bool fromVertices);
    void fill_arrays(const Source *roles, Primitive &primitive);
    void add_triangles(Xml *element, Xml *p, int tupleSize, const Source *roles, Primitive &primitive,
                       const Vector<int> *vcounts);
    Xml *input_source(Xml *scope, Xml *input);
    void parse_joints(Xml *skinElement, Xml *joints, Skin &skin);
    void parse_weights(Xml *skinElement, Xml *element, RawWeights &raw);
    void finish_skin(Skin &skin, const RawWeights &raw);
    void parse_targets(Xml *morphElement, Xml *targets, Morph &morph);
    int new_animation(Xml *element);
    void parse_animation(Xml *scope, Xml *element, int record);
    void follow_controller(Xml *element, int node, const char *url);
    void add_geometry_url(int node, const char *url);
    int add_node(int parent);
    bool node_cap(int level);

    void build_node(Mesh &mesh, Assembly &state, int node);
    void add_target(Mesh::Target &target, const Primitive &primitive, const mat4 &m) const;
    bool check_skin(const Skin &skin, const Geometry &geometry) const;
    void morph_targets(int morph, int base, Vector<int> &targets);
    bool add_bone(Assembly &state, int node, const mat4 &bind);
    bool map_joints(Assembly &state, const Skin &skin, Vector<int> &map);
    void create_bones(Mesh &mesh, Assembly &state);

    float key_value(int record, const Source &source, int key, int64_t i);
    float curve_value(int record, bool hermite, int lo, int hi, int i, float t, float p0, float p1);
    bool warn_once(int record, int bit);
    void bind_animation(int record);
    void apply_record(int record, float t);
    int64_t frame_work(int record);
    void create_frames(Mesh &mesh, Assembly &state, const char *name);

    MeshFileDAEIds ids;
    // Lookup tables, rebuilt when their record table has grown.
    std::unordered_map<std::string, int> geometry_ids, skin_ids, morph_ids, node_names;
    int geometries_indexed = -1, skins_indexed = -1, morphs_indexed = -1, nodes_indexed = -1;
    Vector<Xml *> node_path;  // elements of the parse_node walk, outermost first
    Vector<Xml *> chain;      // controllers of the chain being followed
    int64_t node_visits = 0;
    // Numbers the index readers may still fill with 0 in this load: half the
    // file's bytes, so a short list costs no more than the file could have.
    int64_t fill_budget = 0;
    bool nodes_stopped = false;
    bool node_cap_printed = false;
    Vector<Binding> bindings;
    Vector<uint8_t> warnings;  // WARN_ bits per animation record
    Vector<uint8_t> active;    // per node while frames are built: the bones depend on it
};

}  // namespace Orvanel
