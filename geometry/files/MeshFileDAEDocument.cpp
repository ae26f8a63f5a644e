// The parts of the COLLADA reader every stage shares: references, sources,
// the asset's axes and units, the record lookups and the matrices.
#include <cstdint>
#include <cstring>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/files/MeshFileDAE.h"

namespace Orvanel {

using namespace MatrixFormulas;

// One set of limits serves all readers; create_frames consults it before it sizes any frames.
MeshFileDAE::Limits MeshFileDAE::limits;

MeshFileDAE::MeshFileDAE() = default;
MeshFileDAE::~MeshFileDAE() = default;

// The index answers what Xml::find would below the scope, then below the
// root, without walking the tree for each reference.
Xml *MeshFileDAE::get_node_id(Xml *scope, const char *address) {
    // Only references within the document, written "#id", are resolved. A null address is refused
    // here as well, before strlen could read it.
    if (!address || address[0] != '#') {
        Log::error("MeshFileDAE::get_node_id(): bad address \"%s\"\n", address ? address : "");
        return nullptr;
    }
    const char *id = address + 1;
    const int length = static_cast<int>(strlen(id));
    // The scope is searched first so that a local id hides the same id elsewhere. A null scope
    // goes straight to the whole document.
    Xml *found = scope ? ids.find(scope, id, length) : nullptr;
    if (!found) found = ids.find(this, id, length);
    if (!found) Log::error("MeshFileDAE::get_node_id(): can't find \"%s\" node\n", address);
    return found;
}

bool MeshFileDAE::is_named(Xml *node, const char *name) {
    return strcmp(node->getName().get(), name) == 0;
}

namespace {

// Numbers in the text, up to limit: runs of non-blanks.
int64_t count_numbers(const char *s, int64_t limit) {
    int64_t found = 0;
    for (bool inside = false; *s && found < limit; s++) {
        const bool blank = *s == ' ' || *s == '\t' || *s == '\n' || *s == '\r';
        if (!blank && !inside) found++;
        inside = !blank;
    }
    return found;
}

}  // namespace

// Written as tightly as possible, n numbers take 2n - 1 characters, so a text of s characters
// holds at most (s + 1) / 2 of them: "1 2 3" has 5 characters and room for 3. The test is cheap
// because it never scans the text, and it also refuses a negative count.
bool MeshFileDAE::fits_numbers(Xml *element, int64_t count) {
    return count >= 0 && count <= (static_cast<int64_t>(element->getData().size()) + 1) / 2;
}

// An overflowing product becomes the largest value instead of wrapping to a small one, so the
// range test in read_numbers refuses it.
int64_t MeshFileDAE::count_product(int64_t a, int64_t b) {
    int64_t out;
    return __builtin_mul_overflow(a, b, &out) ? INT64_MAX : out;
}

// The shortfall, not the count, is what the text does not back: it is taken
// from the load's budget, so many short lists together stay within the file.
bool MeshFileDAE::read_numbers(Xml *element, int64_t count, Vector<int> &out) {
    // The list is sized with an int, so a larger count is refused before the cast. A refusal here
    // or at the budget leaves out as it was.
    if (count < 0 || count > INT32_MAX) return false;
    if (!fits_numbers(element, count)) {
        // Numbers are counted only when the quick test fails. A count of 10 over the text "1 2 3"
        // finds 3 present, and the missing 7 are charged to the budget.
        const int64_t present = count_numbers(element->getData().get(), count);
        // Comparing before subtracting means that a refused list costs nothing and the budget
        // never drops below zero here.
        if (count - present > fill_budget) return false;
        fill_budget -= count - present;
    }
    out.resize(static_cast<int>(count));
    if (count) element->getIntArrayData(out.get(), static_cast<int>(count));
    return true;
}

void MeshFileDAE::split_names(const String &text, Vector<String> &out) {
    out.clear();
    const char *s = text.get();
    const int length = text.size();
    int start = 0;
    for (int i = 0; i <= length; i++) {
        // One step past the end acts as a comma, so the last name is closed by the same code as
        // the others.
        const char c = i < length ? s[i] : ',';
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ',') continue;
        // Neighbouring separators enclose an empty run, which is skipped: "a, b" gives two names,
        // not three.
        if (i > start) out.append(String(s + start, i - start));
        start = i + 1;
    }
}

