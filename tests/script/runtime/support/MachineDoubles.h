#pragma once
// Doubles of the calls chosen at run time, for programs that run the real
// machine: each logs its call, so tests see the machine's own part
// (operands, checks, frames, refresh). With them come the values' and
// arrays' runtime doubles, without their machine double.
//
// This header DEFINES those functions: include it in exactly one source of a
// program.
#include <functional>
#include <string>
#include <vector>

#define ORVANEL_TEST_REAL_MACHINE
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/UserClass.h"
#include "tests/script/values/support/ArrayDouble.h"

namespace MachineTest {

using namespace Orvanel;

// Calls the doubles below saw, in order, and what a test wants them to do.
struct Doubles {
    std::vector<std::string> log;
    // A run-time call handler double runs this with the handler's name.
    std::function<void(const char *name, int position, Machine::CallStack &calls, ExecutionContext *context)> handler;
};
inline Doubles doubles;

}  // namespace MachineTest

namespace Orvanel {

// The run-time call handlers log their name and the depth they were
// entered at, then run the test's handler when it set one.
#define MACHINE_TEST_HANDLER(name)                                                                   \
    void Machine::name(int position, CallStack &calls, ExecutionContext *context) {                   \
        MachineTest::doubles.log.push_back(std::string(#name) + " at depth " + std::to_string(calls.depth)); \
        if (MachineTest::doubles.handler) MachineTest::doubles.handler(#name, position, calls, context);    \
    }
// The method-call handlers answer where the run goes on: the current
// frame's address, as the test's handler left it.
#define MACHINE_TEST_ADDRESS_HANDLER(name)                                                           \
    int Machine::name(int position, CallStack &calls, ExecutionContext *context) {                    \
        MachineTest::doubles.log.push_back(std::string(#name) + " at depth " + std::to_string(calls.depth)); \
        if (MachineTest::doubles.handler) MachineTest::doubles.handler(#name, position, calls, context);    \
        return calls.frames[calls.depth].address;                                                     \
    }
// A program that tests the real calls by run-time name or id defines
// ORVANEL_TEST_REAL_NAMED_CALLS before including this header.
#ifndef ORVANEL_TEST_REAL_NAMED_CALLS
MACHINE_TEST_HANDLER(do_callfd)
MACHINE_TEST_HANDLER(do_callft)
MACHINE_TEST_HANDLER(do_callccd)
MACHINE_TEST_HANDLER(do_callcfd)
MACHINE_TEST_HANDLER(do_gotod)
#endif
// A program that tests the real object-method calls and delete defines
// ORVANEL_TEST_REAL_USER_CALLS before including this header.
#ifndef ORVANEL_TEST_REAL_USER_CALLS
MACHINE_TEST_ADDRESS_HANDLER(do_callucf)
MACHINE_TEST_ADDRESS_HANDLER(do_callucfv)
MACHINE_TEST_ADDRESS_HANDLER(do_callthisv)
MACHINE_TEST_HANDLER(do_callcd)
#endif
#undef MACHINE_TEST_HANDLER
#undef MACHINE_TEST_ADDRESS_HANDLER

}  // namespace Orvanel
