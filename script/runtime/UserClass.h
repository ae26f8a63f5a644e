#pragma once
// The run-time record of one script class: its base-class links, overrides
// and operator functions, and the table of its objects with their reference
// counts and generations. Objects are named by handles (class id, index,
// generation); a freed index is reused with a new generation, so an old
// handle reads as stale instead of reaching the new object.
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <utility>

#include "core/FixedPool.h"
#include "core/Map.h"
#include "core/Set.h"
#include "core/Vector.h"
#include "script/runtime/ClassStamp.h"
#include "script/runtime/FunctionTables.h"
#include "script/runtime/PartChain.h"
#include "script/runtime/StackFwd.h"

namespace Orvanel {

class Interpreter;
class UserArray;
class NameSpace;
struct SharedBlock;
class Stream;
class Variable;
struct ConstructionPlan;
struct PartImage;
struct ExecutionContext;
struct InstanceStack;

class UserClass : public FixedPool<UserClass, 128> {
public:
    // Operator numbers; the destructor is the last entry.
    static constexpr int NUM_OPERATORS = 20;
    static constexpr int DESTRUCTOR = 19;

    // One object's part in one class. A derived object has one part per class
    // of its primary base chain; each part names the next one up.
    struct Object;

    // Member types as the class scope declares them.
    struct MemberDescriptor {
        int type;     // Variable type tag
        int classID;  // class of an object-typed member, -1 for none
    };
    struct ArrayDescriptor {
        uint8_t type;  // element type tag
        int classID;
    };

    // An empty record bound to the calling thread's Interpreter, without a
    // base class; a class declaration appends it to the user class table.
    UserClass();
    // Frees every object part without running script code and without
    // touching the Interpreter's array table.
    virtual ~UserClass();

    UserClass(const UserClass &) = delete;
    UserClass &operator=(const UserClass &) = delete;

    // Class set-up by the compiler and the load.
    void setBaseClassID(int baseID);
    void addBaseClassID(int id);
    void addVirtualFunction(int functionID);
    // The record of the primary base, null when none. Every walk of a base
    // chain asks it at each level: the remembered record answers inline.
    UserClass *getBase() {
        if (baseClassID == -1) return nullptr;
        if (!baseClass || baseClass->classID != baseClassID) return findBase();
        return baseClass == this ? nullptr : baseClass;
    }
    // Whether this class is classType or derives from it: along the base
    // links, each class matching by its own id or by its further base ids.
    // The class itself answers inline: most objects are used as what they are.
    // The last base class found answers inline too: a call of a base-class
    // method on derived objects asks it at every entry and leave.
    bool derivesFrom(int classType) {
        return classType == classID ||
               (derivedMemo.classType == classType && derivedMemo.version == classVersion()) ||
               derivesThroughBases(classType);
    }
    int isVirtualFunction(int functionID) const;
    // Rebuilds the descriptors and the function address table from the class
    // scope, inherits the base's operators (not its destructor) and finds the
    // class's own operator functions and destructor.
    void finish();

