#pragma once
// Fixture of the class, member, native-call and template compiler tests: the
// statement fixture plus native class records with chosen methods (name,
// parameter count, default text, result class) and constructors.
#include <string>
#include <vector>

#include "script/binding/ExternClassFunctionInfo.h"
#include "tests/script/binding/support/ExternClassDouble.h"
#include "tests/script/compiler/StatementTestSupport.h"

namespace ClassTest {

using namespace Orvanel;
using StatementTest::Failure;
using StatementTest::Golden;

struct Method {
    const char *name;
    int numArgs;
    const char *defaults;
    int resultClass;  // index of the native class of the result, -1 for int
};
struct Constructor {
    int numArgs;
    const char *defaults;
};

// A native class record serving exactly the listed methods and constructors.
template <class T>
class TestRecord : public BindingTest::ExternClassDouble<T> {
public:
    TestRecord(Interpreter *interpreter, std::vector<Method> methods, std::vector<Constructor> constructors)
        : interpreter(interpreter), constructors(std::move(constructors)) {
        for (const Method &method : methods) {
            ExternClassFunctionInfo &info = infos.emplace_back();
            info.name = method.name;
            info.num_args = static_cast<int16_t>(method.numArgs);
            info.setDefaults(method.defaults);
            results.push_back(method.resultClass);
            defaults.emplace_back(method.defaults);
        }
        for (const Constructor &constructor : this->constructors) constructorDefaults.emplace_back(constructor.defaults);
    }
    int get_num_functions() const override { return static_cast<int>(infos.size()); }
    int has_function(const char *name) const override {
        for (const ExternClassFunctionInfo &info : infos)
            if (strcmp(info.name.get(), name) == 0) return 1;
        return 0;
    }
    // Exactly that count, else the first of the name with a default text.
    int get_function(const char *name, int numArgs) override {
        for (size_t i = 0; i < infos.size(); i++)
            if (strcmp(infos[i].name.get(), name) == 0 && infos[i].num_args == numArgs) return static_cast<int>(i);
        for (size_t i = 0; i < infos.size(); i++)
            if (strcmp(infos[i].name.get(), name) == 0 && defaults[i].size()) return static_cast<int>(i);
        throwError("ExternClass::get_function(): can't find \"%s\" function with %d arguments in \"%s\" class\n", name,
                   numArgs, this->get_pointer_type().name());
    }
    const ExternClassFunctionInfo &get_function_info(int index) const override { return infos[index]; }
    ExternTypeId get_function_type(int index) const override {
        if (results[index] < 0) return ExternTypeId::get<int>();
        return interpreter->externClasses[results[index]].record->get_pointer_type();
    }
    int get_function_num_args(int index) const override { return infos[index].num_args; }
    const String &get_function_defaults(int index) const override { return defaults[index]; }
    int get_num_constructors() const override { return static_cast<int>(constructors.size()); }
    int get_constructor(int numArgs) override {
        for (size_t i = 0; i < constructors.size(); i++)
            if (constructors[i].numArgs == numArgs) return static_cast<int>(i);
        for (size_t i = 0; i < constructors.size(); i++)
            if (constructorDefaults[i].size()) return static_cast<int>(i);
        throwError("ExternClass::get_constructor(): can't find constructor with %d arguments\n", numArgs);
    }
    int get_constructor_num_args(int index) const override { return constructors[index].numArgs; }
    const String &get_constructor_defaults(int index) const override { return constructorDefaults[index]; }

private:
    Interpreter *interpreter;
    std::vector<ExternClassFunctionInfo> infos;
    std::vector<int> results;
    std::vector<String> defaults;
    std::vector<Constructor> constructors;
    std::vector<String> constructorDefaults;
};

// Native types the records stand for.
struct Picture {};
struct Model {};

class ClassFixture : public StatementTest::StatementFixture {
protected:
    ClassFixture() {
        // The two classes follow the library's.
        const int first = interpreter.getNumExternClasses();
        // Picture: 0 resize(w, h = 1), 1 getMesh() -> Model, 2 getWidth(), 3 resize(s);
        // constructors () and (w, h = "8").
        interpreter.addExternClass(
            "Picture", new TestRecord<Picture>(&interpreter,
                                           {{"resize", 2, ",1", -1}, {"getMesh", 0, "", first + 1}, {"getWidth", 0, "", -1},
                                            {"resize", 1, "", -1}, {"scaled", 1, "", first}},
                                           {{0, ""}, {2, ",8"}}));
        // Model: 0 clear(), 1 getImage() -> Picture, 2 count(), 3 lost() -> unregistered.
        interpreter.addExternClass("Model", new TestRecord<Model>(&interpreter,
                                                                {{"clear", 0, "", -1},
                                                                 {"getImage", 0, "", first},
                                                                 {"count", 0, "", -1}},
                                                                {{0, ""}}));
        image = interpreter.get_extern_class("Picture");
        mesh = interpreter.get_extern_class("Model");
    }
    // Declares and compiles the text, then lists only what the text after it appends.
    std::string after(const char *declarations, const char *text) {
        compileText(declarations);
        return compileText(text);
    }
    void expectListings(std::initializer_list<Golden> goldens) {
        for (const Golden &golden : goldens) {
            std::string listing;
            std::string message = ScriptTest::thrown([&] { listing = compileText(golden.text); });
            EXPECT_EQ(message, "") << golden.text;
            EXPECT_EQ(listing, golden.listing) << golden.text;
        }
    }
    int image = -1;
    int mesh = -1;
};

}  // namespace ClassTest
