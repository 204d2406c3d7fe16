#include "GeneratorFixture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using pulmark::EntryMode;

namespace {

struct HalfCase {
    const char* period;
    const char* duty;
    int s1;
    int s2;
};

class PulmarkWaveHalves : public testing::TestWithParam<HalfCase> {};

} // namespace

// Three whole cycles, OFF pressed during the third: high for s1, low for s2, on an exact grid.
TEST_P(PulmarkWaveHalves, RunsHighForS1AndLowForS2) {
    const HalfCase& c = GetParam();
    Generator g;
    g.enter(EntryMode::Period, c.period);
    g.enter(EntryMode::Duty, c.duty);
    g.lines.clear();
    const double cycle = c.s1 + c.s2;
    g.at(2 * cycle + 0.5, [&] { g.engine.turnOff(); });
    g.engine.turnOn();

    EXPECT_EQ(g.engine.highMs().text(), QString::number(c.s1));
    EXPECT_EQ(g.engine.lowMs().text(), QString::number(c.s2));
    EXPECT_EQ(g.signal(), (LevelChanges{{0, 1},
                                        {c.s1, 0},
                                        {cycle, 1},
                                        {cycle + c.s1, 0},
                                        {2 * cycle, 1},
                                        {2 * cycle + c.s1, 0},
                                        {3 * cycle, 0}}));
    EXPECT_TRUE(g.lines.indicator());
}

INSTANTIATE_TEST_SUITE_P(PeriodAndDuty, PulmarkWaveHalves,
                         testing::Values(HalfCase{"5", "50", 3, 3}, HalfCase{"10", "25", 3, 8},
                                         HalfCase{"2", "1", 1, 2}, HalfCase{"7", "50", 4, 4},
                                         HalfCase{"500", "1", 5, 495}, HalfCase{"500", "99", 495, 5},
                                         // shares whose base-2 quotient would round one ms up
                                         HalfCase{"100", "15", 15, 85}, HalfCase{"100", "30", 30, 70},
                                         // nothing entered: 2 ms; no duty: 1 %
                                         HalfCase{"", "50", 1, 1}, HalfCase{"1", "50", 1, 1},
                                         HalfCase{"10", "", 1, 10}),
                         [](const testing::TestParamInfo<HalfCase>& info) {
                             return std::string("period") + info.param.period + "_duty" + info.param.duty;
                         });

