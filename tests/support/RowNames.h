#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// A table row's description as a test name: letters and digits kept, every run of anything else
// one '_', e.g. "console's UART" -> "console_s_UART".
std::string testNameOf(std::string_view description);

// Names the rows of INSTANTIATE_TEST_SUITE_P as they print. Every row type has a PrintTo beside it
// that prints the row's name, so that a test's name and its parameter in a failure or in the list of
// tests say the same, and a row type without one shows at once as bytes in its tests' names.
struct RowName {
    template <class Row> std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return testNameOf(testing::PrintToString(info.param));
    }
};
