// Script-facing errors: formatted into the thread's own buffer and thrown as text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "script/runtime/ThrowError.h"

using namespace Orvanel;

namespace {

// Returns a copy of the text, so a result stays valid when a later error reuses the buffer. If
// nothing is thrown, the marker text comes back and the comparison fails.
std::string caught(const std::function<void()> &raise) {
    try {
        raise();
    } catch (const char *message) {
        return message;
    }
    return "(nothing thrown)";
}

TEST(ThrowErrorTest, FormatsTheMessageAndThrowsItsCharacters) {
    EXPECT_EQ(caught([] { throwError("Interpreter::runFunction(): bad function id %d\n", 42); }),
              "Interpreter::runFunction(): bad function id 42\n");
    EXPECT_EQ(caught([] { throwError("%s:%d: %s", "a.os", 7, "text"); }), "a.os:7: text");
    // With the two brackets the message is 5002 characters, and it must arrive uncut.
    std::string longText(5000, 'z');
    EXPECT_EQ(caught([&] { throwError("<%s>", longText.c_str()); }), "<" + longText + ">");
}

TEST(ThrowErrorTest, ThrownTypeIsAPlainCharPointerIntoTheThreadBuffer) {
    const char *first = nullptr;
    try {
        throwError("one");
    } catch (char *message) {
        // A char * handler does not match a thrown const char *, so this catch also pins the type
        // as non-const.
        first = message;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "one");
    // The same buffer serves the next error of the thread.
    try {
        throwError("two");
    } catch (const char *message) {
        EXPECT_EQ(message, first);
        EXPECT_STREQ(first, "two");
    }
}

TEST(ThrowErrorTest, AMessageCanBeRethrownThroughItsOwnBuffer) {
    try {
        throwError("inner %d", 1);
    } catch (const char *message) {
        // The argument points into the buffer being written, so its text must be read before it is
        // overwritten.
        EXPECT_EQ(caught([&] { throwError("outer: %s", message); }), "outer: inner 1");
    }
}

TEST(ThrowErrorTest, EachThreadHasItsOwnBuffer) {
    const char *mainBuffer = nullptr;
    try {
        throwError("main");
    } catch (const char *message) {
        mainBuffer = message;
    }
    std::string workerText;
    const char *workerBuffer = nullptr;
    std::thread worker([&] {
        try {
            throwError("worker %s", "thread");
        } catch (const char *message) {
            // The text is copied while the worker still runs, as its buffer may end with the
            // thread; afterwards only the address is compared.
            workerText = message;
            workerBuffer = message;
        }
    });
    worker.join();
    EXPECT_EQ(workerText, "worker thread");
    EXPECT_NE(workerBuffer, mainBuffer);
    EXPECT_STREQ(mainBuffer, "main");
}

}  // namespace
