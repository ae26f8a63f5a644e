#pragma once
// Test-only stand-ins for the runtime services that values use: an
// Interpreter with extern class records and user classes, a thread-local
// current Interpreter, and object tables that count references.
//
// This header DEFINES the declared runtime members: include it in exactly one
// source of a test program. The real runtime replaces it when it lands.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/Log.h"
#include "script/binding/ExternClass.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

// One object's part in one user class: its references and generation.
struct UserClass::Object {
    int references = 0;
    int generation = 0;
    bool live = false;
};

namespace TestDouble {

// A native class record: an object table with reference counts and instance
// numbers, and the objects that scripts own.
class TestExternClass : public ExternClassBase {
public:
    struct Entry {
        void *object = nullptr;
        int instance = 0;
        int references = 0;
        bool live = false;
    };

    // types[0] is the pointer identity; the others are the remaining forms.
    TestExternClass(std::string className, std::vector<ExternTypeId> types, TestExternClass *base = nullptr)
        : name(std::move(className)), identities(std::move(types)), baseClass(base) {}

    ExternTypeId get_pointer_type() const override { return identities[0]; }
    bool is_class(const ExternTypeId &type) const override {
        for (const ExternTypeId &own : identities)
            if (own == type) return true;
        return baseClass && baseClass->is_class(type);
    }

    int add_object(void *object) override {
        int id;
        if (!freeIds.empty()) {
            id = freeIds.back();
            freeIds.pop_back();
        } else {
            id = static_cast<int>(entries.size());
            entries.emplace_back();
        }
        entries[id] = Entry{object, nextInstance++, 0, true};
        return id;
    }
    int find_object(void *object) override {
        for (size_t i = 0; i < entries.size(); i++)
            if (entries[i].live && entries[i].object == object) return static_cast<int>(i);
        return -1;
    }
    int get_object_id(void *object) override { return find_object(object); }
    void remove_object(int id) override {
        entries[id].live = false;
        freeIds.push_back(id);
    }
    void *get_object(int id, int instance) override {
        if (id == -1) return nullptr;
        if (id < 0 || id >= static_cast<int>(entries.size()))
            throwError("ExternClass::get_object(): bad object %d in \"%s\" class\n", id, name.c_str());
        const Entry &entry = entries[id];
        return entry.live && entry.instance == instance ? entry.object : nullptr;
    }
    int get_instance(int id) override { return entries[id].instance; }

    int add_constructed_object(void *object) override {
        constructed.push_back(object);
        managed.push_back(false);
        return static_cast<int>(constructed.size()) - 1;
    }
    int find_constructed_object(void *object) override {
        for (size_t i = 0; i < constructed.size(); i++)
            if (constructed[i] && constructed[i] == object) return static_cast<int>(i);
        return -1;
    }
    void remove_constructed_object(int index) override {
        constructed[index] = nullptr;
        managed[index] = false;
    }
    void manage_constructed_object(int index) override { managed[index] = true; }

    void retain_object(int id, int instance, Interpreter *) override {
        retains++;
        if (isLive(id, instance)) entries[id].references++;
    }
    // The last reference to a managed object destroys it.
    void release_object(int id, int instance, Interpreter *) override {
        releases++;
        if (!isLive(id, instance)) return;
        if (--entries[id].references > 0) return;
        int index = find_constructed_object(entries[id].object);
        if (index != -1 && managed[index]) {
            destroyed.push_back(entries[id].object);
            remove_constructed_object(index);
            remove_object(id);
        }
    }

    int references(int id) const { return entries[id].references; }
    bool isLive(int id, int instance) const {
        return id >= 0 && id < static_cast<int>(entries.size()) && entries[id].live &&
               entries[id].instance == instance;
    }

    std::string name;
    std::vector<ExternTypeId> identities;
    TestExternClass *baseClass;
    std::vector<Entry> entries;
    std::vector<int> freeIds;
    int nextInstance = 0;
    std::vector<void *> constructed;
    std::vector<bool> managed;
    std::vector<void *> destroyed;
    int retains = 0;
    int releases = 0;
};

// A script class with its object table.
class TestUserClass : public UserClass {
public:
    TestUserClass(int id, int baseID = -1) {
        classID = id;
        baseClassID = baseID;
    }
    // A new live object: (index, generation).
    std::pair<int, int> createObject() {
        UserClass::Object object;
        object.generation = nextGeneration++;
        object.live = true;
        objects.push_back(object);
        return {static_cast<int>(objects.size()) - 1, object.generation};
    }
    UserClass::Object *find(int index, int generation) {
        if (index < 0 || index >= static_cast<int>(objects.size())) return nullptr;
        UserClass::Object &object = objects[index];
        return object.live && object.generation == generation ? &object : nullptr;
    }