namespace {

// The steps both source forms share; readArray reads the array element the
// accessor names into the record.
template <class Record, class ReadArray>
void readSource(MeshFileDAE &reader, Xml *source, Record &record, ReadArray readArray) {
    // The defaults are set before any early return, so a source without an accessor, or with an
    // unresolved array, ends with count 0 and stride 1. The input offset is reset too, which is
    // why read_role sets it after parse_source and not before.
    record.input_offset = 0;
    record.count = 0;
    record.offset = 0;
    record.stride = 1;
    Xml *technique = source->getChild("technique_common");
    Xml *accessor = technique ? technique->getChild("accessor") : nullptr;
    if (!accessor) return;
    if (accessor->isArg("source")) {
        // The source itself is the scope, so its own array is preferred to one with the same id
        // elsewhere.
        Xml *array = reader.get_node_id(source, accessor->getArg("source").get());
        if (!array) return;
        readArray(array);
    }
    if (accessor->isArg("count")) record.count = accessor->getIntArg("count");
    if (accessor->isArg("offset")) record.offset = accessor->getIntArg("offset");
    if (accessor->isArg("stride")) record.stride = accessor->getIntArg("stride");
    for (int i = 0; i < accessor->getNumChildren(); i++) {
        Xml *param = accessor->getChild(i);
        if (param->getName() != String("param")) continue;
        MeshFileDAE::Param entry;
        if (param->isArg("name")) entry.name = param->getArg("name");
        if (param->isArg("type")) entry.type = param->getArg("type");
        record.params.append(entry);
    }
}

}  // namespace

// A float_array count beyond what its text can hold is refused before the
// array is sized.
void MeshFileDAE::parse_source(Xml *source, Source &record) {
    // Cleared first, so a record that is reused does not keep old values when the new array can't
    // be read.
    record.data.clear();
    readSource(*this, source, record, [&](Xml *array) {
        if (array->getName() != String("float_array")) return;
        const int count = array->getIntArg("count");
        if (!fits_numbers(array, count)) {
            Log::error("MeshFileDAE::parse_source(): can't read %d elements\n", count);
            // This leaves only the lambda: readSource still takes count, offset and stride from
            // the accessor. Users of the record must therefore check positions against
            // data.size(), as parse_joints and fillTuples do.
            return;
        }
        record.data.resize(count);
        if (count) array->getFloatArrayData(record.data.get(), count);
    });
}

void MeshFileDAE::parse_source(Xml *source, NameSource &record) {
    record.names.clear();
    readSource(*this, source, record, [&](Xml *array) {
        if (array->getName() != String("Name_array") && array->getName() != String("IDREF_array")) return;
        split_names(array->getData(), record.names);
        // The declared count is only compared. On a mismatch the names found in the text are kept,
        // and readers bound themselves by the list's real length.
        const int count = array->getIntArg("count");
        if (record.names.size() != count) Log::error("MeshFileDAE::parse_source(): can't read %d elements\n", count);
    });
}

void MeshFileDAE::parse_document(Xml *root) {
    static const struct {
        const char *name;
        void (MeshFileDAE::*parse)(Xml *);
    } LIBRARIES[] = {
        {"asset", &MeshFileDAE::parse_asset},
        {"library_animations", &MeshFileDAE::parse_animations},
        {"library_geometries", &MeshFileDAE::parse_geometries},
        {"library_controllers", &MeshFileDAE::parse_controllers},
        {"scene", &MeshFileDAE::parse_scene},
    };
    // The order of the children in the document decides the order of parsing, not the order of the
    // table. A library that occurs twice is parsed twice, and a child with no entry is ignored.
    for (int i = 0; i < root->getNumChildren(); i++) {
        Xml *child = root->getChild(i);
        for (const auto &library : LIBRARIES)
            if (strcmp(child->getName().get(), library.name) == 0) (this->*library.parse)(child);
    }
}

void MeshFileDAE::parse_asset(Xml *asset) {
    // The position in this list is the value stored in up_axis, and it later selects the matrix in
    // the other AXES table, so both must keep the same order.
    static const char *const AXES[] = {"X_UP", "Y_UP", "Z_UP"};
    for (int i = 0; i < asset->getNumChildren(); i++) {
        Xml *child = asset->getChild(i);
        if (child->getName() == String("up_axis")) {
            const String &text = child->getData();
            int axis = -1;
            for (int k = 0; k < 3; k++)
                if (text == String(AXES[k])) axis = k;
            // An unknown axis leaves up_axis unchanged, so it remains a valid index into the axis
            // table.
            if (axis == -1) Log::error("MeshFileDAE::parse_asset(): unknown up axis \"%s\"\n", text.get());
            else up_axis = axis;
        } else if (child->getName() == String("unit") && child->isArg("meter")) {
            // The unit is given in metres and the scale leads to centimetres: a unit of 0.01 gives
            // a scale of 1.
            unit_scale = child->getFloatArg("meter") * 100.0f;
        }
    }
}

namespace {

// The index is rebuilt only when the number of records has changed. That suits lists that just
// grow; replacing a record or editing its id without changing the size would go unnoticed. As
// emplace keeps the existing entry, the first record with an id wins.
template <class Record>
int findRecord(const Vector<Record> &records, std::unordered_map<std::string, int> &index, int &indexed, const char *url) {
    if (indexed != records.size()) {
        index.clear();
        for (int i = 0; i < records.size(); i++)
            index.emplace(std::string(records[i].id.get(), static_cast<size_t>(records[i].id.size())), i);
        indexed = records.size();
    }
    // Null is searched as an empty name, and "#skin1" finds the same record as "skin1".
    if (!url) url = "";
    if (*url == '#') url++;
    const auto found = index.find(url);
    return found == index.end() ? -1 : found->second;
}

}  // namespace

