// Document trees stop at DOCUMENT_MAX_DEPTH levels, and trees of that depth
// are read, written, copied and destroyed on a thread with a 1 MB stack, the
// stack of a script worker. Texts of 2 GiB or more are refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "documents/Json.h"
#include "documents/VeskNode.h"
#include "tests/documents/support/JsonVeskSupport.h"

using JsonVeskTest::captureErrors;
using Orvanel::Json;
using Orvanel::VeskNode;

namespace {

// The expected messages below spell the limit out as 256, so a new value means changing them too.
constexpr int DEPTH = Orvanel::DOCUMENT_MAX_DEPTH;

// Uses pthreads because std::thread has no way to set the stack size. The body is passed by
// address, which holds only because the thread is joined before this function returns. A failed
// ASSERT inside the body leaves the body alone, not the test.
void runOnSmallStack(const std::function<void()> &body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    auto entry = [](void *argument) -> void * {
        (*static_cast<const std::function<void()> *>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, entry, const_cast<std::function<void()> *>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// levels nested arrays, the innermost holding an object with a string.
std::string nestedJson(int levels) {
    // The object and its string are the two innermost levels, so levels must be at least 2. For 4
    // the text is [[{"k": "v"}]]: two arrays, the object, the string.
    return std::string(levels - 2, '[') + "{\"k\": \"v\"}" + std::string(levels - 2, ']');
}

// levels nested Vesk nodes, each with an argument.
std::string nestedVesk(int levels) {
    std::string text;
    for (int i = 0; i < levels; i++) text += "n <a=1> { ";
    for (int i = 0; i < levels; i++) text += "} ";
    return text;
}

}  // namespace

TEST(DocumentDepth, JsonAtTheLimitOnSmallStack) {
    runOnSmallStack([] {
        // Allocated on the heap so that the delete at the end destroys the tree at a chosen point,
        // still on the small stack.
        Json *json = new Json();
        ASSERT_EQ(json->parse(nestedJson(DEPTH).c_str()), 1);
        const std::string compact = json->getSubTree().get();
        // 254 arrays give 508 brackets and {"k":"v"} has 9 characters, 517 in total.
        EXPECT_EQ(compact.size(), 2 * (DEPTH - 2) + 9u);
        Json again;
        ASSERT_EQ(again.parse(json->getFormattedSubTree().get()), 1);
        EXPECT_EQ(again.getSubTree().get(), compact);
        Json copied(*json);
        EXPECT_EQ(copied.getSubTree().get(), compact);
        std::string path;
        for (int i = 0; i < DEPTH - 2; i++) path += "0/";
        EXPECT_STREQ(json->find((path + "k").c_str())->getString(), "v");
        EXPECT_EQ(json->find((path + "missing").c_str()), nullptr);
        delete json;
    });
}

TEST(DocumentDepth, JsonBeyondTheLimit) {
    Json json;
    std::string errors = captureErrors([&] { EXPECT_EQ(json.parse(nestedJson(DEPTH + 1).c_str()), 0); });
    EXPECT_EQ(errors, "Json::do_parse(): nesting depth is above 256\n");

    ASSERT_EQ(json.parse(nestedJson(DEPTH).c_str()), 1);
    std::string path;
    for (int i = 0; i < DEPTH - 2; i++) path += "0/";
    Json *deepest = json.find((path + "k").c_str());
    ASSERT_NE(deepest, nullptr);
    Json leaf;
    // The four refused additions print one line apiece. setVec2() needs two elements but stops at
    // the first refusal, so it adds one line, not two.
    errors = captureErrors([&] {
        EXPECT_EQ(deepest->addChild("x", 1), nullptr);
        EXPECT_EQ(deepest->addChild(&leaf), nullptr);
        deepest->setInt("y", 2);
        deepest->setVec2({});
        EXPECT_EQ(deepest->getNumChildren(), 0);
        // A copy of the whole tree does not fit below its own first level.
        json.getChild(0)->copy(json);
    });
    const std::string addRefused = "Json::addChild(): nesting depth is above 256\n";
    EXPECT_EQ(errors, addRefused + addRefused + addRefused + addRefused + "Json::copy(): nesting depth is above 256\n");
    EXPECT_EQ(json.getChild(0)->getNumChildren(), 1);
    EXPECT_EQ(leaf.getParent(), nullptr);
    // A subtree of two levels fits one level higher only.
    Json pair;
    pair.addChild("inner", 1);
    // The object at level 255 would put pair at 256 and inner at 257. One parent higher, at level
    // 254, inner lands on 256 and fits.
    errors = captureErrors([&] { EXPECT_EQ(deepest->getParent()->addChild(&pair), nullptr); });
    EXPECT_EQ(errors, addRefused);
    // pair is a local inside json's tree. Declared after json, it is destroyed first and detaches
    // itself, so json does not delete it.
    EXPECT_EQ(deepest->getParent()->getParent()->addChild(&pair), &pair);
}

TEST(DocumentDepth, VeskAtTheLimitOnSmallStack) {
    runOnSmallStack([] {
        VeskNode *node = new VeskNode();
        ASSERT_EQ(node->parse(nestedVesk(DEPTH).c_str()), 1);
        int levels = 1;
        for (const VeskNode *n = node; n->getChildren().size(); n = n->getChildren()[0]) levels++;
        EXPECT_EQ(levels, DEPTH);
        // Nothing has read the arguments, so there is one line for each of the 256 nodes.
        std::string errors = captureErrors([&] { node->printUnusedData("deep"); });
        size_t lines = 0;
        for (char c : errors) lines += c == '\n';
        EXPECT_EQ(lines, static_cast<size_t>(DEPTH));
        node->clearUnusedData();
        delete node;
    });
}

// A failed parse does not roll back: it returns 0, but the 256 levels read before the limit stay
// in the node.
TEST(DocumentDepth, VeskBeyondTheLimitKeepsWhatWasRead) {
    VeskNode node;
    std::string errors = captureErrors([&] { EXPECT_EQ(node.parse((nestedVesk(DEPTH + 1) + " tail").c_str()), 0); });
    EXPECT_EQ(errors, "VeskNode::do_parse(): nesting depth is above 256\n");
    int levels = 1;
    const VeskNode *n = &node;
    for (; n->getChildren().size(); n = n->getChildren()[0]) levels++;
    EXPECT_EQ(levels, DEPTH);
    // A text parsed into the deepest node cannot go below it.
    errors = captureErrors([&] { EXPECT_EQ(const_cast<VeskNode *>(n)->parse("m { k }"), 0); });
    EXPECT_EQ(errors, "VeskNode::do_parse(): nesting depth is above 256\n");
    EXPECT_STREQ(n->getType(), "m");
    EXPECT_EQ(n->getChildren().size(), 0);

    VeskNode braces;
    // The parser has to stop at the limit; a recursion for each of a million braces would overrun
    // the stack. One message shows that it gives up at once.
    errors = captureErrors([&] { EXPECT_EQ(braces.parse(std::string(1000000, '{').c_str()), 0); });
    EXPECT_EQ(errors, "VeskNode::do_parse(): nesting depth is above 256\n");
}

TEST(DocumentDepth, TextsOf2GiBAreRefused) {
    const std::string path = testing::TempDir() + "orvanel-huge-" + std::to_string(getpid());
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Extending the file by ftruncate() sets its size to 2147483648, one above INT_MAX, without
    // writing data. Where the file system refuses, the load checks are skipped.
    const bool sparse = ftruncate(fd, 1LL << 31) == 0;
    close(fd);
    if (sparse) {
        Json json;
        EXPECT_EQ(captureErrors([&] { EXPECT_EQ(json.load(path.c_str()), 0); }),
                  "Json::load(): can't load \"" + path + "\" file\n");
        VeskNode node;
        EXPECT_EQ(captureErrors([&] { EXPECT_EQ(node.load(path.c_str()), 0); }),
                  "VeskNode::load(): can't load \"" + path + "\" file\n");
    }
    unlink(path.c_str());
}
