#pragma once
// A small class record for the native class T: the four identities of T, an
// object table with instance numbers and reference counts, and a note of the
// identity it was last asked about. Enough for the conversions of object
// parameters and results; methods and constructors are not served.
#include <string>
#include <vector>

#include "script/binding/ExternClass.h"
#include "script/binding/ExternTypeId.h"
#include "script/runtime/ThrowError.h"
#include "tests/script/support/ExternClassDoubleBase.h"

namespace Orvanel::BindingTest {

template <class T>
class ExternClassDouble : public ScriptTest::ExternClassDoubleBase {
public:
    struct Entry {
        void *object = nullptr;
        int instance = 0;
        int references = 0;
    };

    // A base record answers for its identities too.
    explicit ExternClassDouble(ExternClassBase *base = nullptr) : base(base) {}

    ExternTypeId get_pointer_type() const override { return ExternTypeId::get<T *>(); }
    ExternTypeId get_reference_type() const override { return ExternTypeId::get<T &>(); }
    ExternTypeId get_const_pointer_type() const override { return ExternTypeId::get<const T *>(); }
    ExternTypeId get_const_reference_type() const override { return ExternTypeId::get<const T &>(); }
    bool is_class(const ExternTypeId &type) const override {
        asked.push_back(type.id);
        if (type == get_pointer_type() || type == get_const_pointer_type() || type == get_reference_type() ||
            type == get_const_reference_type())
            return true;
        return base && base->is_class(type);
    }
    void clear() override {}

    int add_object(void *object) override {
        entries.push_back(Entry{object, nextInstance++, 0});
        return static_cast<int>(entries.size()) - 1;
    }
    int find_object(void *object) override {
        for (size_t i = 0; i < entries.size(); i++)
            if (entries[i].object && entries[i].object == object) return static_cast<int>(i);
        return -1;
    }
    int get_object_id(void *object) override { return find_object(object); }
    // The id stays taken; a later handle with the old instance reads as no object.
    void remove_object(int id) override {
        entries[id].object = nullptr;
        entries[id].instance = nextInstance++;
    }
    void *get_object(int id, int instance) override {
        if (id == -1) return nullptr;
        if (id < 0 || id >= static_cast<int>(entries.size()))
            throwError("ExternClass::get_object(): bad object %d in \"%s\" class\n", id, get_pointer_type().name());
        return entries[id].instance == instance ? entries[id].object : nullptr;
    }
    int get_instance(int id) override { return id == -1 ? 0 : entries[id].instance; }

    int add_constructed_object(void *) override { return constructed++; }
    int find_constructed_object(void *) override { return -1; }
    void remove_constructed_object(int) override {}
    void manage_constructed_object(int) override { managed++; }

    void retain_object(int id, int instance, Interpreter *) override {
        if (id >= 0 && id < static_cast<int>(entries.size()) && entries[id].instance == instance)
            entries[id].references++;
    }
    void release_object(int id, int instance, Interpreter *) override {
        if (id >= 0 && id < static_cast<int>(entries.size()) && entries[id].instance == instance)
            entries[id].references--;
    }

    int get_function(const char *name, int numArgs) override {
        throwError("ExternClass::get_function(): can't find \"%s\" function with %d arguments in \"%s\" class\n", name,
                   numArgs, get_pointer_type().name());
    }
    void run_function(int, int, int, Interpreter *, VariableStack &) override {}
    void run_function(int, int, int, const ExternTypeId &, Interpreter *, VariableStack &) override {}
    int construct(int, Interpreter *, VariableStack &) override {
        throwError("ExternClass::construct(): no constructors in \"%s\" class\n", get_pointer_type().name());
    }
    void run_function(void *, int, Interpreter *, VariableStack &) override {}
    void destructor(int, int, Interpreter *) override {}

    ExternClassBase *base;
    std::vector<Entry> entries;
    int nextInstance = 0;
    int constructed = 0;
    int managed = 0;
    // Ids of the identities that is_class was asked about, in order.
    mutable std::vector<int> asked;
};

}  // namespace Orvanel::BindingTest
