// Path and SplineGraph rows bind the native members directly: the members
// check their own indices (SplineGraph's bounds messages) or leave them to
// the caller (Path's accessors). Only the constructors from a script value
// are written here.
#include "corelib/PathClass.h"

#include <memory>

#include "corelib/CoreSupport.h"
#include "script/binding/ExternArguments.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace PathClass {

namespace {

using Math::mat4;
using Math::quat;
using Math::vec3;

using CoreSupport::makeFrom;

// The value arrives as a raw script Variable and makeFrom picks the construction by its type, so
// one function serves each kind of argument it accepts. The text is a format string: keep its
// single %s when rewording it.
Path *makePath(const Variable &value) { return makeFrom<Path>(value, "Path::Path(): unknown type of argument (%s)\n"); }
// Same scheme as makePath; the template argument and the message are what differ, and the two must
// name the same class.
SplineGraph *makeGraph(const Variable &value) {
    return makeFrom<SplineGraph>(value, "SplineGraph::SplineGraph(): unknown type of argument (%s)\n");
}

// The accessors return references into the frame list; scripts get copies.
vec3 framePosition(const Path *path, int frame) { return path->getFramePosition(frame); }
// The by-value return type is what makes the copy. Returning a const reference instead would still
// compile, but would expose storage inside the frame list.
quat frameRotation(const Path *path, int frame) { return path->getFrameRotation(frame); }
vec3 frameScale(const Path *path, int frame) { return path->getFrameScale(frame); }

}  // namespace

// Fills the record with the constructors first, then the rows. The strings are the names scripts
// call, so changing one breaks scripts, while a native member can be renamed here without them
// noticing.
void addSplineGraph(ExternClass<SplineGraph> *record) {
    record->addConstructor();
    // A factory function takes the place of a constructor signature, because the argument's type
    // is known only at run time.
    record->addConstructor(&makeGraph);
    record->addFunction("load", &SplineGraph::load);
    record->addFunction("save", &SplineGraph::save);
    record->addFunction("clear", &SplineGraph::clear);
    record->addFunction("getNumPoints", &SplineGraph::getNumPoints);
    record->addFunction("addPoint", &SplineGraph::addPoint);
    // The string describes the arguments by position, separated by commas: nothing for the first,
    // so it must be given, and false for the second. A script's removePoint(3) therefore runs as
    // removePoint(3, false). It has to be spelled out here because a member pointer carries no C++
    // default arguments.
    record->addFunction("removePoint", &SplineGraph::removePoint, ",false");
    record->addFunction("splitPoint", &SplineGraph::splitPoint);
    // The two list rows read and refill script arrays of ints.
    record->addFunction("weldPoints", &SplineGraph::weldPoints);
    record->addFunction("insertPointToSegment", &SplineGraph::insertPointToSegment);
    record->addFunction("getPoint", &SplineGraph::getPoint);
    record->addFunction("setPoint", &SplineGraph::setPoint);
    record->addFunction("getPointSegmentsIndices", &SplineGraph::getPointSegmentsIndices);
    record->addFunction("getNumSegments", &SplineGraph::getNumSegments);
    record->addFunction("addSegment", &SplineGraph::addSegment);
    // Same default as removePoint: the segment index is required, the flag may be left out.
    record->addFunction("removeSegment", &SplineGraph::removeSegment, ",false");
    record->addFunction("getSegmentStartPointIndex", &SplineGraph::getSegmentStartPointIndex);
    record->addFunction("getSegmentStartPoint", &SplineGraph::getSegmentStartPoint);
    record->addFunction("getSegmentStartTangent", &SplineGraph::getSegmentStartTangent);
    record->addFunction("getSegmentStartUpVector", &SplineGraph::getSegmentStartUpVector);
    record->addFunction("setSegmentStartPoint", &SplineGraph::setSegmentStartPoint);
    record->addFunction("setSegmentStartTangent", &SplineGraph::setSegmentStartTangent);
    record->addFunction("setSegmentStartUpVector", &SplineGraph::setSegmentStartUpVector);
    // From here the end side repeats the start rows in the same order; a change to one side
    // usually needs its twin.
    record->addFunction("getSegmentEndPointIndex", &SplineGraph::getSegmentEndPointIndex);
    record->addFunction("getSegmentEndPoint", &SplineGraph::getSegmentEndPoint);
    record->addFunction("getSegmentEndTangent", &SplineGraph::getSegmentEndTangent);
    record->addFunction("getSegmentEndUpVector", &SplineGraph::getSegmentEndUpVector);
    record->addFunction("setSegmentEndPoint", &SplineGraph::setSegmentEndPoint);
    record->addFunction("setSegmentEndTangent", &SplineGraph::setSegmentEndTangent);
    record->addFunction("setSegmentEndUpVector", &SplineGraph::setSegmentEndUpVector);
    record->addFunction("calcSegmentPoint", &SplineGraph::calcSegmentPoint);
    record->addFunction("calcSegmentTangent", &SplineGraph::calcSegmentTangent);
    record->addFunction("calcSegmentUpVector", &SplineGraph::calcSegmentUpVector);
    record->addFunction("getLength", &SplineGraph::getLength);
}

// Built like the SplineGraph record, except that three getters go through the local copying
// functions instead of the members.
void addPath(ExternClass<Path> *record) {
    record->addConstructor();
    record->addConstructor(&makePath);
    record->addFunction("addFrame", &Path::addFrame);
    record->addFunction("removeFrame", &Path::removeFrame);
    record->addFunction("load", &Path::load);
    record->addFunction("save", &Path::save);
    record->addFunction("clear", &Path::clear);
    // The first argument is required and the second falls back to false, as in the other rows that
    // carry this string.
    record->addFunction("getAngularVelocity", &Path::getAngularVelocity, ",false");
    record->addFunction("getLinearVelocity", &Path::getLinearVelocity, ",false");
    record->addFunction("getClosestFrame", &Path::getClosestFrame);
    record->addFunction("getClosestTime", &Path::getClosestTime);
    // A free function receives the object as its first parameter, so scripts pass only the frame:
    // path.getFramePosition(2) becomes framePosition(path, 2).
    record->addFunction("getFramePosition", &framePosition);
    record->addFunction("setFramePosition", &Path::setFramePosition);
    record->addFunction("getFrameRotation", &frameRotation);
    record->addFunction("setFrameRotation", &Path::setFrameRotation);
    record->addFunction("getFrameScale", &frameScale);
    record->addFunction("setFrameScale", &Path::setFrameScale);
    record->addFunction("getFrameTime", &Path::getFrameTime);
    record->addFunction("setFrameTime", &Path::setFrameTime);
    record->addFunction("getFrameTransform", &Path::getFrameTransform);
    record->addFunction("setFrameTransform", &Path::setFrameTransform);
    record->addFunction("setNumFrames", &Path::setNumFrames);
    record->addFunction("getNumFrames", &Path::getNumFrames);
    // These last four rows share one argument string, so a call with a single argument behaves
    // alike across them: the second is false.
    record->addFunction("getPosition", &Path::getPosition, ",false");
    record->addFunction("getRotation", &Path::getRotation, ",false");
    record->addFunction("getScale", &Path::getScale, ",false");
    record->addFunction("getTransform", &Path::getTransform, ",false");
}

}  // namespace PathClass
}  // namespace Orvanel