    std::vector<UserClass::Object> objects;
    int nextGeneration = 0;
};

// The Interpreter with its registrations. Scopes are present (one slot)
// until clearScopes().
class TestInterpreter : public Interpreter {
public:
    TestInterpreter() { nameSpaces.append(nullptr); }
    void clearScopes() { nameSpaces.clear(); }

    int addExternClass(TestExternClass *record) {
        externClasses.push_back(record);
        return static_cast<int>(externClasses.size()) - 1;
    }
    // scopeName is the declaring scope's full name, "" or ending in "::".
    void addUserClass(TestUserClass *userClass, const std::string &scopeName, const std::string &className) {
        userClasses[userClass->classID] = userClass;
        userClassNames[userClass->classID] = scopeName + className;
    }

    std::vector<TestExternClass *> externClasses;
    std::map<int, TestUserClass *> userClasses;
    std::map<int, std::string> userClassNames;
};

inline thread_local Interpreter *boundInterpreter = nullptr;
// How often the calling thread asked for its Interpreter.
inline thread_local int currentCalls = 0;

// Binds the calling thread for the scope's lifetime.
class Binding {
public:
    explicit Binding(Interpreter *interpreter) : previous(boundInterpreter) { boundInterpreter = interpreter; }
    ~Binding() { boundInterpreter = previous; }

private:
    Interpreter *previous;
};

inline TestInterpreter *self(Interpreter *interpreter) {
    return static_cast<TestInterpreter *>(interpreter);
}

}  // namespace TestDouble

// Definitions of the declared runtime members.

Interpreter *Interpreter::current() {
    TestDouble::currentCalls++;
    return TestDouble::boundInterpreter;
}

UserClass *Interpreter::get_user_class(int classID) {
    auto &classes = TestDouble::self(this)->userClasses;
    auto found = classes.find(classID);
    return found == classes.end() ? nullptr : found->second;
}

UserClass::Object *Interpreter::get_user_class_object(int classID, int index, int generation) {
    auto *userClass = static_cast<TestDouble::TestUserClass *>(get_user_class(classID));
    if (!userClass || index == -1) return nullptr;
    if (index < 0 || index >= static_cast<int>(userClass->objects.size()))
        throwError("UserClass::getObjectPointer(): bad object %d\n", index);
    return userClass->find(index, generation);
}

StringStack<256> Interpreter::get_user_class_name(int classID) {
    return StringStack<256>(TestDouble::self(this)->userClassNames[classID].c_str());
}

ExternClassBase *Interpreter::getExternClass(int index) {
    auto &records = TestDouble::self(this)->externClasses;
    if (index < 0 || index >= static_cast<int>(records.size())) {
        Log::error("Interpreter::getExternClass(): bad type %d\n", index);
        return nullptr;
    }
    return records[index];
}

const char *Interpreter::getExternClassName(int index) {
    auto &records = TestDouble::self(this)->externClasses;
    if (index < 0 || index >= static_cast<int>(records.size())) {
        Log::error("Interpreter::getExternClassName(): bad type %d\n", index);
        return nullptr;
    }
    return records[index]->name.c_str();
}

int Interpreter::getNumExternClasses() {
    return static_cast<int>(TestDouble::self(this)->externClasses.size());
}

int Interpreter::findExternClass(const ExternTypeId &type) {
    auto &records = TestDouble::self(this)->externClasses;
    for (size_t i = 0; i < records.size(); i++)
        for (const ExternTypeId &own : records[i]->identities)
            if (own == type) return static_cast<int>(i);
    return -1;
}

int Interpreter::findExternClass(const char *name) {
    auto &records = TestDouble::self(this)->externClasses;
    for (size_t i = 0; i < records.size(); i++)
        if (records[i]->name == name) return static_cast<int>(i);
    return -1;
}

int Interpreter::get_extern_class(const char *name) {
    const char *bare = strncmp(name, "::", 2) == 0 ? name + 2 : name;
    int index = findExternClass(bare);
    if (index == -1) throwError("Interpreter::get_extern_class(): can't find \"%s\" class\n", name);
    return index;
}

void UserClass::retainObject(int index, int generation) {
    UserClass::Object *object = static_cast<TestDouble::TestUserClass *>(this)->find(index, generation);
    if (object) object->references++;
}

void UserClass::releaseObject(int index, int generation) {
    UserClass::Object *object = static_cast<TestDouble::TestUserClass *>(this)->find(index, generation);
    if (!object) return;
    if (--object->references < 0) throwError("UserClass::releaseObject(): reference counter is negative\n");
}

}  // namespace Orvanel
