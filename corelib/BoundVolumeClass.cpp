// The rows recognise each argument before anything is written, so a refused
// argument (its "unknown type" message, a deleted volume's "object is NULL",
// a second argument's conversion message) leaves the volume as it was. The
// constructors run the same set steps on a new object and free it when a
// step throws.
#include "corelib/BoundVolumeClass.h"

#include <memory>

#include "corelib/CoreSupport.h"
#include "script/binding/ExternArguments.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace BoundVolumeClass {

namespace {

using Math::BoundBox;
using Math::BoundFrustum;
using Math::BoundSphere;
using Math::mat4;
using Math::vec3;

// The class names of the messages; a constructor's operation is its name.
template <class V>
constexpr const char *NAME = nullptr;
// The primary template is null, so a volume type used with the templates below needs its own
// specialization; without one, a null class name would reach the message formatting.
template <>
constexpr const char *NAME<BoundSphere> = "BoundSphere";
template <>
constexpr const char *NAME<BoundBox> = "BoundBox";
template <>
constexpr const char *NAME<BoundFrustum> = "BoundFrustum";

enum class Kind { OTHER, POINT, RADIUS, MATRIX, SPHERE, BOX, FRUSTUM };

// No conversion between kinds: a dvec3 is no point, an int no radius, an
// object of a derived or unrelated class no volume.
Kind kindOf(Interpreter *interpreter, const Variable &value) {
    // The exact type tag decides, so the plain value kinds are settled before the handle part of
    // the payload is read; only EXTERN_CLASS goes on to the class checks.
    switch (value.getType()) {
        case Variable::VEC3:
            return Kind::POINT;
        case Variable::FLOAT:
            return Kind::RADIUS;
        case Variable::MAT4:
            return Kind::MATRIX;
        case Variable::EXTERN_CLASS:
            break;
        default:
            return Kind::OTHER;
    }
    // The class index is checked against the registered range before it is used to look up the
    // type, so a handle with an index outside it counts as OTHER and ends in the caller's "unknown
    // type" message.
    const int classIndex = value.payload.handle.classID;
    if (classIndex < 0 || classIndex >= interpreter->getNumExternClasses()) return Kind::OTHER;
    const ExternTypeId type = value.getExternClassType(interpreter);
    if (type == ExternConvert::pointerType<BoundSphere>()) return Kind::SPHERE;
    if (type == ExternConvert::pointerType<BoundBox>()) return Kind::BOX;
    if (type == ExternConvert::pointerType<BoundFrustum>()) return Kind::FRUSTUM;
    return Kind::OTHER;
}

// The live volume a recognised handle names; a deleted one throws
// "Variable::getExternClassObjectRef(): object is NULL\n".
template <class V>
const V &volumeOf(Interpreter *interpreter, const Variable &value) {
    // The cast holds only because objectRef is asked for the same V. Callers choose V from the
    // result of kindOf, so a new Kind needs its matching V in every switch that accepts it.
    return *static_cast<const V *>(ExternConvert::objectRef(interpreter, value, ExternConvert::pointerType<V>()));
}

// Reads the payload with no check of its own: call it only once kindOf has answered POINT or the
// type has been compared with VEC3. The reference points into the variable and lasts no longer
// than it does.
const vec3 &pointOf(const Variable &value) { return value.payload.v3; }

// A dvec3 other end is converted in the popped slot itself, which belongs to
// this call.
const vec3 &convertedPoint(const Variable &value) { return const_cast<Variable &>(value).getVec3Safe(); }

// Being noreturn lets the switches below end in a default without a return value, even in
// functions that answer an int. Both overloads must therefore throw on every path.
[[noreturn]] void unknown(const char *className, const char *operation, const Variable &value) {
    throwError("%s::%s(): unknown type of argument (%s)\n", className, operation, value.getTypeName().get());
}

[[noreturn]] void unknown(const char *className, const char *operation, const Variable &a, const Variable &b) {
    throwError("%s::%s(): unknown type of arguments (%s,%s)\n", className, operation, a.getTypeName().get(),
               b.getTypeName().get());
}

// Set steps (operation "set", or the class name in a constructor) ---------------

void setSphere(BoundSphere &sphere, const Variable &value, const char *operation) {
    // A sphere is copied as it is, while a box goes through the sphere's own set. Points, matrices
    // and frustums are known kinds but still land in the default branch.
    Interpreter *interpreter = CoreSupport::interpreter();
    switch (kindOf(interpreter, value)) {
        case Kind::SPHERE:
            sphere = volumeOf<BoundSphere>(interpreter, value);
            return;
        case Kind::BOX:
            sphere.set(volumeOf<BoundBox>(interpreter, value));
            return;
        default:
            unknown(NAME<BoundSphere>, operation, value);
    }
}

// Only a selects the branch; b is then converted to what that branch needs. A sphere with a float,
// for example, takes the SPHERE case and is left to getMat4Safe, not to unknown().
void setSphere(BoundSphere &sphere, const Variable &a, const Variable &b, const char *operation) {
    Interpreter *interpreter = CoreSupport::interpreter();
    switch (kindOf(interpreter, a)) {
        case Kind::POINT:
            // The radius is converted while the arguments are being evaluated, so a throw from
            // getFloatSafe comes before set is entered.
            sphere.set(pointOf(a), b.getFloatSafe());
            return;
        case Kind::SPHERE: {
            // Working on a copy keeps the source volume a unmoved, and the target is assigned only
            // after the transform is done. A deleted a is reported before b is looked at, since
            // volumeOf runs first.
            BoundSphere moved = volumeOf<BoundSphere>(interpreter, a);
            moved.setTransform(b.getMat4Safe());
            sphere = moved;
            return;
        }
        default:
            unknown(NAME<BoundSphere>, operation, a, b);
    }
}

// Mirror of the one-argument sphere step: a box is copied, a sphere goes through the box's set,
// and anything else is refused.
void setBox(BoundBox &box, const Variable &value, const char *operation) {
    Interpreter *interpreter = CoreSupport::interpreter();
    switch (kindOf(interpreter, value)) {
        case Kind::BOX:
            box = volumeOf<BoundBox>(interpreter, value);
            return;
        case Kind::SPHERE:
            box.set(volumeOf<BoundSphere>(interpreter, value));
            return;
        default:
            unknown(NAME<BoundBox>, operation, value);
    }
}

// No order is checked between the two points.
void setBox(BoundBox &box, const Variable &a, const Variable &b, const char *operation) {
    Interpreter *interpreter = CoreSupport::interpreter();
    switch (kindOf(interpreter, a)) {
        case Kind::POINT: {
            // Held by value, so nothing that converting b does to its slot can reach the first
            // corner.
            const vec3 lo = pointOf(a);
            box.set(lo, convertedPoint(b));
            return;
        }
        case Kind::BOX: {
            // As with spheres, the transform is applied to a copy: box.set(other, matrix) moves
            // the target and leaves other where it was.
            BoundBox moved = volumeOf<BoundBox>(interpreter, a);
            moved.setTransform(b.getMat4Safe());
            box = moved;
            return;
        }
        default:
            unknown(NAME<BoundBox>, operation, a, b);
    }
}

void setFrustum(BoundFrustum &frustum, const Variable &value, const char *operation) {
    Interpreter *interpreter = CoreSupport::interpreter();
    // A frustum is built from no other single volume, so one kind is tested instead of switching.
    // unknown() does not return, which makes the assignment below safe to reach only with a
    // frustum.
    if (kindOf(interpreter, value) != Kind::FRUSTUM) unknown(NAME<BoundFrustum>, operation, value);
    frustum = volumeOf<BoundFrustum>(interpreter, value);
}

void setFrustum(BoundFrustum &frustum, const Variable &a, const Variable &b, const char *operation) {
    Interpreter *interpreter = CoreSupport::interpreter();
    switch (kindOf(interpreter, a)) {
        case Kind::MATRIX: {
            // The projection is copied out before b is converted, so it does not depend on what
            // the second conversion does. Both matrices are ready before the frustum is touched.
            const mat4 projection = a.getMat4Safe();
            frustum.set(projection, b.getMat4Safe());
            return;
        }
        case Kind::FRUSTUM: {
            BoundFrustum moved = volumeOf<BoundFrustum>(interpreter, a);
            // Frustums take their matrix through setITransform, where spheres and boxes use
            // setTransform; a matrix meant for one is not interchangeable with the other.
            moved.setITransform(b.getMat4Safe());
            frustum = moved;
            return;
        }
        default:
            unknown(NAME<BoundFrustum>, operation, a, b);
    }
}

// Rows and constructors around the set steps.
template <class V, void (*Set)(V &, const Variable &, const char *)>
void set1(V *volume, const Variable &value) {
    // The type of the Set parameter picks the overload: setSphere and its siblings each have a
    // one-value and a two-value form, and only the matching one fits here. The fixed "set" is the
    // operation named in error messages.
    Set(*volume, value, "set");
}

template <class V, void (*Set)(V &, const Variable &, const Variable &, const char *)>
void set2(V *volume, const Variable &a, const Variable &b) {
    Set(*volume, a, b, "set");
}

template <class V, void (*Set)(V &, const Variable &, const char *)>
V *make1(const Variable &value) {
    auto volume = std::make_unique<V>();
    Set(*volume, value, NAME<V>);
    // Ownership passes to the caller only here, after the set step has succeeded; until then the
    // unique_ptr holds the object.
    return volume.release();
}

template <class V, void (*Set)(V &, const Variable &, const Variable &, const char *)>
V *make2(const Variable &a, const Variable &b) {
    auto volume = std::make_unique<V>();
    Set(*volume, a, b, NAME<V>);
    return volume.release();
}

// Takes a typed reference rather than a Variable, so neither kindOf nor unknown() has a part in
// this constructor, unlike those built by make1.
BoundFrustum *copyFrustum(const BoundFrustum &source) { return new BoundFrustum(source); }

// Growth and tests, the same argument kinds for every volume -------------------

template <class V>
void expand(V *volume, const Variable &value) {
    Interpreter *interpreter = CoreSupport::interpreter();
    // Growing by a frustum is refused along with the non-volumes. Each accepted case needs a
    // matching expand overload in V, because the whole switch is compiled for every V it is used
    // with.
    switch (kindOf(interpreter, value)) {
        case Kind::POINT:
            return volume->expand(pointOf(value));
        case Kind::SPHERE:
            return volume->expand(volumeOf<BoundSphere>(interpreter, value));
        case Kind::BOX:
            return volume->expand(volumeOf<BoundBox>(interpreter, value));
        default:
            unknown(NAME<V>, "expand", value);
    }
}

template <class V>
int inside1(const V *volume, const Variable &value) {
    Interpreter *interpreter = CoreSupport::interpreter();
    // The answer is whatever the volume's own overload returns, passed on unchanged. A frustum
    // argument is refused even when V is itself BoundFrustum.
    switch (kindOf(interpreter, value)) {
        case Kind::POINT:
            return volume->inside(pointOf(value));
        case Kind::SPHERE:
            return volume->inside(volumeOf<BoundSphere>(interpreter, value));
        case Kind::BOX:
            return volume->inside(volumeOf<BoundBox>(interpreter, value));
        default:
            unknown(NAME<V>, "inside", value);
    }
}

// A point with a float radius or with the other corner of a box.
template <class V>
int inside2(const V *volume, const Variable &a, const Variable &b) {
    // Both types must match exactly, with no conversion of b. A vec3 with an int, or with a dvec3
    // as the other corner, is therefore refused, although the two-argument set steps would hand
    // such a b to a conversion.
    if (a.getType() == Variable::VEC3 && b.getType() == Variable::FLOAT) return volume->inside(pointOf(a), b.scalar.f);
    if (a.getType() == Variable::VEC3 && b.getType() == Variable::VEC3) return volume->inside(pointOf(a), pointOf(b));
    unknown(NAME<V>, "inside", a, b);
}

// Whole containment has no point form.
template <class V>
int insideAll(const V *volume, const Variable &value) {
    Interpreter *interpreter = CoreSupport::interpreter();
    // A point goes to the default branch here, so a script that tests points must call inside.
    switch (kindOf(interpreter, value)) {
        case Kind::SPHERE:
            return volume->insideAll(volumeOf<BoundSphere>(interpreter, value));
        case Kind::BOX:
            return volume->insideAll(volumeOf<BoundBox>(interpreter, value));
        default:
            unknown(NAME<V>, "insideAll", value);
    }
}

template <class V>
void addTests(ExternClass<V> *record) {
    // Two rows share the name inside and differ in argument count, one value or two. V must offer
    // the point, sphere and box overloads that these templates call.
    record->addFunction("inside", &inside1<V>);
    record->addFunction("inside", &inside2<V>);
    record->addFunction("insideAll", &insideAll<V>);
    record->addFunction("isValid", &V::isValid);
}

// Getters hand out copies.
vec3 getCenter(const BoundSphere *sphere) { return sphere->getCenter(); }
float getRadius(const BoundSphere *sphere) { return sphere->radius; }
vec3 getMin(const BoundBox *box) { return box->min; }
vec3 getMax(const BoundBox *box) { return box->max; }
vec3 getCamera(const BoundFrustum *frustum) { return frustum->camera; }

}  // namespace

