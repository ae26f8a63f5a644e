// Native calls: methods of native objects held by variables, elements,
// casts and call results, as statements (66) and in expressions (65),
// chains with one hidden variable per link, the dynamic call member,
// constructor choice for "new E(args)", "::name" and the messages.
#include "tests/script/compiler/ClassTestSupport.h"

namespace ClassTest {
namespace {

// Every test gets a new fixture, so hidden variables are numbered afresh in each one. Within a
// test the rows share one program and the numbers run on: the first is $3 in both Methods and
// Chains, and a new row that needs a hidden variable shifts the numbers in all rows after it.
class Native : public ClassFixture {
protected:
    // makeImage is given the type id of Picture *, which lets a member call follow its result.
    // twice has none and serves only the "::name" row.
    Native() {
        interpreter.addExternFunction("makeImage", new ExpressionTest::TestFunction(0, "", ExternTypeId::get<Picture *>()));
        interpreter.addExternFunction("twice", new ExpressionTest::TestFunction(1, ""));
        compileText("Picture img; Model msh; int x; Picture imgs[0]; Picture mk() { return img; }");
    }
};

// Arguments are pushed last first and the object after them, so resize(64, 32) pushes 32, 64, img.
// A call result cannot wait on the stack beneath the arguments: mk().resize(2) stores it in $4,
// pushes 2, then pushes $4. The cast is pushed directly in the statement but goes through $3 in
// the expression.
TEST_F(Native, Methods) {
    expectListings({
        {"img.resize(64, 32);", "\tpushconst int: 32\n\tpushconst int: 64\n\tpushvar img\n\tcallecfp Picture, 0\n"},
        // The method with exactly that count first.
        {"img.resize(64);", "\tpushconst int: 64\n\tpushvar img\n\tcallecfp Picture, 3\n"},
        {"x = img.getWidth();", "\tpushvar img\n\tcallecf Picture, 2\n\tpopvar x\n"},
        {"x = imgs[0].getWidth();", "\tpushconst int: 0\n\tarrayget imgs\n\tcallecf Picture, 2\n\tpopvar x\n"},
        {"imgs[1].resize(3);", "\tpushconst int: 3\n\tpushconst int: 1\n\tarrayget imgs\n\tcallecfp Picture, 3\n"},
        {"Picture(x).resize(1);", "\tpushconst int: 1\n\tpushvar x\n\tcallecfp Picture, 3\n"},
        {"x = Picture(x).getWidth();", "\tpushvar x\n\tpopvar $3\n\tpushvar $3\n\tcallecf Picture, 2\n\tpopvar x\n"},
        {"mk().resize(2);", "\tcallf mk\n\tpopvar $4\n\tpushconst int: 2\n\tpushvar $4\n\tcallecfp Picture, 3\n"},
        {"x = mk().getWidth();", "\tcallf mk\n\tpopvar $5\n\tpushvar $5\n\tcallecf Picture, 2\n\tpopvar x\n"},
        {"x = makeImage().getWidth();", "\tcallef makeImage\n\tpopvar $6\n\tpushvar $6\n\tcallecf Picture, 2\n\tpopvar x\n"},
        {"x = ::twice(2);", "\tpushconst int: 2\n\tcallef twice\n\tpopvar x\n"},
    });
}

// The numbers run on across the rows: $3 in the first, $4 and $5 in the second, $6 and $7 in the
// third. In the third, $7 is filled before the argument 1 is pushed.
TEST_F(Native, Chains) {
    expectListings({
        // Every link but the last keeps its result in a hidden variable of its own.
        {"img.getMesh().clear();",
         "\tpushvar img\n\tcallecf Picture, 1\n\tpopvar $3\n\tpushvar $3\n\tcallecfp Model, 0\n"},
        {"x = img.getMesh().getImage().getWidth();",
         "\tpushvar img\n\tcallecf Picture, 1\n\tpopvar $4\n\tpushvar $4\n\tcallecf Model, 1\n\tpopvar $5\n\tpushvar $5\n"
         "\tcallecf Picture, 2\n\tpopvar x\n"},
        {"img.getMesh().getImage().resize(1);",
         "\tpushvar img\n\tcallecf Picture, 1\n\tpopvar $6\n\tpushvar $6\n\tcallecf Model, 1\n\tpopvar $7\n"
         "\tpushconst int: 1\n\tpushvar $7\n\tcallecfp Picture, 3\n"},
    });
    // A chain too long to follow stops with a message.
    std::string text = "img";
    // Each pass adds two links, so 200 calls precede the final clear().
    for (int i = 0; i < 100; i++) text += ".getMesh().getImage()";
    text += ".clear();";
    const std::string message = failure(text.c_str());
    // rfind at position 0 tests only the start of the message. The prefix stops before "begin" or
    // "end", so either parser may be the one to report the depth.
    EXPECT_EQ(message.rfind("Interpreter::parse_extern_class_", 0), 0u) << message.substr(0, 120);
    EXPECT_NE(message.find("expression is nested too deeply in"), std::string::npos) << message.substr(0, 120);
}

// callcfd carries the count without the member name: 2 for "resize", 64, 64. As a statement it
// leaves a result that needs a pop, unlike callecfp. For new Picture(5) the missing second
// argument is filled with 8 and pushed before the 5.
TEST_F(Native, DynamicCallsAndConstructors) {
    expectListings({
        {"img.call(\"resize\", 64, 64);", "\tpushconst int: 64\n\tpushconst int: 64\n\tpushconst string: \"resize\"\n"
                                        "\tpushvar img\n\tcallcfd 2\n\tpop\n"},
        {"x = img.call(\"getWidth\");", "\tpushconst string: \"getWidth\"\n\tpushvar img\n\tcallcfd 0\n\tpopvar x\n"},
        {"Picture i2 = new Picture();", "\tcallecc Picture, 0\n\tpopvar i2\n"},
        // No constructor takes one argument: the first with a default text does.
        {"Picture i3 = new Picture(5);", "\tpushconst int: 8\n\tpushconst int: 5\n\tcallecc Picture, 1\n\tpopvar i3\n"},
        {"new Model();", "\tcallecc Model, 0\n\tpop\n"},
    });
}

TEST_F(Native, Failures) {
    expectFailures({
        {"x = img.getWidth().count();",
         "Interpreter::parse_extern_class_end(): unknown class type in \"getWidth().count()\" expression\n"},
        {"img.noSuch();", "Interpreter::parse_extern_class_begin(): unknown \"Picture\" class member \"noSuch\"\n"},
        {"img.getMesh().noSuch();", "Interpreter::parse_extern_class_begin(): unknown \"Model\" class member \"noSuch\"\n"},
        {"img.resize(1, 2, 3);", "Interpreter::parse_args(): too many arguments for function with 2 arguments\n"},
        {"new Picture(1, 2, 3);", "Interpreter::parse_args(): too many arguments for function with 2 arguments\n"},
        {"new Model(1);", "ExternClass::get_constructor(): can't find constructor with 1 arguments\n"},
        {"img.getWidth() 1;", "Interpreter::parse_extern_class_end(): can't parse \"getWidth() 1\" expression\n"},
    });
    // This message holds the type id's own name for the class, so the expected text is built from
    // the same name() call.
    EXPECT_EQ(failure("msh.clear(1);"), "ExternClass::get_function(): can't find \"clear\" function with 1 arguments in \"" +
                                           std::string(ExternTypeId::get<Model *>().name()) + "\" class\n");
}

}  // namespace
}  // namespace ClassTest