    // A new object with its base parts, members and member arrays: (index, generation).
    std::pair<int, int> createObject();
    // Longest chain whose parts share one block; longer ones (never declared
    // in practice) get a block per part.
    static constexpr int MAX_SHARED_PARTS = 256;
    // A member array made sized, as an initialiser whose code only sizes
    // arrays (and stores constants into them) would make it: the part (0 the
    // object's own, its deepest base last), the array's index in that part's
    // class, the size, and the stores as pairs of constant pool indices (key,
    // value) in their order.
    struct ArraySizing {
        int part;
        int array;
        int size;
        const int *stores = nullptr;
        int numStores = 0;
    };
    // Makes array of size and applies the stores, as the initialiser's
    // `newarray` and stores of constants would.
    static void makeSized(Interpreter *interpreter, UserArray *array, int size, const int *stores, int numStores);
    // The same for a caller that has the chain at hand: bases are the
    // classes getBase leads to, nearest first.
    std::pair<int, int> createObject(UserClass *const *bases, int numBases);
    // The same with member arrays made sized: the sizings are listed from
    // the deepest part up, each part's in the order its initialiser's code
    // would apply them. A chain too long to share one block takes none
    // (false): its caller sizes the arrays through their initialisers.
    bool createSized(UserClass *const *bases, int numBases, const ArraySizing *sizings, int count,
                     std::pair<int, int> &object);
    // A part deleted while its code ran keeps its storage for that code,
    // which may still yield: the retired part of that slot and generation,
    // null for none.
    Object *retiredPart(int index, int generation) const;
    // One reference more or less on the part a handle names and every part
    // above it (see countOf); anything else is ignored. A release to 0
    // queues the object for its destructor, or frees it at once where
    // nothing could tell the difference (see releaseNow); a count below 0
    // throws.
    // The common case (a part that counts alone, see countsAlone, whose
    // count stays above 0) is handled inline: every copy and overwrite of a
    // handle asks it.
    inline void retainObject(int index, int generation);
    inline void releaseObject(int index, int generation);
    // releaseObject's inline step alone: true when it lowered the count of
    // a live part that counts alone and stays above 0 (nothing else can
    // have happened), false with nothing changed for everything else.
    inline bool dropReference(int index, int generation);
    // Whether a count step on a handle naming the live part object moves
    // that part's count alone: every part but those of a chain of blocks
    // of their own (Object::OWN_CHAIN). A part of a shared block counts
    // only the references that name it; the parts above it are kept by
    // those too (countOf), so that a handle copy of a derived object moves
    // one count, as one of an object without bases does. The parts of a
    // chain of blocks of their own each count every reference that keeps
    // them, moved along the chain.
    static inline bool countsAlone(const Object *object);
    // The references that keep a live part: its own count, and for a part
    // of a shared block those of the live parts below it in the block up
    // to the first one gone, whose handles keep it too.
    static inline int countOf(const Object *object);
    // Whether code runs on a live part, or will again once an inner call
    // returns: an entry counts on the part it enters (see Object::entered),
    // and code that runs on a part of a shared block runs on every part
    // above it too.
    static inline bool isEntered(const Object *object);
    // Frees an object without running script code: base parts first.
    void destructor(int index, int generation);
    // The part of class classID of the object, walking up the primary base
    // chain; null for index -1 or a missing or stale part.
    Object *getObjectPointer(int id, int index, int generation) {
        if (index != -1 && id == classID) return findObject(index, generation, "getObjectPointer");
        return findObjectPointer(id, index, generation);
    }
    // The part above object, of class record, with record moved to its
    // class (null past the root); null at the end of the chain or at a part
    // that is gone.
    static inline Object *nextPart(UserClass *&record, Object *object);
    // The default a new part's member of that descriptor starts with, the
    // member holding nothing before.
    static void setDefault(Variable &member, const MemberDescriptor &descriptor);
    // Every member value of every live object back to int 0.
    void clearObjects();
    // Indices whose count fell to 0, in release order.
    const Vector<int> &getPendingReleases() const { return pendingReleases; }
    void clearPendingReleases() {
        pendingReleases.clear();
        pendingTags.clear();
    }
    // Puts the part at index on the pending list, tagged with the thread
    // and the call level that released it (see Machine::pendingLevel).
    void queueRelease(int index);
    int getNumObjects() const;

    static const char *getOperatorName(int number);
    static int getOperatorNumArgs(int number);

    // Runs the script destructors of the object's class and base classes and
    // frees it; nothing for index -1 or a stale generation.
    void runDestructor(int index, int generation, ExecutionContext *context);
    // Runs the destructors of the objects released to 0 that nothing took
    // again since, then empties the pending list.
    void runPendingDestructors(ExecutionContext *context);
    // runPendingDestructors for the releases the calling thread made at
    // call level or deeper alone. An object that code still runs on waits
    // for the level below; the others stay as they are. Answers the
    // deepest level that still waits on this thread, -1 for none.
    int runPendingFrom(int level, ExecutionContext *context);
    // Runs the destructors of every live object, whatever its count.
    void runAllDestructors(ExecutionContext *context);
    // Makes the object the current instance for the code that runs next,
    // and undoes that from the context's instance stack.
    // leaveObject is get_object answering the part it left (the handle's
    // own part), which leaving never frees.
    void set_object(int index, int generation, ExecutionContext *context);
    // No entry of instances counts on a part of this class any more (see
    // UserClassEntry::unwind): the class is about to take its parts with it.
    void forgetEntries(InstanceStack *instances) const;
    void get_object(int index, int generation, ExecutionContext *context);
    Object *leaveObject(int index, int generation, ExecutionContext *context);
    // set_object, then marks this class as the most-derived current class of
    // every class of its primary base chain.
    void enterObject(int index, int generation, ExecutionContext *context);
    // enterObject and leaveObject with the common case inline: the one part
    // of an object without bases, and a chain's walk without the calls
    // before it. Defined in UserClassEntry.h.
    inline void enter(int index, int generation, ExecutionContext *context);
    inline Object *leave(int index, int generation, ExecutionContext *context);
    // enter for a caller that has found the live part at index and the
    // running thread's instance stack itself.
    inline void enterLive(Object *object, int index, int generation, InstanceStack *instances);

