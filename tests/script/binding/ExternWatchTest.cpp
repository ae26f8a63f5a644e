// Watched handles: a class whose objects carry a weak holder. A handle to
// an object its owner freed reads as no object, a later object at the same
// address never revives the old entry, and the script side never deletes
// an object that is gone or that its owner keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/BaseObject.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"
#include "tests/script/support/ObjectProbe.h"
#include "tests/script/support/ScriptTestSupport.h"

using namespace Orvanel;

namespace {

std::atomic<int> watchedDestroyed{0};

// Opts in: every object gets a holder on first request.
struct Watched : OrvanelBaseObject {
    Watched() = default;
    // A copy is a new object with a holder of its own.
    Watched(const Watched &other) : OrvanelBaseObject(), value(other.value) {}
    ~Watched() override { watchedDestroyed++; }
    OrvanelWeakHolder *createWeakHolder() override { return new OrvanelWeakHolder(); }
    int get() const { return value; }
    int value = 7;
};

// Does not opt in: behaves as an unwatched class always did.
struct Plain : OrvanelBaseObject {
    OrvanelWeakHolder *createWeakHolder() override { return nullptr; }
};

const ExternTypeId WATCHED = ExternTypeId::get<Watched *>();

class ExternWatch : public testing::Test {
protected:
    ExternWatch() {
        record->addFunction("get", &Watched::get);
        interpreter->addExternClass("Watched", record);
        plains = new ObjectProbe<Plain>();
        interpreter->addExternClass("Plain", plains);
        interpreter->enterContext();
        watchedDestroyed = 0;
    }
    ~ExternWatch() override { interpreter->leaveContext(); }

    // A handle that does not own its object.
    Variable handle(Watched *object) { return Variable(interpreter.get(), WATCHED, object, 0, 0); }
    std::string call(const Variable &v) {
        const Variable::Handle h = v.payload.handle;
        return ScriptTest::messageOf([&] {
            VariableStack &stack = *interpreter->getOwnContext().stack;
            record->run_function(h.object, h.instance, 0, interpreter.get(), stack);
            stack.pop();
        });
    }

