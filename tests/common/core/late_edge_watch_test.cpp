#include "LateEdgeWatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

// A run of 1 ms steps, each a level, `late` of every 100 played 60 µs late (beyond the 50 µs bound),
// the others on time; whether the thread had real time.
struct StepRun {
    int steps;
    int latePerHundred;
    bool realtime = false;
};

struct Case {
    const char* name;
    std::vector<StepRun> runs;
    int toldAtStep; // -1: never
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class LateEdgeWatchCases : public testing::TestWithParam<Case> {};

TEST_P(LateEdgeWatchCases, TellsOnceWhenASecondHasTooManyLateEdgesWithoutRealTime) {
    LateEdgeWatch watch;
    int told = -1;
    int tellings = 0;
    int played = 0;
    Nanos at = 1s;
    for (const StepRun& run : GetParam().runs) {
        for (int i = 0; i < run.steps; ++i, ++played, at += 1ms) {
            const bool late = i % 100 < run.latePerHundred;
            const PlayedStep step{
                static_cast<std::uint64_t>(i), {i % 2 == 0, 1ms, true}, at, at + (late ? 60us : 0us)};
            const std::string line = watch.played(step, run.realtime);
            if (!line.empty()) {
                ++tellings;
                told = played;
                EXPECT_NE(line.find("at 1 ms steps"), std::string::npos) << line;
                EXPECT_EQ(line.back(), '\n');
            }
        }
        at += 1s;
    }
    EXPECT_EQ(told, GetParam().toldAtStep);
    EXPECT_LE(tellings, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Seconds, LateEdgeWatchCases,
    testing::Values(Case{"on_time_never", {{5000, 0}}, -1}, Case{"five_percent_is_not_more", {{5000, 5}}, -1},
                    Case{"six_percent_when_the_second_closes", {{5000, 6}}, 1000},
                    Case{"said_once_per_program_run", {{3000, 50}, {3000, 50}}, 1000},
                    Case{"not_under_real_time", {{5000, 50, true}}, -1},
                    Case{"a_run_shorter_than_a_second_never", {{999, 50}, {999, 50}}, -1},
                    Case{"a_later_run_without_real_time", {{1500, 50, true}, {1500, 50}}, 2500}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A pulse's high has no length of its own: it is held to the bound of the step it opens (200 µs at
// 10 ms), so 150 µs is on time.
TEST(LateEdgeWatch, APulseIsHeldToItsStepsBound) {
    LateEdgeWatch watch;
    std::string told;
    Nanos at = 1s;
    for (int i = 0; i < 300; ++i, at += 10ms) {
        told += watch.played({static_cast<std::uint64_t>(2 * i),
                              {.level = true, .length = 0ms, .cycleStart = true, .boundLength = 10ms},
                              at,
                              at + 150us},
                             false);
        told += watch.played({static_cast<std::uint64_t>(2 * i + 1), {false, 10ms}, at, at + 150us}, false);
    }
    EXPECT_EQ(told, "");
}

} // namespace
