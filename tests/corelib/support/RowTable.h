#pragma once
// A class record's own rows checked against a table: name, argument count,
// default-argument text and result identity, in registration order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/binding/ExternClass.h"
#include "script/binding/ExternClassFunctionInfo.h"
#include "core/String.h"
#include "script/binding/ExternTypeId.h"

namespace RowTableTest {

// The result identities that most of the tables name.
const Orvanel::ExternTypeId INT = Orvanel::ExternTypeId::get<int>();
const Orvanel::ExternTypeId BOOL = Orvanel::ExternTypeId::get<bool>();
const Orvanel::ExternTypeId FLOAT = Orvanel::ExternTypeId::get<float>();
const Orvanel::ExternTypeId NONE = Orvanel::ExternTypeId::get<void>();
const Orvanel::ExternTypeId CHARS = Orvanel::ExternTypeId::get<const char *>();
const Orvanel::ExternTypeId STACK_TEXT = Orvanel::ExternTypeId::get<Orvanel::StringStack<256>>();

struct Row {
    std::string name;
    int numArgs;
    std::string defaults;
    Orvanel::ExternTypeId result;
};

inline void expectRows(Orvanel::ExternClassBase *record, const std::vector<Row> &rows) {
    ASSERT_EQ(record->get_num_functions(), static_cast<int>(rows.size()));
    for (int i = 0; i < record->get_num_functions(); i++) {
        const Orvanel::ExternClassFunctionInfo &row = record->get_function_info(i);
        SCOPED_TRACE(std::to_string(i) + " " + rows[i].name);
        EXPECT_EQ(row.name.get(), rows[i].name);
        EXPECT_EQ(row.num_args, rows[i].numArgs);
        EXPECT_EQ(row.getDefaults().get(), rows[i].defaults);
        EXPECT_TRUE(row.type == rows[i].result) << row.type.name() << " vs " << rows[i].result.name();
        EXPECT_EQ(row.base_index, -1);
    }
}

}  // namespace RowTableTest
