#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

// A table row's description as a test name: letters and digits kept, every run of anything else
// one '_', e.g. "console's UART" -> "console_s_UART".
std::string testNameOf(std::string_view description);

// The PrintTo of a table row type with a `name`: the row prints as its name. GoogleTest finds a
// PrintTo beside the row's type only, so each test file states it for its own row types.
#define PRINT_ROW_BY_NAME(Row)                                                                               \
    [[maybe_unused]] void PrintTo(const Row& row, std::ostream* os) {                                        \
        *os << row.name;                                                                                     \
    }

// Names the rows of INSTANTIATE_TEST_SUITE_P as they print. Every row type has a PrintTo beside it
// that prints the row's name (most by PRINT_ROW_BY_NAME), so that a test's name and its parameter in a
// failure or in the list of tests say the same, and a row type without one shows at once as bytes in its
// tests' names.
struct RowName {
    template <class Row> std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return testNameOf(testing::PrintToString(info.param));
    }
};