int MeshFileDAE::find_geometry(const char *url) {
    return findRecord(geometries, geometry_ids, geometries_indexed, url);
}

int MeshFileDAE::find_skin(const char *url) {
    return findRecord(skins, skin_ids, skins_indexed, url);
}

int MeshFileDAE::find_morph(const char *url) {
    return findRecord(morphs, morph_ids, morphs_indexed, url);
}

// The first node holding the name as id or sid; id before sid on each node.
int MeshFileDAE::find_node(const char *name) {
    // The same size test as in findRecord: the names are indexed again only after nodes were
    // added.
    if (nodes_indexed != nodes.size()) {
        node_names.clear();
        for (int i = 0; i < nodes.size(); i++) {
            node_names.emplace(std::string(nodes[i].id.get(), static_cast<size_t>(nodes[i].id.size())), i);
            node_names.emplace(std::string(nodes[i].sid.get(), static_cast<size_t>(nodes[i].sid.size())), i);
        }
        nodes_indexed = nodes.size();
    }
    // Unlike the record lookups, this does not strip a leading '#', so the caller passes the bare
    // name.
    const auto found = node_names.find(name ? name : "");
    return found == node_names.end() ? -1 : found->second;
}

// The node must be a valid index, as it is not checked. The first transform with the sid wins.
int MeshFileDAE::find_transform(int node, const char *sid) const {
    const Vector<Transform> &transforms = nodes[node].transforms;
    for (int i = 0; i < transforms.size(); i++)
        if (strcmp(transforms[i].sid.get(), sid) == 0) return i;
    return -1;
}

namespace {

// Rows of the axis change for each up axis: the mesh is Z up.
const float AXES[3][3][3] = {
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
};

}  // namespace

// Turns without scaling, so lengths are kept. With Y up, (0, 1, 0) becomes (0, 0, 1).
MeshFileDAE::vec3 MeshFileDAE::convert_direction(const vec3 &d) const {
    const float(&a)[3][3] = AXES[up_axis];
    vec3 out;
    for (int r = 0; r < 3; r++) out.v[r] = a[r][0] * d.x + a[r][1] * d.y + a[r][2] * d.z;
    return out;
}

MeshFileDAE::vec3 MeshFileDAE::convert_point(const vec3 &p) const {
    return scaled(convert_direction(p), unit_scale);
}

// The axis change is a pure rotation, so its transpose is its inverse. The product turns a vector
// back to the document's axes, applies m there and turns the result to the mesh's axes.
MeshFileDAE::mat4 MeshFileDAE::convert_transform(const mat4 &m) const {
    mat4 a, at;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) a(r, c) = at(c, r) = AXES[up_axis][r][c];
    mat4 out = matrixProduct(matrixProduct(a, m), at);
    // Only the translation column carries a length; scaling the rest would change the size of what
    // the matrix is applied to.
    for (int r = 0; r < 3; r++) out(r, 3) *= unit_scale;
    return out;
}

// The document writes matrices row by row, so values 3, 7 and 11 land in the translation column.
MeshFileDAE::mat4 MeshFileDAE::transposed_matrix(const float *rowByRow) {
    mat4 m;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m(r, c) = rowByRow[4 * r + c];
    return m;
}

// Kinds not handled here return the untouched matrix. Scaling sets just three diagonal entries and
// so relies on a new mat4 being the identity.
MeshFileDAE::mat4 MeshFileDAE::transform_matrix(int kind, const vec4 &values) {
    mat4 m;
    if (kind == TRANSFORM_TRANSLATE) {
        m = translation(values.x, values.y, values.z);
    } else if (kind == TRANSFORM_SCALE) {
        m(0, 0) = values.x, m(1, 1) = values.y, m(2, 2) = values.z;
    } else if (kind == TRANSFORM_ROTATE) {
        m = axisAngleMatrix(values.x, values.y, values.z, values.w);
    }
    return m;
}

// Parents are stored before their children, so one pass in index order
// gives every node its parent's final matrix without recursion. While the
// frames are built only the nodes the bones depend on are updated.
void MeshFileDAE::update_world_transforms() {
    // create_frames sizes the flags to the nodes and clears them when it ends; outside that time
    // the sizes differ and all nodes are updated.
    const bool some = active.size() == nodes.size();
    for (int i = 0; i < nodes.size(); i++) {
        if (some && !active[i]) continue;
        Node &node = nodes[i];
        // A parent counts only if its index is lower, since only then has this pass already
        // computed its matrix. Otherwise the node is treated as a root.
        mat4 world = node.parent >= 0 && node.parent < i ? nodes[node.parent].world : mat4();
        // Each transform is multiplied on the right, so the last one in the list acts first on a
        // point.
        for (const Transform &transform : node.transforms) world = matrixProduct(world, transform.matrix);
        node.world = world;
    }
}

}  // namespace Orvanel