    // Member access through an object of this class without making it
    // current: walks up the primary base chain to the part of class classID
    // and pushes a copy of member variable `member`, its element [element],
    // its swizzle, or element [key] of member array `member`.
    void pushVariable(int classID, int member, int index, int generation, VariableStack &stack);
    void pushVariableElement(int classID, int member, int index, int generation, const Variable &element,
                             VariableStack &stack);
    void pushVariableSwizzle(int classID, int member, int index, int generation, int swizzle,
                             VariableStack &stack);
    void pushArrayVariable(int classID, int member, int index, int generation, const Variable &key,
                           VariableStack &stack);
    // Member variable `member` of the part of class classID, found as
    // pushVariable finds it; null wherever pushVariable would fail, so that
    // a caller can take that path for its message. Defined in
    // UserClassInline.h.
    inline Variable *liveMember(int classID, int member, int index, int generation);
    // The id of member array `member` of that part, found the same way; -1
    // wherever pushArrayVariable would fail before reading the array.
    inline int liveArrayID(int classID, int member, int index, int generation);

    // The compiled-state cache record; the reader fills a record made with
    // the plain constructor and throws its message for a damaged record.
    void saveState(Stream *stream);
    void restoreState(Stream *stream);

    Interpreter *interpreter = nullptr;
    int nextGeneration = 0;
    int classID = -1;      // symbol id of the class
    int baseClassID = -1;  // primary base class, -1 when none
    UserClass *baseClass = nullptr;
    Vector<int> baseClassIDs;  // the primary chain nearest first, then extra bases
    // Function id of a base-class method -> id of the method overriding it here.
    Map<int, int> overrides;
    Set<int> virtualFunctions;
    Vector<MemberDescriptor, int16_t> memberVariables;
    Vector<ArrayDescriptor, int16_t> memberArrays;
    Vector<int, int16_t> functionAddresses;
    // The tables the class's parts point at (see FunctionTables): told of
    // every change of functionAddresses.
    FunctionTables functionTables;
    // Code address of each operator function by operator number, -1 when the
    // class has none.
    int operators[NUM_OPERATORS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    Vector<Object *> objects;  // null entries are free indices
    Vector<int> freeIndices;   // the last freed is reused first
    Vector<int> pendingReleases;
    // Who released each pending entry: its thread (a token unique to the
    // thread) and the call level it ran at. Entries restored from a saved
    // state belong to no thread and wait for the host's pass.
    struct PendingTag {
        const void *thread;
        int level;
    };
    Vector<PendingTag> pendingTags;
    int currentObject = -1;
    int currentGeneration = -1;
    int mostDerivedClass = -1;

    // The class's own constructor ("__Name__") of each argument count below
    // CONSTRUCTOR_CACHE, as the class scope's own table answers: -2 not yet
    // asked, -1 none. Every `new` asks for it, at every level of the base
    // chain. It holds while no scope tree changed (NameSpace::treeVersion:
    // scopes made, filled, restored or deleted) and the class scope is the
    // same with as many functions, the only changes that alter the answer.
    static constexpr int CONSTRUCTOR_CACHE = 8;
    // Longest base chain the inline part walks follow before leaving the
    // answer to the full walk.
    static constexpr int MAX_PART_WALK = 1024;
    struct ConstructorCache {
        uint32_t treeVersion = 0;  // 0 is never current
        const void *scope = nullptr;
        int numFunctions = -1;
        int functionIDs[CONSTRUCTOR_CACHE] = {-2, -2, -2, -2, -2, -2, -2, -2};
    };
    ConstructorCache constructors;

    // The class's body scope, which entering an object installs the part's
    // storage into: found through the class entry and kept while no scope
    // tree changed (scopes made, filled, restored or deleted), the only
    // changes that can give the entry another scope or free this one.
    struct ScopeCache {
        uint32_t treeVersion = 0;  // 0 is never current
        int classID = -1;
        NameSpace *scope = nullptr;
    };
    ScopeCache bodyScope;

    // The last class derivesThroughBases found this class to derive from:
    // base links change only with the class records (classVersion), and
    // those of a class only grow otherwise, so a found base stays one.
    struct DerivedMemo {
        uint32_t version = 0;  // 0 is never current
        int classType = -1;
    };
    DerivedMemo derivedMemo;

    // The base chain the walks over this class's objects follow flat (see
    // PartChain); currentChain (UserClassInline.h) reads it anew once the
    // scope trees or the class records changed.
    PartChain chain;
    inline const PartChain &currentChain();
    void rebuildChain();

    // What `new` of this class needs of its base chain (see
    // ConstructionPlan), null until the first `new`.
    ConstructionPlan *plan = nullptr;
    // The block every new object of the class starts as (see PartImage),
    // null until the first `new`.
    PartImage *image = nullptr;
    // The count of changes that a construction plan cannot see in the scope
    // trees or the code size: class records made, deleted or restored, base
    // links set or found anew, functions declared, class entries given code
    // or a scope, and optimiser runs (which rewrite code in place).
    static void classesChanged() {
        classGeneration.fetch_add(1, std::memory_order_relaxed);
        ClassStamp::changed();
    }
    static uint32_t classVersion() { return classGeneration.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<uint32_t> classGeneration{1};

    // countOf and isEntered for a part of a shared block, past the part's
    // own fields.
    static int countBelow(const Object *object);
    static bool enteredBelow(const Object *object);

    // retainObject and releaseObject past their inline first step, for the
    // live part object at index.
    void retainParts(Object *object);
    void releaseParts(Object *top, int index, int generation);
    // createObject one part at a time, each part in a block of its own, and
    // the step that fills a made part and enters it in this table.
    std::pair<int, int> createPart();
    std::pair<int, int> addPart(Object *object);
    // addPart's last steps, for a part whose members and function table
    // are filled: its member arrays made, and its entry in the table.
    std::pair<int, int> tablePart(Object *object);
    // The image of this class with the given bases, built anew once the
    // classes changed.
    const PartImage &currentImage(UserClass *const *bases, int numBases);
    // The copy of an image that createObject and createSized make, inline
    // in both; SIZED with the sizings from sizings to end.
    template <bool SIZED>
    std::pair<int, int> copyImage(const PartImage &image, const ArraySizing *sizings, const ArraySizing *end);
    // The sizings of the made part at index part applied to its arrays;
    // next moves past them.
    void sizeArrays(const Object *object, int part, const ArraySizing *&next, const ArraySizing *end);
    // Takes one part out of the table and frees it, its member arrays first.
    // entered is isEntered(object), for a caller that has it at hand.
    void freePart(Object *object, int index) { freePart(object, index, isEntered(object)); }
    void freePart(Object *object, int index, bool entered);
    // freePart's first step: the part's member arrays go (or are left to the
    // array variables still bound to them).
    void dropArrays(Object *object);
    // A part deleted while code still has it entered (a store whose value
    // deletes the object, `delete this`): its storage may still be installed
    // as its class scope's, so its members are let go and reset to int 0,
    // and its block is kept until the class record goes. The leave that
    // follows finds the index empty and fails with its message.
    struct Retired {
        Object *object;
        int32_t groupOffset;  // as the part had it before it went
        int index;            // the slot it had: with its generation, it names the part still
    };
    Vector<Retired> retired;
    // restoreState's read of a part's function table.
    void restoreTable(Object *object, Stream *stream);
    void retire(Object *object, int index);
    // Empties the part's entry in the table, its index reused first.
    void vacate(int index) {
        freeIndices.append(index);
        objects[index] = nullptr;
    }
    // The live part at index, null for a free or stale one; throws the
    // operation's message for an index outside the table.
    Object *findObject(int index, int generation, const char *operation);
    [[noreturn, gnu::noinline]] static void badObject(int index, const char *operation);
    // getBase when the remembered record is missing or names another class.
    UserClass *findBase();
    // derivesFrom and getObjectPointer past their inline first step.
    bool derivesThroughBases(int classType);
    Object *findObjectPointer(int id, int index, int generation);
    // The live part at index; throws the operation's bad-object or
    // object-is-NULL message otherwise.
    Object *livePart(int index, int generation, const char *operation);
    // The live part above object of class record, with record, index and
    // generation moved to it; null at the end of the chain. A part of a
    // shared block reaches it through the block's link; any other part, and
    // one whose base part is gone, through the base class's table, which
    // throws the operation's message for a part that is not there.
    static inline Object *nextLivePart(UserClass *&record, Object *object, int &index, int &generation,
                                       const char *operation);
    // set_object, and for enterObject the most-derived marks after it.
    template <bool MARK>
    void enterParts(int index, int generation, ExecutionContext *context);
    // enterParts and get_object past a part without bases: the walk over
    // the live part object at index and the parts above it.
    template <bool MARK>
    [[gnu::noinline]] void enterChain(Object *object, int index, int generation, InstanceStack *instances);
    [[gnu::noinline]] void leaveChain(Object *object, int index, int generation, InstanceStack *instances);
    // The chain walks past a whole shared block (parts gone, parts of
    // blocks of their own, another Interpreter's classes, an entry that
    // does not fit), apart so that the common walk sets up no frame for
    // their lists.
    template <bool MARK>
    [[gnu::noinline]] void enterWalk(Object *object, int index, int generation, InstanceStack *instances);
    [[gnu::noinline]] void leaveWalk(Object *object, int index, int generation, InstanceStack *instances);
    // The entry and the leave of the checked live part at index, through
    // the chain walks below for a part with bases. Defined in
    // UserClassEntry.h.
    template <bool MARK>
    inline void enterFound(Object *object, int index, int generation, InstanceStack *instances);
    inline void leaveFound(Object *object, int index, int generation, InstanceStack *instances);
    // get_object's steps, inline in get_object and leaveObject.
    [[gnu::always_inline]] inline Object *leaveParts(int index, int generation, ExecutionContext *context);
    // Walks from this class's part up the primary chain to the part of class
    // classID; index, generation and record end as that part's.
    Object *findPart(int classID, int &index, int &generation, const char *operation, UserClass *&record);
    // The live part of class classID of the object, up the primary chain
    // from this class's part, with record moved to its class; null for a
    // missing or stale part on the way. Defined in UserClassInline.h.
    inline Object *livePartOf(int classID, int index, int generation, UserClass *&record);
    Variable &memberOf(int classID, int member, int index, int generation, const char *operation);
    // The override entries for every method of scope base that this class's
    // scope has with the same name and count under another id.
    void addOverrides(int baseID);
    // Frees the object whose last reference just went, together with every
    // object that only it kept, when none of them has a script destructor,
    // native objects, member arrays, code running on it or a place on a
    // pending list, and nothing the objects that stay hold has a destructor
    // either; false, with nothing changed, otherwise.
    bool releaseNow(int index, int generation);
    // The last reference to a whole object of one shared block whose parts
    // all count 1 going, with nothing releaseNow would stop at and no member
    // naming an object: the count, the checks and the freeing that
    // releaseParts, releaseNow and destructor make in their walks, in one
    // check pass and one free pass. False, with nothing changed, otherwise.
    bool releaseWhole(Object *top, int index);
    // The free pass of releaseWhole, for every whole object of one shared
    // block that goes with no part entered: the parts in list, the block's
    // own, go as destructor frees them, deepest first, with the classes of
    // the chain. Answers the block, for the caller to give back (the
    // release of a structure gives its blocks back in batches).
    static SharedBlock *freeWhole(const PartChain &chain, Object *const *list, int index);
    // The same for the one part of an object of a class without bases.
    bool releaseAlone(Object *top, int index);
    // Marks the parts of an object with bases dying when it may go without
    // the pending pass once its count reaches 0: a whole object whose parts
    // are kept by the one count the release lowers (see countOf), with no
    // destructor, code running on it or place on a pending list (its member
    // arrays are the walk's to judge). False, with nothing marked, otherwise.
    bool claimForRelease(Object *top);
    // The claim of any part, inline in the release's own file: the one part
    // of an object of a class without bases answers here, others go on to
    // claimForRelease.
    inline bool claimPart(Object *part);
    void markDying(Object *top, bool dying);
};

// A part lives in one block with its members and its member array ids (the
// current ones, then the ones the part made and owns), sized when the part
// is made; its function table is its class's shared one (see
// FunctionTables) until a yield gives it one of its own.
struct alignas(16) UserClass::Object {
    // The references that name this part; see UserClass::countOf for those
    // that keep it.
    int references = 0;
    int generation = 0;
    int baseIndex = -1;
    int baseGeneration = -1;
    int16_t numMembers = 0;
    int16_t numArrays = 0;
    int16_t numFunctions = 0;  // the function tables count in int16_t too
    // Open entries of code running on this part: while code runs on it (or
    // will run on it again when an inner call returns) it is never freed
    // before the pending pass. An entry of a part of a shared block counts
    // on that part alone, the parts above it being entered with it (see
    // UserClass::isEntered); one of a chain of blocks of their own counts
    // on every part. Past its 16-bit range it sticks.
    int16_t entered = 0;
    uint8_t basePart = 0;  // made as the base part of a derived object
    // On its class's pending list (or restored from a saved state): only
    // the pending pass frees it, so no list entry can name a reused index.
    uint8_t queued = 0;
    uint8_t dying = 0;  // being freed by releaseNow: releases of it are spent
    uint8_t seen : 1 = 0;  // met by releaseNow's walk of the objects that stay
    // On the way from an object whose release could not go at once to what
    // stopped it: it waits with that object for the pending pass, which
    // frees it, and a release of it fails without the walk (see releaseNow).
    uint8_t stuck : 1 = 0;
    // table is the part's own, freed with it, rather than a snapshot its
    // class keeps.
    uint8_t ownTable : 1 = 0;
    // The parts of one new object share one block (see createObject): this
    // part's byte offset in it, OWN_BLOCK for a part with a block of its
    // own, OWN_CHAIN for one that also leads to a base part in a block of
    // its own (see countsAlone), FREED once the part is gone while others
    // of its block live.
    int32_t groupOffset = OWN_BLOCK;
    // The next part up of a part in a shared block, in the same block: its
    // memory lasts as long as this part's, so the walks over an object's
    // parts follow it without the class tables. Null at the root and for
    // parts of their own block.
    Object *base = nullptr;
    // The function addresses code running on this part calls through, as
    // many as numFunctions; null where that is 0. Held in the record's
    // padding: no byte more per part.
    int *table = nullptr;

    static constexpr int32_t OWN_BLOCK = -1;
    static constexpr int32_t FREED = -2;
    static constexpr int32_t OWN_CHAIN = -3;

    // The members and the member array ids (the current ones, then the
    // ones the part made and owns) follow the record in its block, so they
    // are found from its address and counts rather than kept in it: a
    // smaller record is a smaller object. Each is null where its count is 0.
    Variable *members() const {
        return numMembers ? reinterpret_cast<Variable *>(const_cast<Object *>(this) + 1) : nullptr;
    }
    int *arrayIDs() const { return numArrays ? firstInt() : nullptr; }
    int *functions() const { return table; }
    int *ownedArrayIDs() const { return numArrays ? firstInt() + numArrays : nullptr; }
    // members(), arrayIDs() and functions() found in one go, for an entry
    // that installs all three.
    struct Storage {
        Variable *members;
        int *arrayIDs;
        int *functions;
    };
    Storage storage() const {
        int *ints = firstInt();
        return Storage{members(), numArrays ? ints : nullptr, table};
    }
    // The live part above a part of a shared block; null at the root, past
    // a part that is gone, and for a part of its own block.
    Object *liveBase() const { return base && base->groupOffset >= 0 ? base : nullptr; }
    // A part with default members (int 0), array ids and function table
    // left to the caller; null when no memory could be had. build does the
    // same in a block the caller got.
    static Object *make(int numMembers, int numArrays, int numFunctions);
    static Object *build(void *block, int numMembers, int numArrays, int numFunctions);
    // The bytes of a part's block. build and blockBytes are inline in
    // SharedBlock.h.
    static size_t blockBytes(int numMembers, int numArrays);
    // Destroys the members (which lets go of what they hold) and gives the
    // block back; a shared block goes back with the last of its parts.
    // Inline in SharedBlock.h, with its steps. Parts freed in batches (the
    // whole-structure free, releaseNow's batch, the retired parts at a
    // class's end) do not pass here.
    static inline void destroy(Object *object);
    // destroy's last step: the block back, or for a part of a shared block
    // (groupOffset its offset in it) its share of the block.
    static inline void giveBack(Object *object, int32_t groupOffset);
    // destroy's first step; inline in SharedBlock.h.
    inline void destroyMembers();
    // A table of the part's own goes with it; every free of a part passes
    // here, after the last code that could call through the table.
    inline void dropTable() {
        if (ownTable) [[unlikely]]
            FunctionTables::freeOwn(table);
    }

    // The size of a member (a Variable, incomplete here; checked where it
    // is complete), so that the ints after the members are found inline.
    static constexpr size_t MEMBER_BYTES = 48;

private:
    int *firstInt() const {
        return reinterpret_cast<int *>(reinterpret_cast<char *>(const_cast<Object *>(this) + 1) +
                                       MEMBER_BYTES * static_cast<size_t>(numMembers));
    }
};
static_assert(sizeof(UserClass::Object) == 48, "a part record, its members aligned after it");

// Inline: every copy of a handle and every member access asks it.
// One unsigned test for both ends of the table: a negative index wraps
// past every size.
inline UserClass::Object *UserClass::findObject(int index, int generation, const char *operation) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(objects.size())) {
        if (operation) badObject(index, operation);
        return nullptr;
    }
    Object *object = objects[index];
    return object && object->generation == generation ? object : nullptr;
}

inline int UserClass::countOf(const Object *object) {
    return object->groupOffset < 0 ? object->references : countBelow(object);
}

inline bool UserClass::isEntered(const Object *object) {
    return object->entered || (object->groupOffset >= 0 && enteredBelow(object));
}

inline bool UserClass::countsAlone(const Object *object) { return object->groupOffset != Object::OWN_CHAIN; }

inline void UserClass::retainObject(int index, int generation) {
    Object *object = findObject(index, generation, nullptr);
    if (object && countsAlone(object)) [[likely]] {
        object->references++;
        return;
    }
    if (object) retainParts(object);
}

inline bool UserClass::dropReference(int index, int generation) {
    Object *object = findObject(index, generation, nullptr);
    if (object && countsAlone(object) && object->references > 1 && !object->dying) [[likely]] {
        object->references--;
        return true;
    }
    return false;
}

inline void UserClass::releaseObject(int index, int generation) {
    if (dropReference(index, generation)) [[likely]]
        return;
    if (Object *object = findObject(index, generation, nullptr)) releaseParts(object, index, generation);
}

// The part above object of class record, and its class: through the shared
// block's link where the part has one, else through the class tables.
inline UserClass::Object *UserClass::nextPart(UserClass *&record, Object *object) {
    UserClass *base = record->getBase();
    record = base;
    if (!base) return nullptr;
    if (object->groupOffset >= 0) return object->liveBase();
    return base->findObject(object->baseIndex, object->baseGeneration, nullptr);
}

inline UserClass::Object *UserClass::nextLivePart(UserClass *&record, Object *object, int &index, int &generation,
                                                  const char *operation) {
    UserClass *base = record->getBase();
    if (!base || object->baseIndex == -1) return nullptr;
    record = base;
    index = object->baseIndex;
    generation = object->baseGeneration;
    if (Object *next = object->liveBase()) return next;
    return base->livePart(index, generation, operation);
}

}  // namespace Orvanel
