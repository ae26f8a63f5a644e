// The Expression class: the checks of a handle that failed to compile, the
// methods it forwards, removal on delete, and the state hooks (the id, in
// the stream's byte order) through a saved and restored program.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "script/library/Expression.h"
#include "tests/script/library/support/LibraryFixture.h"
#include "tests/script/runtime/support/ScriptFiles.h"

namespace Orvanel::LibraryTest {
namespace {

using ExpressionClassTest = LibraryTest;

TEST_F(ExpressionClassTest, AFailedCompileLeavesIdMinusOneAndEveryMethodThrowsItsOwnMessage) {
    std::unique_ptr<Expression> broken;
    ScriptTest::stderrOf([&] { broken = std::make_unique<Expression>("1 +", 0); });
    EXPECT_EQ(broken->isCompiled(), 0);
    const std::vector<std::pair<std::string, std::function<void()>>> methods = {
        {"setName", [&] { broken->setName("x"); }},
        {"getName", [&] { broken->getName(); }},
        {"isFunction", [&] { broken->isFunction("f", 0); }},
        {"getFunction", [&] { broken->getFunction("f", 0); }},
        {"isVariable", [&] { broken->isVariable("x"); }},
        {"setVariable", [&] { broken->setVariable("x", I(1)); }},
        {"getVariable", [&] { broken->getVariable("x"); }},
        {"run", [&] { broken->run(); }},
    };
    for (const auto &[name, call] : methods)
        EXPECT_EQ(ScriptTest::messageOf(call), "Expression::" + name + "(): bad expression\n");
    // Nothing to remove when it goes.
    EXPECT_EQ(ScriptTest::stderrOf([&] { broken.reset(); }), "");
}

TEST_F(ExpressionClassTest, ABlockIsReachedByNameAndRemovedWithItsHandle) {
    auto block = std::make_unique<Expression>("{ int x = 5; int twice(int v) { return v * 2; } }", 0);
    ASSERT_EQ(block->isCompiled(), 1);
    const int id = block->getID();
    EXPECT_EQ(describe(block->run()), "0");
    EXPECT_EQ(describe(block->getVariable("x")), "5");
    block->setVariable("x", I(9));
    EXPECT_EQ(describe(block->getVariable("x")), "9");
    EXPECT_EQ(block->isFunction("twice", 1), 1);
    EXPECT_GT(block->getFunction("twice", 1), 0);
    EXPECT_EQ(ScriptTest::messageOf([&] { block->getFunction("twice", 2); }),
              "Interpreter::getExpressionFunction(): can't find \"twice\" function with 2 arguments\n");
    const int codeStart = world.expressions[id].begin;
    block.reset();
    EXPECT_EQ(world.expressions[id].removed, 1);
    EXPECT_EQ(world.code.size(), codeStart);  // its code was the last
}

// The hook writes the id as one int32 in the stream's byte order; a restored
// program keeps the handle's id, so it still runs its expression.
TEST_F(ExpressionClassTest, TheStateHooksKeepTheId) {
    for (const int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        SCOPED_TRACE(order);
        auto made = std::make_unique<Expression>("{ int y = 4; }", 0);
        const uint8_t id = static_cast<uint8_t>(made->getID());
        Blob blob;
        blob.setByteOrder(order);
        Expression::saveState(&blob, made.get());
        const std::vector<uint8_t> bytes(blob.getData(), blob.getData() + blob.getSize());
        EXPECT_EQ(bytes, order == Stream::STREAM_LSB ? std::vector<uint8_t>({id, 0, 0, 0})
                                                      : std::vector<uint8_t>({0, 0, 0, id}));
        blob.seekSet(0);
        std::unique_ptr<Expression> restored(Expression::restoreState(&blob));
        EXPECT_EQ(restored->getID(), made->getID());
        // Both handles name one expression: the second removal is refused.
        restored.reset();
        EXPECT_EQ(ScriptTest::stderrOf([&] { made.reset(); }),
                  "Interpreter::removeExpression(): expression is already removed\n");
    }

    ScriptFilesTest::ScriptFiles files;
    const std::string path = files.write("kept.ovs", "Expression kept = new Expression(\"{ int z = 6; }\");\n"
                                                     "Expression sum = new Expression(\"20 + 22\");\n");
    ASSERT_EQ(world.load(path.c_str()), 1);
    Blob saved;
    ASSERT_EQ(world.save_state(&saved), 1);
    Interpreter copy;
    saved.seekSet(0);
    ASSERT_EQ(copy.restore_state(&saved), 1);
    copy.enterContext();
    for (const char *name : {"kept", "sum"}) {
        const auto *original = static_cast<Expression *>(world.getVariable(name).getExternClassObject(&world));
        auto *restored = static_cast<Expression *>(copy.getVariable(name).getExternClassObject(&copy));
        ASSERT_NE(restored, nullptr) << name;
        EXPECT_EQ(restored->getID(), original->getID()) << name;
    }
    auto *sum = static_cast<Expression *>(copy.getVariable("sum").getExternClassObject(&copy));
    EXPECT_EQ(describe(sum->run()), "42");
    copy.leaveContext();
}

}  // namespace
}  // namespace Orvanel::LibraryTest
