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
    // How many times the wake-ups above come in a row.
    int rounds = 1;
};

PRINT_ROW_BY_NAME(Case)

class SpinWindowCases : public testing::TestWithParam<Case> {};

TEST_P(SpinWindowCases, FollowsHowLateTheMachineWakes) {
    SpinWindow spin(0us);
    for (int round = 0; round < GetParam().rounds; ++round)
        for (const Wakes& w : GetParam().wakes)
            for (int i = 0; i < w.times; ++i)
                spin.wokeLate(w.lateness);
    EXPECT_EQ(spin.window(), GetParam().window);
}

constexpr int kRecent = static_cast<int>(SpinWindow::kRecent);
constexpr int kRelearn = static_cast<int>(SpinWindow::kRelearn);

// The window is the lateness followed, a quarter more and the 10 µs margin. Over the first kRelearn
// wake-ups that lateness is the latest seen; from then on, taken again every kRelearn wake-ups, at
// least the 99th percentile of the last kRecent (all but the latest 10 of 1024), and further where
// the later ones, all but the latest 5, would cost more than a quarter of a microsecond per wake-up.
INSTANTIATE_TEST_SUITE_P(
    Wakes, SpinWindowCases,
    testing::Values(
        Case{"nothing_seen_only_the_margin", {}, 10us},
        Case{"a_late_wake_while_it_learns_widens_it_at_once", {{40us}}, 60us},
        Case{"never_beyond_the_most", {{5ms}}, 2ms}, Case{"prompt_wakes_keep_it_small", {{4us, 5000}}, 15us},
        Case{"a_calm_run_narrows_it_to_what_the_machine_needs", {{1ms}, {20us, 2 * kRelearn}}, 35us},
        Case{"rare_late_wakes_leave_it_narrow", {{20us, 300}, {1ms}, {20us, 300}, {1ms}, {20us, 300}}, 35us},
        Case{"late_wakes_more_often_than_one_in_a_hundred_hold_it", {{5us, 19}, {100us}}, 135us, 60},
        Case{"a_machine_that_turns_slow_widens_it_within_a_relearning",
             {{5us, 2 * kRecent}, {300us, kRelearn}},
             385us},
        Case{"between_relearnings_it_holds", {{5us, 2 * kRecent}, {300us, kRelearn - 1}}, 16250ns},
        // 5 kept wake-ups late by 1 ms in 1024 cost 5 µs per wake-up at a window of 20 µs; the
        // afforded 256 µs over all of them leave 256/5 µs of each uncovered.
        Case{"late_wakes_that_cost_more_than_spinning_widen_it",
             {{20us, kRecent - 10}, {1ms, 10}},
             (1ms - Nanos(256us) / 5) * 5 / 4 + 10us},
        Case{"where_they_cost_little_it_stays_at_the_percentile",
             {{20us, kRecent - 8}, {100us, 3}, {2ms, 5}},
             35us},
        Case{"a_few_in_a_thousand_are_left_to_chance", {{20us, kRecent - 5}, {9ms, 5}}, 35us}),
    RowName());

TEST(SpinWindow, StartsFromWhatTheProcessHasSeenUntilItHasLearned) {
    EXPECT_EQ(SpinWindow().window(), SpinWindow::kUnknownLateness * 5 / 4 + SpinWindow::kMargin);
    SpinWindow spin(80us);
    EXPECT_EQ(spin.window(), 110us);
    for (int i = 1; i < kRelearn; ++i)
        spin.wokeLate(4us);
    EXPECT_EQ(spin.window(), 110us);
    spin.wokeLate(4us);
    EXPECT_EQ(spin.window(), 15us);
}

TEST(SpinWindow, ALeastHoldsUpToTheMost) {
    SpinWindow widest(0us, SpinWindow::kMost);
    for (int i = 0; i < 2 * kRecent; ++i)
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