// Constructors and set rows are built from the same setSphere steps, so a kind added there becomes
// available to both at once.
void addSphere(ExternClass<BoundSphere> *record) {
    record->addConstructor();
    record->addConstructor(&make1<BoundSphere, setSphere>);
    record->addConstructor(&make2<BoundSphere, setSphere>);
    record->addFunction("set", &set1<BoundSphere, setSphere>);
    record->addFunction("set", &set2<BoundSphere, setSphere>);
    record->addFunction("setTransform", &BoundSphere::setTransform);
    record->addFunction("expand", &expand<BoundSphere>);
    addTests(record);
    record->addFunction("getCenter", &getCenter);
    record->addFunction("getRadius", &getRadius);
}

void addBox(ExternClass<BoundBox> *record) {
    record->addConstructor();
    record->addConstructor(&make1<BoundBox, setBox>);
    record->addConstructor(&make2<BoundBox, setBox>);
    record->addFunction("set", &set1<BoundBox, setBox>);
    record->addFunction("set", &set2<BoundBox, setBox>);
    record->addFunction("setTransform", &BoundBox::setTransform);
    record->addFunction("expand", &expand<BoundBox>);
    addTests(record);
    record->addFunction("getMin", &getMin);
    record->addFunction("getMax", &getMax);
}

// No expand row is added, so expand is never instantiated for frustums. The one-argument
// constructor is copyFrustum, while the one-argument set row still goes through setFrustum and its
// kind check.
void addFrustum(ExternClass<BoundFrustum> *record) {
    record->addConstructor();
    record->addConstructor(&copyFrustum);
    record->addConstructor(&make2<BoundFrustum, setFrustum>);
    record->addFunction("set", &set1<BoundFrustum, setFrustum>);
    record->addFunction("set", &set2<BoundFrustum, setFrustum>);
    record->addFunction("setITransform", &BoundFrustum::setITransform);
    addTests(record);
    record->addFunction("getCamera", &getCamera);
}

}  // namespace BoundVolumeClass
}  // namespace Orvanel
