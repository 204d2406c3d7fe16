#include "RowNames.h"
#include "SpinWindow.h"

#include <gtest/gtest.h>

#include <optional>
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
                    Case{"never_below_the_least", {{300us}, {10us, 10 * kCalm}}, 200us},
                    // A 2 ms window over 1 ms intervals is never slept into; calm wakes at the sleep's
                    // end (half an interval before the deadline) narrow it all the same.
                    Case{"a_window_wider_than_the_interval_narrows",
                         {{1500us}, {100us, kCalm}, {100us, kCalm}, {100us, kCalm}},
                         843750ns}),
    RowName());

TEST(SpinWindow, ARaisedLeastHoldsUpToTheMost) {
    SpinWindow widest(SpinWindow::kMost);
    for (int i = 0; i < 10 * kCalm; ++i)
        widest.wokeLate(0us);
    EXPECT_EQ(widest.window(), 2ms);
    EXPECT_EQ(SpinWindow(5ms).window(), 2ms);
}

// Where the sleep before a deadline ends: the thread is at 10 ms and last woke from a sleep at
// `lastWake`; the deadline is `deadline`; the window is `window` wide.
struct Sleep {
    const char* name;
    Nanos window;
    Nanos deadline;
    Nanos lastWake;
    std::optional<Nanos> end;
};

void PrintTo(const Sleep& c, std::ostream* os) {
    *os << c.name;
}

class SleepCases : public testing::TestWithParam<Sleep> {};

TEST_P(SleepCases, SleepsInEveryIntervalAndSpinsAtMostHalfOfIt) {
    const Sleep& c = GetParam();
    SpinWindow spin;
    while (spin.window() < c.window)
        spin.wokeLate(c.window / 2 + 1ns);
    ASSERT_EQ(spin.window(), c.window);
    EXPECT_EQ(spin.sleepEnd(10ms, c.deadline, c.lastWake), c.end);
}

constexpr Nanos kNow = 10ms;

INSTANTIATE_TEST_SUITE_P(
    Deadlines, SleepCases,
    testing::Values(
        Sleep{"the_window_before_the_deadline", 200us, kNow + 1ms, kNow, kNow + 800us},
        Sleep{"a_long_interval_sleeps_to_the_window", 2ms, kNow + 1s, kNow, kNow + 998ms},
        Sleep{"the_spin_never_covers_more_than_half", 2ms, kNow + 1ms, kNow, kNow + 500us},
        Sleep{"late_for_the_window_sleeps_half_of_what_is_left", 200us, kNow + 150us, kNow, kNow + 75us},
        Sleep{"nearly_at_the_deadline_still_sleeps", 200us, kNow + 10us, kNow, kNow + 20us},
        Sleep{"a_deadline_that_came_plays_at_once", 200us, kNow, kNow - 500us, std::nullopt},
        Sleep{"a_deadline_long_past_plays_at_once", 200us, kNow - 1s, kNow - 999us, std::nullopt},
        Sleep{"awake_too_long_sleeps_even_past_the_deadline", 200us, kNow, kNow - 1ms, kNow + 20us}),
    RowName());

} // namespace
