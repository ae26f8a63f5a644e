// The Json node: ownership, children, path search and typed access.
#include "documents/Json.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "core/Log.h"
#include "core/Set.h"
#include "core/math/Truncate.h"

namespace Orvanel {

namespace {

// Keeps a JSON tree whose nodes own their children by raw pointer: it edits the tree, searches it
// by path and turns arrays of numbers into math vectors and back. A link is made in attach and
// taken apart in detach, so the child list, the parent pointer and the script's owned flag change
// together. Since attach checks nothing, callers test the depth with fitsBelow first. Named and
// vector setters get new children from addNamedChild, which answers null at the depth limit.
const char *const TYPE_NAMES[] = {"null", "bool", "number", "string", "array", "object"};

// The script side owns a node only while it is a root: attaching clears the
// holder's flag under its lock, detaching sets it again.
void setScriptOwned(Json *node, uint8_t owned) {
    if (OrvanelWeakHolder *holder = node->getWeakHolder()) {
        SpinLockGuard guard(&holder->lock);
        holder->owned = owned;
    }
}

// Child names against one path component [pattern, end): '*' and '?' wildcards,
// alternatives split by '|'. An alternative followed by '|' matches as a
// prefix; the last one must reach the end of the name.
bool matchName(const char *name, const char *pattern, const char *end) {
    const size_t length = strlen(name);
    const char *cursor = name;
    bool matched = true;
    for (const char *p = pattern; p < end; p++) {
        const char c = *p;
        // With name "abbc" and pattern "a*c", 'a' moves the cursor to 1, '*' counts one pattern
        // byte after it and jumps to 4 - 1 = 3, and 'c' matches there. After a mismatch '*' is
        // compared as a plain byte, so a failed alternative stays failed until the next '|'.
        if (c == '*' && matched) {
            if (p + 1 == end || p[1] == '|') return true;
            // The rest of the alternative is compared with the name's tail.
            size_t k = 0;
            while (p + 1 + k < end && p[1 + k] != '|') k++;
            cursor = name + length;
            // A name shorter than the tail leaves the cursor at its end, where a literal byte then
            // fails.
            if (length >= k) cursor -= k;
        } else if (c == '|') {
            if (matched) return true;
            matched = true;
            cursor = name;
        } else if (c == '?') {
            if (*cursor) cursor++;
        } else {
            if (c != *cursor || !*cursor) matched = false;
            if (*cursor) cursor++;
        }
    }
    // The cursor test is what makes the last alternative reach the end: "ab" rejects "abc", while
    // "ab|x" has already accepted it at the '|'.
    return matched && !*cursor;
}

// One call of find. Wildcards and the search of every subtree after a
// leading '/' would visit the same (node, path position) again and again,
// exponentially in the number of components; a position that once found
// nothing below a node is not searched there again.
class PathSearch {
public:
    explicit PathSearch(const char *path) : path(path) {}

