#pragma once
// A constructor body that only binds its parameters and copies them, or
// constants, into members of its class and its bases, as `Node(Node l, Node r) {
// left = l; right = r; }` compiles, and empties member arrays (a map member
// starts with the entry its declaration needs for its type, which the
// constructor clears): read once into steps that `new` takes
// without a nested run of the machine. A run costs more than such a body:
// its frames, its guards and the entry and leave of the new object. Each
// step is the copy its operation's handler makes, in the same order and
// at the same call level, so that counts, releases and destructors come as
// the run would bring them.
#include <cstdint>

#include "core/Vector.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/StackFwd.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

class Interpreter;
struct ExecutionContext;

class ConstructorBody {
public:
    // Reads the body at address of constructor, which takes numArgs
    // arguments, for record's class; false, with no steps kept, for any
    // other body.
    bool read(const Interpreter *interpreter, UserClass *record, const NameSpace::FunctionEntry &constructor,
              int numArgs, int address);
    void clear() {
        steps.clear();
        localScope = -1;
        ready = false;
        clears = false;
        trimmed = false;
        cleared.clear();
        reach = 0;
    }
    bool usable() const { return ready; }
    // The plan's sizings of the new object's arrays (planned) for a `new`
    // that runs this body, steps or not: a map that a step clears starts
    // without the entries its declaration stores, which nothing could read
    // before the clear. Taken after read, with the plan it was read for.
    void trimStores(const Vector<UserClass::ArraySizing> &planned);
    const Vector<UserClass::ArraySizing> &sizings(const Vector<UserClass::ArraySizing> &planned) const {
        return trimmed ? cleared : planned;
    }
    // The steps on object, the new object's part of the class, with the
    // arguments on top: the stack is left as the body's `ret0` leaves it
    // but for its result, the int 0 that the caller would pop at once: the
    // caller's clearing of the dead slots sets that slot as the push would.
    // False, with nothing done, where a part of a base that the steps write
    // cannot be reached from it.
    bool run(Interpreter *interpreter, UserClass::Object *object, ExecutionContext *context) const;

private:
    // Parts of the chain, the class's own first, whose members steps write.
    static constexpr int MAX_PARTS = 8;
    // Where a step reads or writes: variable index of the constructor's
    // scope (base 0), or member index of the new object's part k of the
    // chain, the class's own part 0 (base 1 + k). Each run finds the
    // bases once (see run): no code runs between its steps that could move
    // them, as a release that waits for a destructor waits for the body's end.
    struct Place {
        int base;
        int index;
    };
    // MOVE is a POP into a variable of the constructor's scope that no
    // later step writes (see markMoves). CLEAR runs an array method row
    // without arguments (clear) on member array target.index of part
    // target.base - 1, and drops its result as `callafp` does.
    enum Kind : uint8_t { POP, MOVE, TOP, COPY, CONSTANT, CLEAR };
    struct Step {
        Kind kind;
        Place target;
        Place source;  // COPY's; CONSTANT keeps the constant's index in source.index, CLEAR its row
    };
    // The place of variable id, or false for one the steps cannot reach;
    // reach counts the parts the places written so far lie in.
    bool placeOf(UserClass *record, const NameSpace *local, int id, Place &place);
    // placeOf for array id, a member array of the class or of a base.
    bool arrayPlaceOf(UserClass *record, int id, Place &place);
    int partOf(UserClass *record, int scope, UserClass *&level);
    static int arrayID(UserClass::Object *const *parts, Place place);
    static void clear(Interpreter *interpreter, UserClass::Object *const *parts, const Step &step,
                      VariableStack &stack);
    void markMoves();

    Vector<Step> steps;
    int localScope = -1;  // the constructor's scope, whose variables are base 0
    int reach = 0;
    bool ready = false;
    bool clears = false;  // whether a step is a CLEAR
    // The plan's sizings without the stores into maps a step clears, when
    // there are such stores (trimmed).
    Vector<UserClass::ArraySizing> cleared;
    bool trimmed = false;
};

}  // namespace Orvanel
