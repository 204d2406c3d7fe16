#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// A table row's description as a test name: letters and digits kept, every run of anything else
// one '_', e.g. "console's UART" -> "console_s_UART".
std::string testNameOf(std::string_view description);

// Names the rows of INSTANTIATE_TEST_SUITE_P after their `name` member.
struct RowName {
    template <class Row> std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return testNameOf(info.param.name);
    }
};
