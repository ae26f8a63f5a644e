// The SplineGraph JSON file: {"points": [[x, y, z] ...], "segments": [{
// "start_index", "start_tangent", "start_up", "end_index", "end_tangent",
// "end_up"} ...]}. Loading goes through addPoint and addSegment, so every
// derived value is computed again; invalid elements are skipped silently.
#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "documents/Json.h"
#include "geometry/SplineGraph.h"

namespace Orvanel {

namespace {

Json *addArray(Json &parent, const char *name) {
    Json *child = parent.addChild(new Json(name));
    child->setArray();
    return child;
}

void addVector(Json &parent, const char *name, const Math::vec3 &value) {
    parent.addChild(new Json(name))->setVec3(value);
}

// An array of exactly three numbers, each narrowed to the nearest float.
bool readVector(const Json *node, Math::vec3 &value) {
    if (!node || !node->isArray() || node->getNumChildren() != 3) return false;
    for (int k = 0; k < 3; k++) {
        const Json *element = node->getChild(k);
        if (!element->isNumber()) return false;
        value[k] = MatrixFormulas::toFloat(element->getNumber());
    }
    return true;
}

// A number truncated toward zero; false when it is not a number or its
// integer part lies outside the int range.
bool readIndex(const Json *node, int &index) {
    if (!node || !node->isNumber()) return false;
    const double value = node->getNumber();
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
    index = static_cast<int>(value);
    return true;
}

}  // namespace

int SplineGraph::save(const char *name) const {
    Json root;
    Json *pointList = addArray(root, "points");
    for (const Point *p : points) pointList->addChild(new Json())->setVec3(p->position);
    Json *segmentList = addArray(root, "segments");
    for (const Segment *s : segments) {
        Json *node = segmentList->addChild(new Json());
        node->addChild("start_index", s->start->index);
        addVector(*node, "start_tangent", s->start_tangent);
        addVector(*node, "start_up", s->start_up);
        node->addChild("end_index", s->end->index);
        addVector(*node, "end_tangent", s->end_tangent);
        addVector(*node, "end_up", s->end_up);
    }
    if (!root.save(name)) {
        Log::error("SplineGraph::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

// Segment indices that name no loaded point are skipped here, before
// addSegment would print about them.
int SplineGraph::load(const char *name) {
    clear();
    Json document;
    if (!document.load(name)) {
        Log::error("SplineGraph::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    const Json *pointList = document.getChild("points");
    const Json *segmentList = document.getChild("segments");
    if (!pointList || !segmentList || !pointList->isArray() || !segmentList->isArray()) return 0;
    for (int i = 0; i < pointList->getNumChildren(); i++) {
        Math::vec3 position;
        if (readVector(pointList->getChild(i), position)) addPoint(position);
    }
    for (int i = 0; i < segmentList->getNumChildren(); i++) {
        const Json *node = segmentList->getChild(i);
        if (!node->isObject()) continue;
        int start = 0, end = 0;
        Math::vec3 startTangent, startUp, endTangent, endUp;
        if (!readIndex(node->getChild("start_index"), start) || !readIndex(node->getChild("end_index"), end) ||
            !readVector(node->getChild("start_tangent"), startTangent) ||
            !readVector(node->getChild("start_up"), startUp) ||
            !readVector(node->getChild("end_tangent"), endTangent) || !readVector(node->getChild("end_up"), endUp))
            continue;
        if (start < 0 || start >= points.size() || end < 0 || end >= points.size()) continue;
        addSegment(start, startTangent, startUp, end, endTangent, endUp);
    }
    return 1;
}

}  // namespace Orvanel
