// The Socket and SSLSocket function tables: own rows in registration order,
// then the base's whole table (SSLSocket's holds Socket's inherited Stream
// rows too), and which entry a call by name and count reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/binding/ExternClass.h"
#include "script/binding/ExternClassFunctionInfo.h"
#include "script/runtime/Interpreter.h"

using namespace Orvanel;

namespace {

// Checks how a derived class's function table is laid out and searched. A class's own rows come
// first, and an entry for each row of its base's table follows, so SSLSocket's 12 rows and
// Socket's 92 make 104. This helper collects the leading names for comparison with a literal list,
// and the count passed in must not exceed the table's size. The second test then looks up
// functions by name and argument count to see which part of the table answers.
std::vector<std::string> ownNames(ExternClassBase *record, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) names.push_back(record->get_function_info(i).name.get());
    return names;
}

TEST(SocketClass, OwnRowsInOrderThenTheBaseTable) {
    Interpreter interpreter;
    ExternClassBase *socket = interpreter.getExternClass(interpreter.findExternClass("Socket"));
    ExternClassBase *ssl = interpreter.getExternClass(interpreter.findExternClass("SSLSocket"));
    ASSERT_EQ(interpreter.findExternClass("Socket"), 7);
    ASSERT_EQ(interpreter.findExternClass("SSLSocket"), 8);
    // The totals are asserted because the loops below index up to them. Socket's 92 are 19 rows of
    // its own and 73 inherited.
    ASSERT_EQ(socket->get_num_functions(), 92);
    ASSERT_EQ(ssl->get_num_functions(), 104);
    EXPECT_EQ(ownNames(socket, 19),
              (std::vector<std::string>{"open", "open", "close", "send", "recv", "bind", "listen",
                                        "listenMulticastGroup", "accept", "connect", "broadcast", "block", "nonblock",
                                        "nodelay", "getHost", "getPort", "getFD", "isReadyToRead", "isReadyToWrite"}));
    EXPECT_EQ(ownNames(ssl, 12),
              (std::vector<std::string>{"close", "accept", "connect", "handshake", "isCertificateVerified", "load",
                                        "parse", "isAvailable", "pending", "read", "write", "peek"}));
    // Only an own row carries a function. Inherited entries leave it null and refer to the base
    // instead.
    for (int i = 0; i < 12; i++) EXPECT_NE(ssl->get_function_info(i).function, nullptr) << i;
    // Entry i stands for row i - 12 of Socket: entry 12 points to row 0, the first "open", and
    // entry 103 to row 91. Name and argument count are repeated in the entry, so they must match
    // the row it points to.
    for (int i = 12; i < 104; i++) {
        const ExternClassFunctionInfo &entry = ssl->get_function_info(i);
        EXPECT_EQ(entry.function, nullptr) << i;
        EXPECT_EQ(entry.base_index, 0) << i;
        EXPECT_EQ(entry.function_index, i - 12) << i;
        EXPECT_STREQ(entry.name.get(), socket->get_function_info(i - 12).name.get()) << i;
        EXPECT_EQ(entry.num_args, socket->get_function_info(i - 12).num_args) << i;
    }
}

// Same name and count: the own row hides the inherited one. Another count
// reaches the inherited row, which runs on the same object.
TEST(SocketClass, SSLSocketRowsHideOrStandBesideInheritedOnes) {
    Interpreter interpreter;
    ExternClassBase *ssl = interpreter.getExternClass(interpreter.findExternClass("SSLSocket"));
    // "read" shows both outcomes: with 3 arguments it reaches SSLSocket's own row 9, with 2 an
    // inherited one. "readInt" and "getType" are not among Socket's own 19 names, so they come
    // from further up and arrive through Socket's table.
    const struct {
        const char *name;
        int numArgs;
        int index;  // -1: an inherited entry
    } lookups[] = {
        {"close", 0, 0},   {"accept", 1, 1},   {"connect", 0, 2}, {"isAvailable", 0, 7}, {"read", 3, 9},
        {"write", 3, 10},  {"read", 2, -1},    {"write", 2, -1},  {"getPort", 0, -1},    {"readInt", 0, -1},
        {"open", 2, -1},   {"getType", 0, -1},
    };
    for (const auto &lookup : lookups) {
        SCOPED_TRACE(std::string(lookup.name) + "/" + std::to_string(lookup.numArgs));
        const int index = ssl->get_function(lookup.name, lookup.numArgs);
        const ExternClassFunctionInfo &entry = ssl->get_function_info(index);
        EXPECT_STREQ(entry.name.get(), lookup.name);
        EXPECT_EQ(entry.num_args, lookup.numArgs);
        if (lookup.index >= 0) {
            EXPECT_EQ(index, lookup.index);
        } else {
            // Inherited entries start at 12, right after the own rows. The exact place is left
            // open, so a change in Socket's order does not fail this test.
            EXPECT_GE(index, 12);
        }
    }
}

}  // namespace
