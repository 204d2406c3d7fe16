#include "RowNames.h"
#include "SpinWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

// Wake-ups, each `lateness` late, `times` in a row.
struct Wakes {
    Nanos lateness;
    int times = 1;
};

struct Case {
    const char* name;
    std::vector<Wakes> wakes;
    Nanos window;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SpinWindowCases : public testing::TestWithParam<Case> {};

TEST_P(SpinWindowCases, FollowsHowLateTheMachineWakes) {
    SpinWindow spin;
    for (const Wakes& w : GetParam().wakes)
        for (int i = 0; i < w.times; ++i)
            spin.wokeLate(w.lateness);
    EXPECT_EQ(spin.window(), GetParam().window);
}

constexpr int kCalm = SpinWindow::kCalmWakes;

INSTANTIATE_TEST_SUITE_P(
    Wakes, SpinWindowCases,
    testing::Values(Case{"starts_at_the_least", {}, 200us},
                    Case{"prompt_wakes_leave_it", {{50us, 5000}}, 200us},
                    Case{"half_of_it_leaves_it", {{100us}}, 200us},
                    Case{"more_than_half_widens_it_to_twice_the_lateness", {{150us}}, 300us},
                    Case{"never_beyond_the_most", {{5ms}}, 2ms},
                    Case{"a_smaller_late_wake_never_narrows_it", {{800us}, {350us}}, 1600us},
                    Case{"a_calm_run_one_short_keeps_it", {{300us}, {10us, kCalm - 1}}, 600us},
                    Case{"a_calm_run_narrows_it_by_a_quarter", {{300us}, {10us, kCalm}}, 450us},
                    Case{"a_wake_past_a_quarter_starts_the_calm_run_again",
                         {{300us}, {10us, kCalm - 1}, {200us}, {10us, kCalm - 1}},
                         600us},
                    Case{"never_below_the_least", {{300us}, {10us, 10 * kCalm}}, 200us}),
    RowName());

} // namespace
