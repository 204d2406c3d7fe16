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

PRINT_ROW_BY_NAME(Case)

class SpinWindowCases : public testing::TestWithParam<Case> {};

TEST_P(SpinWindowCases, FollowsHowLateTheMachineWakes) {
    SpinWindow spin(0us);
    for (const Wakes& w : GetParam().wakes)
        for (int i = 0; i < w.times; ++i)
            spin.wokeLate(w.lateness);
    EXPECT_EQ(spin.window(), GetParam().window);
}

constexpr int kForget = SpinWindow::kForget;

// The window is the peak lateness, a quarter more and the 10 µs margin; the peak fades by 1/kForget a
// wake-up, so after kForget wake-ups about 37 % of it is left (e^-1), after 5 kForget under 1 %.
INSTANTIATE_TEST_SUITE_P(
    Wakes, SpinWindowCases,
    testing::Values(
        Case{"nothing_seen_only_the_margin", {}, 10us}, Case{"covers_a_late_wake_at_once", {{40us}}, 60us},
        Case{"never_beyond_the_most", {{5ms}}, 2ms}, Case{"prompt_wakes_keep_it_small", {{4us, 5000}}, 15us},
        Case{"a_smaller_late_wake_never_narrows_it_at_once", {{800us}, {350us}}, 1009756ns},
        Case{"a_calm_run_narrows_it_to_what_the_machine_needs", {{1ms}, {20us, 5 * kForget}}, 35us},
        Case{"a_late_wake_now_and_then_holds_it",
             {{100us}, {5us, kForget / 8}, {100us}, {5us, kForget / 8}, {100us}},
             135us}),
    RowName());

TEST(SpinWindow, StartsFromWhatTheProcessHasSeen) {
    EXPECT_EQ(SpinWindow(80us).window(), 110us);
    EXPECT_EQ(SpinWindow().window(), SpinWindow::kUnknownLateness * 5 / 4 + SpinWindow::kMargin);
}

TEST(SpinWindow, ALeastHoldsUpToTheMost) {
    SpinWindow widest(0us, SpinWindow::kMost);
    for (int i = 0; i < 10 * kForget; ++i)
        widest.wokeLate(0us);
    EXPECT_EQ(widest.window(), 2ms);
    EXPECT_EQ(SpinWindow(0us, 5ms).window(), 2ms);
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

PRINT_ROW_BY_NAME(Sleep)

class SleepCases : public testing::TestWithParam<Sleep> {};

TEST_P(SleepCases, SleepsInEveryIntervalAndSpinsAtMostHalfOfIt) {
    const Sleep& c = GetParam();
    SpinWindow spin(0us, c.window);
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
