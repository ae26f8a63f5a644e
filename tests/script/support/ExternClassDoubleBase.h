#pragma once
// A base for test stand-ins of a native class record: it answers the record
// operations that a stand-in does not serve by throwing a message that
// names the operation, so a test that reaches one fails loudly. Stand-ins
// derive from it and override what their tests use.
#include <cstdint>

#include "script/binding/ExternClass.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel::ScriptTest {

class ExternClassDoubleBase : public ExternClassBase {
public:
    ExternClassBase *clone() override { unserved("clone"); }
    ExternClassBase *find_class(const ExternTypeId &) override { unserved("find_class"); }
    int get_num_base_classes() const override { unserved("get_num_base_classes"); }
    ExternClassBase *get_base_class(int) const override { unserved("get_base_class"); }
    int save_object(Stream *, void *) override { unserved("save_object"); }
    void save_constructed_objects(Stream *) override { unserved("save_constructed_objects"); }
    void save_objects(Stream *, Interpreter *) override { unserved("save_objects"); }
    void *restore_object(Stream *) override { unserved("restore_object"); }
    void restore_constructed_objects(Stream *) override { unserved("restore_constructed_objects"); }
    void restore_objects(Stream *, Interpreter *) override { unserved("restore_objects"); }
    int get_num_objects() override { unserved("get_num_objects"); }
    int get_sub_object_id(void *, OrvanelWeakHolder *) override { unserved("get_sub_object_id"); }
    int get_num_constructors() const override { unserved("get_num_constructors"); }
    int get_constructor(int) override { unserved("get_constructor"); }
    int get_constructor_num_args(int) const override { unserved("get_constructor_num_args"); }
    const String &get_constructor_defaults(int) const override { unserved("get_constructor_defaults"); }
    void *get_constructed_object(int) override { unserved("get_constructed_object"); }
    int get_num_functions() const override { unserved("get_num_functions"); }
    int has_function(const char *) const override { unserved("has_function"); }
    const ExternClassFunctionInfo &get_function_info(int) const override { unserved("get_function_info"); }
    ExternTypeId get_function_type(int) const override { unserved("get_function_type"); }
    int get_function_num_args(int) const override { unserved("get_function_num_args"); }
    const String &get_function_defaults(int) const override { unserved("get_function_defaults"); }
    int64_t get_memory_usage() const override { unserved("get_memory_usage"); }

protected:
    [[noreturn]] static void unserved(const char *operation) {
        throwError("ExternClassDouble::%s(): not served by this test double\n", operation);
    }
};

}  // namespace Orvanel::ScriptTest
