#pragma once
// Checks a registered class against its constructor and row tables: the
// argument counts of the constructors and the rows' names and argument
// counts, all in registration order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/binding/ExternClass.h"
#include "script/runtime/Interpreter.h"

namespace CoreScriptsTest {

struct Row {
    std::string name;
    int numArgs;
};

inline void expectRows(Orvanel::Interpreter &interpreter, const char *className, const std::vector<int> &constructors,
                       const std::vector<Row> &rows) {
    SCOPED_TRACE(className);
    Orvanel::ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass(className));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->get_num_constructors(), static_cast<int>(constructors.size()));
    for (size_t i = 0; i < constructors.size(); i++)
        EXPECT_EQ(record->get_constructor_num_args(static_cast<int>(i)), constructors[i]) << i;
    ASSERT_EQ(record->get_num_functions(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(record->get_function_info(static_cast<int>(i)).name.get(), rows[i].name) << i;
        EXPECT_EQ(record->get_function_num_args(static_cast<int>(i)), rows[i].numArgs) << rows[i].name;
    }
}

}  // namespace CoreScriptsTest