TEST(PulmarkWaveEngine, OnWithoutAPeriodRunsTwoMillisecondsAndKeepsTheEntry) {
    Generator g;
    g.at(0.5, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(g.period.shown(), "  2");
    EXPECT_EQ(g.frequency.shown(), "     500");
    EXPECT_EQ(g.engine.periodMs().text(), "0");
    g.press("5"); // the next digit extends the kept entry
    EXPECT_EQ(g.engine.periodMs().text(), "05");
    EXPECT_EQ(g.frequency.shown(), "     200");
}

TEST(PulmarkWaveEngine, OnWithoutADutyRunsOnePercent) {
    Generator g;
    g.enter(EntryMode::Period, "10");
    g.enter(EntryMode::Duty, "");
    EXPECT_EQ(g.duty.shown(), " 0");
    g.at(0.5, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(g.duty.shown(), " 1");
    EXPECT_EQ(g.engine.dutyPercent().text(), "1");
    EXPECT_EQ(g.engine.highPercent().text(), "1");
    EXPECT_EQ(g.engine.lowPercent().text(), "99");
}

// The entry controls are off for exactly as long as the wave runs.
TEST(PulmarkWaveEngine, EntryIsDisabledWhileRunning) {
    Generator g;
    int changes = 0;
    g.engine.onStateChanged = [&] { ++changes; };
    bool enabledDuringRun = true, offDuringRun = true;
    g.at(1, [&] {
        enabledDuringRun = g.engine.controlsEnabled();
        offDuringRun = g.engine.offDown();
    });
    g.at(3, [&] { g.engine.turnOff(); });
    EXPECT_TRUE(g.engine.controlsEnabled());
    g.engine.turnOn();
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_FALSE(offDuringRun);
    EXPECT_TRUE(g.engine.controlsEnabled());
    EXPECT_TRUE(g.engine.offDown());
    EXPECT_EQ(changes, 2);
}

TEST(PulmarkWaveEngine, StartUpHighLowButtonsAndOffWhileIdle) {
    Generator g;
    EXPECT_EQ(g.lines.trace(), "open I1");
    g.engine.setSignalHigh();
    g.engine.setSignalHigh();
    EXPECT_TRUE(g.lines.signal());
    g.engine.turnOff(); // OFF while idle undoes a manual high
    g.engine.setSignalHigh();
    g.engine.setSignalLow();
    EXPECT_EQ(g.lines.trace(), "open I1 S1 S1 S0 I1 S1 S0");
}

// OFF during a high half: that half and the following low half complete; no further rising edge.
TEST(PulmarkWaveEngine, OffDuringAHighHalfCompletesTheCycle) {
    Generator g;
    g.enter(EntryMode::Period, "10");
    g.lines.clear();
    g.at(12, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(g.signal(), (LevelChanges{{0, 1}, {5, 0}, {10, 1}, {15, 0}, {20, 0}}));
    EXPECT_EQ(g.indicator(), (LevelChanges{{0, 1}, {20, 1}}));
    EXPECT_FALSE(g.lines.signal());
    EXPECT_TRUE(g.lines.indicator());
}

// ON while running nests a second loop with the same times inside the outer one's event handling;
// one OFF ends both, the inner first.
TEST(PulmarkWaveEngine, OnWhileRunningNestsAndOneOffEndsBoth) {
    Generator g;
    g.enter(EntryMode::Period, "5");
    g.lines.clear();
    int depthInside = 0;
    g.at(7, [&] { g.engine.turnOn(); });
    g.at(14, [&] { depthInside = g.engine.loopDepth(); });
    g.at(20, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(depthInside, 2);
    EXPECT_EQ(g.engine.loopDepth(), 0);
    EXPECT_EQ(g.signal(),
              (LevelChanges{{0, 1}, {3, 0}, {6, 1}, {9, 0}, {12, 1}, {15, 0}, {18, 1}, {21, 0}, {24, 0}}));
    EXPECT_EQ(g.indicator(), (LevelChanges{{0, 1}, {12, 1}, {24, 1}}));
    EXPECT_EQ(g.time.now(), 24ms);
}

// Ticks are handled once per cycle, after the low half, so each comes up to a cycle late; the level
// follows the parity of the clock's seconds at that moment.
TEST(PulmarkWaveEngine, IndicatorFollowsTheClockSecondsOncePerCycle) {
    Generator g; // the wall clock starts at 0 s
    g.enter(EntryMode::Period, "300");
    g.lines.clear();
    g.at(4500, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(g.indicator(), (LevelChanges{{0, 1}, {1200, 1}, {2100, 0}, {3000, 1}, {4200, 0}, {4500, 1}}));
    EXPECT_EQ(g.engine.secondsDigit().text(), "4");
    g.time.advance(5s); // stopped with OFF
    EXPECT_EQ(g.indicator().size(), 6u);
}

namespace {

// A blocking wait that wakes a fixed time after its deadline, as a real one does.
struct LateWaiter final : Waiter {
    LateWaiter(VirtualTime& time, Nanos late) : time(time), late(late) {}
    void waitUntil(Nanos deadline) override { time.waitUntil(deadline + late); }
    VirtualTime& time;
    Nanos late;
};

} // namespace

// Wake-up lateness within the tolerance is absorbed: the edges stay on the absolute grid. Beyond
// it, each half starts the schedule again from its own edge and lasts its full length.
TEST(PulmarkWaveEngine, ScheduleAbsorbsSmallLatenessAndRestartsAfterLargeLateness) {
    const std::pair<Nanos, LevelChanges> cases[] = {
        {150us, {{0, 1}, {5.15, 0}, {10.15, 1}, {15.15, 0}, {20.15, 1}, {25.15, 0}, {30.15, 0}}},
        {300us, {{0, 1}, {5.3, 0}, {10.6, 1}, {15.9, 0}, {21.2, 1}, {26.5, 0}, {31.8, 0}}},
    };
    for (const auto& [late, expected] : cases) {
        VirtualTime time;
        RecordingLines lines(time);
        SimField period(3, true), frequency(8, true), duty(2, true);
        LateWaiter waiter(time, late);
        pulmark::WaveEngine engine(lines, time, time, waiter, time, period, frequency, duty,
                                   QStringLiteral(","));
        engine.startUp();
        typeKeys(engine, "10");
        time.post(22ms, [&] { engine.turnOff(); });
        lines.clear();
        engine.turnOn();
        EXPECT_EQ(levelChanges(lines, RecordingLines::Op::Signal), expected)
            << "waking " << late.count() << " ns late";
    }
}

// A handler that holds the loop past the next scheduled start: the wave resumes from that moment
// with full halves rather than shortening them to catch up.
TEST(PulmarkWaveEngine, SlowEventHandlingRestartsTheSchedule) {
    Generator g;
    g.enter(EntryMode::Period, "10");
    g.lines.clear();
    g.at(3, [&] { g.time.waitUntil(g.time.now() + 7ms); });
    g.at(25, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(g.signal(), (LevelChanges{{0, 1}, {5, 0}, {17, 1}, {22, 0}, {27, 0}}));
}

// A port that vanishes mid-run: the loop keeps its timing and its event handling; line operations
// have no effect and nothing fails.
TEST(PulmarkWaveEngine, VanishingPortLeavesTheLoopRunning) {
    Generator g;
    g.enter(EntryMode::Period, "5");
    g.lines.clear();
    g.at(7, [&] { g.lines.vanish(); });
    g.at(20, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(g.signal(), (LevelChanges{{0, 1}, {3, 0}, {6, 1}, {9, 0}}));
    EXPECT_EQ(g.time.now(), 24ms);
    EXPECT_TRUE(g.engine.controlsEnabled());
    EXPECT_TRUE(g.engine.requestClose());
}

// An ON that arrives after the window has closed starts no wave (the OFF posted here only stops
// a faulty one).
TEST(PulmarkWaveEngine, CloseWhileIdleRunsTheShutdownSteps) {
    Generator g;
    g.engine.setSignalHigh();
    EXPECT_TRUE(g.engine.requestClose());
    EXPECT_EQ(g.lines.trace(), "open I1 S1 I0 S0 close");
    g.at(100, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(g.time.now(), Nanos(0));
    EXPECT_TRUE(g.engine.offDown());
}

// A close request while the wave runs: the cycle in progress completes, the loop unwinds, the
// window is asked to close again, and that close runs the shutdown steps. A late ON cannot hold
// the program in a new loop.
TEST(PulmarkWaveEngine, CloseWhileRunningStopsAtTheEndOfTheCycleThenShutsDown) {
    Generator g;
    g.enter(EntryMode::Period, "5");
    g.lines.clear();
    int closeReady = 0;
    bool closedAtOnce = true;
    g.engine.onCloseReady = [&] {
        ++closeReady;
        EXPECT_TRUE(g.engine.requestClose());
    };
    g.at(7, [&] { closedAtOnce = g.engine.requestClose(); });
    g.at(7, [&] { g.engine.turnOn(); });
    g.engine.turnOn();
    EXPECT_FALSE(closedAtOnce);
    EXPECT_EQ(closeReady, 1);
    EXPECT_EQ(g.signal(), (LevelChanges{{0, 1}, {3, 0}, {6, 1}, {9, 0}, {12, 0}}));
    EXPECT_EQ(g.lines.trace(), "I1 S1 S0 S1 S0 I0 S0 close");
    EXPECT_EQ(g.time.now(), 12ms);
    g.time.advance(3s); // the indicator timer was stopped too
    EXPECT_EQ(g.lines.ignored(), 0);
}

TEST(PulmarkWaveEngine, CloseDuringANestedRunEndsBothLoopsOnce) {
    Generator g;
    g.enter(EntryMode::Period, "5");
    g.lines.clear();
    int closeReady = 0;
    g.engine.onCloseReady = [&] {
        ++closeReady;
        EXPECT_EQ(g.engine.loopDepth(), 0);
        EXPECT_TRUE(g.engine.requestClose());
    };
    g.at(1, [&] { g.engine.turnOn(); });
    g.at(8, [&] { EXPECT_FALSE(g.engine.requestClose()); });
    g.engine.turnOn();
    EXPECT_EQ(closeReady, 1);
    EXPECT_EQ(g.lines.trace(), "I1 S1 S0 I1 S1 S0 I0 S0 close");
}