    Json *search(Json *node, int position) {
        // Nothing is left to match, so this node is the answer; an empty path therefore finds the
        // node the search began at.
        if (!path[position]) return node;
        if (failed.find({node, position})) return nullptr;
        const char *component = path + position;
        const bool rooted = *component == '/';
        if (rooted) component++;
        const char *end = strchr(component, '/');
        if (!end) end = component + strlen(component);
        // The rest starts at the next '/', not after it. For "a/b" it is 1, so the recursive call
        // sees "/b" and looks for b below a at any depth.
        const int rest = static_cast<int>(end - path);
        Json *found = nullptr;
        if (node->isArray()) {
            // An array takes the component as an index; one out of range gives null and the search
            // fails here.
            Json *child = node->getChild(String::atoi(component));
            if (child) found = search(child, rest);
        } else {
            for (int i = 0; !found && i < node->getNumChildren(); i++) {
                Json *child = node->getChild(i);
                if (matchName(child->getName().get(), component, end)) found = search(child, rest);
            }
            // The position is unchanged, so each child tries the same component again. This runs
            // after the loop over direct children, so a match through them wins over a deeper one.
            for (int i = 0; rooted && !found && i < node->getNumChildren(); i++) found = search(node->getChild(i), position);
        }
        // A failure can be remembered because the tree does not change during a search and the
        // result depends on just this pair.
        if (!found) failed.append({node, position});
        return found;
    }

private:
    const char *path;
    Set<std::pair<Json *, int>> failed;
};

}  // namespace

Json::Json() {
    clear();
    // clear leaves the type null, while a new node has to be an empty object.
    type = JSON_OBJECT;
}

Json::Json(const char *name) : Json() {
    setName(name);
}

Json::Json(const Json &source) : Json() {
    copy(source);
}

Json::~Json() {
    clear();
    delete string;
}

// Every node is watched: handles to a node its tree freed read as deleted.
OrvanelWeakHolder *Json::createWeakHolder() {
    return new OrvanelWeakHolder();
}

const char *Json::typeName(int type) {
    // The names are indexed by the enum value, so the table must keep the order of Json::Type.
    return type >= 0 && type <= JSON_OBJECT ? TYPE_NAMES[type] : "unknown";
}

void Json::clear() {
    name.clear();
    type = JSON_NULL;
    boolValue = 0;
    number = 0.0;
    delete string;
    string = nullptr;
    // Clearing a child also makes it a root, so load and parse, which clear first, take the node
    // out of its tree.
    if (parent) detach();
    clearChildren();
}

void Json::clearChildren() {
    for (Json *child : children) {
        // Without this the child's destructor would call detach and remove entries from the list
        // being walked.
        child->parent = nullptr;
        delete child;
    }
    children.clear();
}

// Deep copy of a subtree as a new root; the source tree is within the depth
// limit, so the recursion is too.
static Json *duplicate(const Json &source) {
    Json *copy = new Json();
    copy->copy(source);
    return copy;
}

void Json::copy(const Json &source) {
    // The source's height less one is that of its tallest child. A source of height 3 fits a node
    // at depth 254, as 254 + 2 = 256, but not one at 255.
    if (source.getNumChildren() && !fitsBelow(source.getHeight() - 1, "Json::copy()")) return;
    Vector<Json *> copies;
    // Copies are collected apart, so copying a node onto itself does not lengthen the list being
    // read; two children become four.
    for (int i = 0; i < source.getNumChildren(); i++) copies.append(duplicate(*source.children[i]));
    if (&source != this) {
        name = source.name;
        type = source.type;
        boolValue = source.boolValue;
        number = source.number;
        // setString also sets the type to string, which is why the type is assigned again
        // afterwards.
        setString(source.string ? source.string->get() : nullptr);
        type = source.type;
    }
    for (Json *child : copies) attach(child);
}

void Json::setName(const char *text) {
    name = text;
}

void Json::attach(Json *child) {
    child->parent = this;
    children.append(child);
    setScriptOwned(child, 0);
}

void Json::detach() {
    Vector<Json *> &siblings = parent->children;
    // Going from the end finds a last child at once, which is the case when setVector drops
    // surplus elements.
    for (int i = siblings.size() - 1; i >= 0; i--) {
        if (siblings[i] == this) {
            siblings.remove(i);
            break;
        }
    }
    parent = nullptr;
    setScriptOwned(this, 1);
}

int Json::getDepth() const {
    int depth = 1;
    for (const Json *node = parent; node; node = node->parent) depth++;
    return depth;
}

int Json::getHeight() const {
    int height = 0;
    for (const Json *child : children) {
        int h = child->getHeight();
        if (h > height) height = h;
    }
    return height + 1;
}

bool Json::fitsBelow(int height, const char *function) const {
    // The root has depth 1 and a leaf height 1, so a node at depth 255 can still take a leaf and
    // one at 256 cannot.
    if (getDepth() + height <= MAX_DEPTH) return true;
    Log::error("%s: nesting depth is above %d\n", function, MAX_DEPTH);
    return false;
}

Json *Json::addChild(Json *child) {
    if (!child) return nullptr;
    // Attaching an ancestor, or the node itself, would close a cycle that the recursive walks and
    // the destructor never leave.
    for (const Json *node = this; node; node = node->parent) {
        if (node == child) {
            Log::error("Json::addChild(): can't add \"%s\" node to its own subtree\n", child->name.get());
            return nullptr;
        }
    }
    // Tested before the child leaves its former parent, so a refusal leaves both trees as they
    // were.
    if (!fitsBelow(child->getHeight(), "Json::addChild()")) return nullptr;
    if (child->parent) child->detach();
    attach(child);
    return child;
}

Json *Json::addNamedChild(const char *childName) {
    if (!fitsBelow(1, "Json::addChild()")) return nullptr;
    Json *child = new Json(childName);
    attach(child);
    return child;
}

Json *Json::addChild(const char *childName, const char *text) {
    Json *child = addNamedChild(childName);
    if (child) child->setString(text);
    return child;
}

Json *Json::addChild(const char *childName, int value) {
    return addChild(childName, static_cast<double>(value));
}

Json *Json::addChild(const char *childName, double value) {
    Json *child = addNamedChild(childName);
    if (child) child->setNumber(value);
    return child;
}

Json *Json::getChild(const char *childName) const {
    int index = findChild(childName);
    return index == -1 ? nullptr : children[index];
}

int Json::findChild(const char *childName) const {
    // A null name is looked up as the empty one and finds the first unnamed child. Among duplicate
    // names the first wins.
    if (!childName) childName = "";
    for (int i = 0; i < children.size(); i++)
        if (!strcmp(children[i]->name.get(), childName)) return i;
    return -1;
}

// Direct children first, then each child's subtree in order.
Json *Json::removeChild(Json *child) {
    for (int i = 0; i < children.size(); i++) {
        if (children[i] == child) {
            // Detaching changes the list being walked, so the loop must end here.
            child->detach();
            return child;
        }
    }
    for (Json *node : children)
        if (Json *removed = node->removeChild(child)) return removed;
    return nullptr;
}

Json *Json::removeChild(const char *path) {
    Json *found = find(path);
    if (!found) {
        if (path && *path) Log::error("Json::removeChild(): can't find \"%s\" json path\n", path);
        return nullptr;
    }
    // An empty path finds this node itself, which is not below itself, so the result is null and
    // nothing is removed.
    return removeChild(found);
}

Json *Json::find(const char *path) const {
    if (!path) return nullptr;
    // The memory of failed positions lasts for this call, so later edits of the tree cannot make
    // it stale.
    PathSearch search(path);
    return search.search(const_cast<Json *>(this), 0);
}

void Json::setBool(bool value) {
    type = JSON_BOOL;
    boolValue = value ? 1 : 0;
}

void Json::setNumber(double value) {
    type = JSON_NUMBER;
    number = value;
}

void Json::setString(const char *text) {
    type = JSON_STRING;
    // No text is held as a null pointer, which getString reads back as "".
    if (!text || !*text) {
        delete string;
        string = nullptr;
    } else if (string) {
        *string = text;
    } else {
        string = new String(text);
    }
}

void Json::setInt(const char *childName, int value) {
    Json *child = getChild(childName);
    if (!child) child = addNamedChild(childName);
    // The child is null when it was missing and the depth limit refused a new one; then nothing is
    // stored.
    if (child) child->setNumber(value);
}

int Json::getInt() const {
    return Math::truncateToInt(number);
}

int Json::getInt(const char *childName) const {
    Json *child = getChild(childName);
    return child ? child->getInt() : 0;
}

// Component i from element i's number; float components round, int ones truncate.
template <class V, int N>
V Json::getVector(const char *function) const {
    V result{};
    if (type != JSON_ARRAY) {
        Log::error("Json::%s(): node %s of type %s is not an array\n", function, name.get(), getTypeName());
        return result;
    }
    for (int i = 0; i < N && i < children.size(); i++) {
        const Json *element = children[i];
        // Skipping keeps the zero at this index rather than closing the gap: an array of "a", 2.7
        // and 3 reads as the ivec3 (0, 2, 3).
        if (element->type != JSON_NUMBER) continue;
        using Component = std::remove_reference_t<decltype(result.v[0])>;
        if constexpr (std::is_same_v<Component, int>)
            result.v[i] = Math::truncateToInt(element->number);
        else
            result.v[i] = static_cast<Component>(element->number);
    }
    return result;
}

template <class V, int N>
void Json::setVector(const V &value) {
    type = JSON_ARRAY;
    while (children.size() > N) delete removeChild(children[children.size() - 1]);
    // The loop also ends when the depth limit refuses a child, since otherwise it would never
    // reach N.
    while (children.size() < N && addNamedChild(nullptr)) {
    }
    // Bounded by the real child count, which may be below N after a refusal and is not above it
    // after the trimming, so the index stays inside the vector.
    for (int i = 0; i < children.size(); i++) children[i]->setNumber(static_cast<double>(value.v[i]));
}

// The size cannot be deduced and is spelled out; it must match the vector's component count. The
// string is the name shown in the error message.
Math::vec2 Json::getVec2() const { return getVector<Math::vec2, 2>("getVec2"); }
Math::vec3 Json::getVec3() const { return getVector<Math::vec3, 3>("getVec3"); }
Math::vec4 Json::getVec4() const { return getVector<Math::vec4, 4>("getVec4"); }
Math::dvec2 Json::getDVec2() const { return getVector<Math::dvec2, 2>("getDVec2"); }
Math::dvec3 Json::getDVec3() const { return getVector<Math::dvec3, 3>("getDVec3"); }
Math::dvec4 Json::getDVec4() const { return getVector<Math::dvec4, 4>("getDVec4"); }
Math::ivec2 Json::getIVec2() const { return getVector<Math::ivec2, 2>("getIVec2"); }
Math::ivec3 Json::getIVec3() const { return getVector<Math::ivec3, 3>("getIVec3"); }
Math::ivec4 Json::getIVec4() const { return getVector<Math::ivec4, 4>("getIVec4"); }
void Json::setVec2(const Math::vec2 &value) { setVector<Math::vec2, 2>(value); }
void Json::setVec3(const Math::vec3 &value) { setVector<Math::vec3, 3>(value); }
void Json::setVec4(const Math::vec4 &value) { setVector<Math::vec4, 4>(value); }
void Json::setDVec2(const Math::dvec2 &value) { setVector<Math::dvec2, 2>(value); }
void Json::setDVec3(const Math::dvec3 &value) { setVector<Math::dvec3, 3>(value); }
void Json::setDVec4(const Math::dvec4 &value) { setVector<Math::dvec4, 4>(value); }
void Json::setIVec2(const Math::ivec2 &value) { setVector<Math::ivec2, 2>(value); }
void Json::setIVec3(const Math::ivec3 &value) { setVector<Math::ivec3, 3>(value); }
void Json::setIVec4(const Math::ivec4 &value) { setVector<Math::ivec4, 4>(value); }

}  // namespace Orvanel