    std::unique_ptr<Interpreter> interpreter = std::make_unique<Interpreter>();
    ObjectProbe<Watched> *record = new ObjectProbe<Watched>();
    ObjectProbe<Plain> *plains;
};

const char *const DELETED = "ExternClass::run_function(): get, object is deleted in \"(anonymous namespace)::Watched*\" class\n";

TEST_F(ExternWatch, AnObjectItsOwnerFreedReadsAsGone) {
    auto *object = new Watched();
    Variable v = handle(object);
    const int id = v.payload.handle.object;
    EXPECT_NE(record->objects[id].interface, nullptr);
    EXPECT_EQ(record->objects[id].interface->refCount, 1);
    EXPECT_EQ(v.getExternClassObject(interpreter.get()), object);
    EXPECT_EQ(call(v), "(no error)");
    delete object;
    EXPECT_EQ(v.getExternClassObject(interpreter.get()), nullptr);
    EXPECT_EQ(record->get_object(id, v.payload.handle.instance), nullptr);
    EXPECT_EQ(call(v), DELETED);
    const Variable::Handle h = v.payload.handle;
    EXPECT_EQ(ScriptTest::messageOf([&] {
                  record->run_function(h.object, h.instance, 0, WATCHED, interpreter.get(),
                                       *interpreter->getOwnContext().stack);
              }),
              DELETED);
}

// Placement at one address: the second object gets an id of its own and
// the first handle stays gone.
TEST_F(ExternWatch, AddressReuseNeverRevivesAnOldEntry) {
    alignas(Watched) unsigned char storage[sizeof(Watched)];
    auto *first = new (storage) Watched();
    Variable old = handle(first);
    first->~Watched();
    auto *second = new (storage) Watched();
    second->value = 9;
    Variable fresh = handle(second);
    EXPECT_NE(fresh.payload.handle.object, old.payload.handle.object);
    EXPECT_EQ(old.getExternClassObject(interpreter.get()), nullptr);
    EXPECT_EQ(fresh.getExternClassObject(interpreter.get()), second);
    EXPECT_EQ(record->find_object(second), fresh.payload.handle.object);
    EXPECT_EQ(call(old), DELETED);
    old = Variable();
    fresh = Variable();
    second->~Watched();
}

// An entry of an object scripts did not make goes with its last reference;
// its holder reference goes with it.
TEST_F(ExternWatch, UnconstructedEntriesAreFreedAtTheirLastReference) {
    Watched object;
    OrvanelWeakHolder *holder = object.getWeakHolder();
    int id;
    {
        Variable v = handle(&object);
        Variable copy(v);
        id = v.payload.handle.object;
        EXPECT_EQ(holder->refCount, 1);
    }
    EXPECT_EQ(record->objects[id].object, nullptr);
    EXPECT_EQ(record->find_object(&object), -1);
    EXPECT_EQ(holder->refCount, 0);
    ASSERT_EQ(record->objects_free.size(), 1);

    // Unwatched objects keep their entries as before.
    Plain plain;
    { Variable p(interpreter.get(), ExternTypeId::get<Plain *>(), &plain, 0, 0); }
    EXPECT_EQ(plains->find_object(&plain), 0);
    EXPECT_EQ(plains->objects[0].interface, nullptr);
}

// delete, clear and the record's end leave alone what is gone or owned
// elsewhere, and delete the rest once.
TEST_F(ExternWatch, ScriptDeletesSpareGoneAndForeignOwnedObjects) {
    auto *kept = new Watched();
    auto *gone = new Watched();
    auto *mine = new Watched();
    std::vector<Variable> handles;
    for (Watched *object : {kept, gone, mine}) {
        record->add_constructed_object(object);
        handles.push_back(handle(object));
    }
    kept->getWeakHolder()->owned = 0;
    delete gone;
    EXPECT_EQ(watchedDestroyed, 1);
    for (Variable &v : handles) {
        const Variable::Handle h = v.payload.handle;
        record->destructor(h.object, h.instance, interpreter.get());
    }
    EXPECT_EQ(watchedDestroyed, 2);  // only mine
    EXPECT_EQ(record->find_constructed_object(kept), -1);
    EXPECT_EQ(record->find_constructed_object(gone), -1);
    handles.clear();

    // clear() with a gone and an owned-elsewhere object among the constructed.
    auto *again = new Watched();
    auto *lost = new Watched();
    record->add_constructed_object(again);
    record->add_constructed_object(lost);
    record->add_constructed_object(kept);
    Variable a = handle(again), l = handle(lost), k = handle(kept);
    delete lost;
    a = Variable(), l = Variable(), k = Variable();
    record->clear();
    EXPECT_EQ(watchedDestroyed, 4);  // lost by its owner, again by clear
    delete kept;
}

// A node that frees its children, as a document root does: a child it
// owns is marked as its owner's (owned flag clear) while it is attached.
struct Node : Watched {
    explicit Node(int name, std::vector<int> &deleted) : name(name), deleted(deleted) {}
    ~Node() override {
        deleted.push_back(name);
        for (Node *child : children) delete child;
    }
    void adopt(Node *child) {
        child->getWeakHolder()->owned = 0;
        children.push_back(child);
    }
    int name;
    std::vector<int> &deleted;
    std::vector<Node *> children;
};

// clear deletes in constructed order and asks each object's holder only
// when its turn comes: children that an earlier root freed are skipped,
// children of a later root go with that root, everything once.
TEST_F(ExternWatch, ClearLetsEarlierDestructorsFreeLaterObjects) {
    std::vector<int> deleted;
    std::vector<Node *> nodes;
    for (int name = 0; name < 6; name++) nodes.push_back(new Node(name, deleted));
    nodes[1]->adopt(nodes[3]);  // a child after its root
    nodes[2]->adopt(nodes[0]);  // a child before its root
    nodes[3]->adopt(nodes[4]);  // a grandchild
    for (Node *node : nodes) {
        record->add_constructed_object(node);
        record->add_object(node);
    }
    record->clear();
    EXPECT_EQ(deleted, (std::vector<int>{1, 3, 4, 2, 0, 5}));
    EXPECT_EQ(watchedDestroyed, 6);
    EXPECT_EQ(record->get_num_objects(), 0);
    EXPECT_EQ(record->constructed_objects.size(), 0);
}

// Objects of one slot: each new one is born where the last one died, as a
// pooled allocator often does.
struct Reused : Watched {
    static void *operator new(size_t) { return slot; }
    static void operator delete(void *) {}
    alignas(Watched) static inline unsigned char slot[sizeof(Watched) + 64];
};

// A handle to a node its tree freed: neither a delete through it nor its
// last release may take the new object that lives at the same address for
// the old one, and the release gives the old entry back.
TEST_F(ExternWatch, AGoneObjectsHandleNeverReachesTheNextObjectAtItsAddress) {
    auto *reused = new ObjectProbe<Reused>();
    interpreter->addExternClass("Reused", reused);
    const ExternTypeId type = ExternTypeId::get<Reused *>();
    auto *first = new Reused();
    reused->remove_constructed_object(reused->add_constructed_object(first));  // its tree took it
    Variable old(interpreter.get(), type, first, 0, 0);
    const Variable::Handle stale = old.payload.handle;
    delete first;  // the tree frees it
    auto *second = new Reused();
    ASSERT_EQ(static_cast<void *>(second), static_cast<void *>(first));
    const int index = reused->add_constructed_object(second);
    Variable current(interpreter.get(), type, second, 0, 0);
    EXPECT_NE(current.payload.handle.object, stale.object);

    reused->destructor(stale.object, stale.instance, interpreter.get());
    EXPECT_EQ(reused->find_constructed_object(second), index);
    old = Variable();
    EXPECT_EQ(reused->find_constructed_object(second), index);
    EXPECT_EQ(reused->objects[stale.object].object, nullptr) << "the gone object's entry is free again";
    EXPECT_EQ(reused->objects[stale.object].interface, nullptr);
    EXPECT_EQ(reused->get_object(current.payload.handle.object, current.payload.handle.instance), second);

    const Variable::Handle h = current.payload.handle;
    reused->destructor(h.object, h.instance, interpreter.get());
    EXPECT_EQ(watchedDestroyed, 2);
}

// A copy is a new object: its handle is its own, the original's stays.
TEST_F(ExternWatch, CopiesNeverShareAHolder) {
    Watched original;
    Watched copy(original);
    EXPECT_NE(original.getWeakHolder(), copy.getWeakHolder());
    Variable a = handle(&original), b = handle(&copy);
    EXPECT_NE(a.payload.handle.object, b.payload.handle.object);
}

// One thread frees the objects while another reads their handles.
TEST_F(ExternWatch, OwnersFreeingOnAnotherThreadLeaveHandlesGone) {
    constexpr int COUNT = 200;
    std::vector<Watched *> objects;
    std::vector<Variable> handles;
    for (int i = 0; i < COUNT; i++) {
        objects.push_back(new Watched());
        handles.push_back(handle(objects.back()));
    }
    std::atomic<bool> started{false};
    std::thread owner([&] {
        started = true;
        for (Watched *object : objects) delete object;
    });
    while (!started) {
    }
    int gone = 0;
    while (gone < COUNT) {
        gone = 0;
        for (const Variable &v : handles)
            gone += record->get_object(v.payload.handle.object, v.payload.handle.instance) == nullptr;
    }
    owner.join();
    for (const Variable &v : handles) EXPECT_EQ(call(v), DELETED);
    handles.clear();
    EXPECT_EQ(record->objects_free.size(), COUNT);
}

}  // namespace
