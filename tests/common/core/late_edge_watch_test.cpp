#include "LateEdgeWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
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

// A pulse's high has no length of its own: it is judged against the step it opens (5 % of 10 ms), so
// 400 µs is on time.
TEST(LateEdgeWatch, APulseIsJudgedAgainstItsStep) {
    LateEdgeWatch watch;
    std::string told;
    Nanos at = 1s;
    for (int i = 0; i < 300; ++i, at += 10ms) {
        told += watch.played({static_cast<std::uint64_t>(2 * i),
                              {.level = true, .length = 0ms, .cycleStart = true, .boundLength = 10ms},
                              at,
                              at + 400us},
                             false);
        told += watch.played({static_cast<std::uint64_t>(2 * i + 1), {false, 10ms}, at, at + 400us}, false);
    }
    EXPECT_EQ(told, "");
}

// Lunnick's 500 ms halves on a machine that wakes a millisecond late: no reason to warn; 30 ms late
// (beyond 5 % of a half) is.
TEST(LateEdgeWatch, LatenessIsJudgedAgainstTheStepItDelays) {
    for (const auto& [late, warned] : {std::pair{1ms, false}, std::pair{30ms, true}}) {
        LateEdgeWatch watch;
        std::string told;
        Nanos at = 1s;
        for (int i = 0; i < 20; ++i, at += 500ms)
            told += watch.played({static_cast<std::uint64_t>(i), {i % 2 == 0, 500ms, true}, at, at + late},
                                 false);
        EXPECT_EQ(!told.empty(), warned) << told;
        if (warned) {
            EXPECT_NE(told.find("at 500 ms steps: 2 of 2 edges"), std::string::npos) << told;
        }
    }
}

} // namespace
