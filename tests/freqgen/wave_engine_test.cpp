#include "GeneratorFixture.h"
#include "RowNames.h"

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

void PrintTo(const HalfCase& c, std::ostream* os) {
    *os << "period" << c.period << "_duty" << c.duty;
}

class WaveHalves : public testing::TestWithParam<HalfCase> {};

} // namespace

// Three whole cycles, OFF pressed during the third: high for s1, low for s2, on an exact grid. ON
// returns at once; the player plays the wave.
TEST_P(WaveHalves, RunsHighForS1AndLowForS2) {
    const HalfCase& c = GetParam();
    Generator g;
    g.enter(EntryMode::Period, c.period);
    g.enter(EntryMode::Duty, c.duty);
    g.lines.clear();
    const double cycle = c.s1 + c.s2;
    g.at(2 * cycle + 0.5, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(g.time.now(), Nanos(0));
    EXPECT_TRUE(g.engine.running());
    g.runUntilStopped();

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

INSTANTIATE_TEST_SUITE_P(PeriodAndDuty, WaveHalves,
                         testing::Values(HalfCase{"5", "50", 3, 3}, HalfCase{"10", "25", 3, 8},
                                         HalfCase{"2", "1", 1, 2}, HalfCase{"7", "50", 4, 4},
                                         HalfCase{"500", "1", 5, 495}, HalfCase{"500", "99", 495, 5},
                                         // shares whose base-2 quotient would round one ms up
                                         HalfCase{"100", "15", 15, 85}, HalfCase{"100", "30", 30, 70},
                                         // nothing entered: 2 ms; no duty: 1 %
                                         HalfCase{"", "50", 1, 1}, HalfCase{"1", "50", 1, 1},
                                         HalfCase{"10", "", 1, 10}),
                         RowName());

TEST(WaveEngine, OnWithoutAPeriodRunsTwoMillisecondsAndKeepsTheEntry) {
    Generator g;
    g.at(0.5, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    g.runUntilStopped();
    EXPECT_EQ(g.period.shown(), "  2");
    EXPECT_EQ(g.frequency.shown(), "     500");
    EXPECT_EQ(g.engine.periodMs().text(), "0");
    g.press("5"); // the next digit extends the kept entry
    EXPECT_EQ(g.engine.periodMs().text(), "05");
    EXPECT_EQ(g.frequency.shown(), "     200");
}

TEST(WaveEngine, OnWithoutADutyRunsOnePercent) {
    Generator g;
    g.enter(EntryMode::Period, "10");
    g.enter(EntryMode::Duty, "");
    EXPECT_EQ(g.duty.shown(), " 0");
    g.at(0.5, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    g.runUntilStopped();
    EXPECT_EQ(g.duty.shown(), " 1");
    EXPECT_EQ(g.engine.dutyPercent().text(), "1");
    EXPECT_EQ(g.engine.highPercent().text(), "1");
    EXPECT_EQ(g.engine.lowPercent().text(), "99");
}

// The entry controls are off for exactly as long as the wave runs; OFF goes down when pressed, and
// the controls come back when its cycle has ended.
TEST(WaveEngine, EntryIsDisabledWhileRunning) {
    Generator g;
    int changes = 0;
    QObject::connect(&g.engine, &pulmark::WaveEngine::stateChanged, [&] { ++changes; });
    bool enabledDuringRun = true, offDuringRun = true, enabledAfterOff = true;
    g.at(1, [&] {
        enabledDuringRun = g.engine.controlsEnabled();
        offDuringRun = g.engine.offDown();
    });
    g.at(3, [&] { g.engine.turnOff(); });
    g.at(3.5, [&] { enabledAfterOff = g.engine.controlsEnabled(); });
    EXPECT_TRUE(g.engine.controlsEnabled());
    g.engine.turnOn();
    EXPECT_EQ(g.runUntilStopped(), 4ms);
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_FALSE(offDuringRun);
    EXPECT_FALSE(enabledAfterOff);
    EXPECT_TRUE(g.engine.controlsEnabled());
    EXPECT_TRUE(g.engine.offDown());
    EXPECT_EQ(changes, 3);
}

TEST(WaveEngine, StartUpHighLowButtonsAndOffWhileIdle) {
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

// OFF at any moment of a cycle: that cycle completes, then the line is low and the indicator high;
// no further rising edge. An OFF that comes with the next cycle's first edge is one cycle later.
TEST(WaveEngine, OffAtAnyMomentCompletesTheCycleInProgress) {
    const std::pair<double, double> cases[] = {{0, 10}, {0.5, 10},  {4.99, 10}, {5, 10},
                                               {7, 10}, {9.99, 10}, {10, 20},   {12, 20}};
    for (const auto& [offAt, stopAt] : cases) {
        Generator g;
        g.enter(EntryMode::Period, "10");
        g.lines.clear();
        g.at(offAt, [&] { g.engine.turnOff(); });
        g.engine.turnOn();
        g.runUntilStopped(10us);
        LevelChanges expected{{0, 1}, {5, 0}};
        if (stopAt == 20)
            expected.insert(expected.end(), {{10, 1}, {15, 0}});
        expected.emplace_back(stopAt, 0);
        EXPECT_EQ(g.signal(), expected) << "OFF at " << offAt;
        EXPECT_EQ(g.indicator(), (LevelChanges{{0, 1}, {stopAt, 1}})) << "OFF at " << offAt;
        EXPECT_FALSE(g.lines.signal());
        EXPECT_TRUE(g.lines.indicator());
    }
}

// ON while running goes on with the same times, raising the indicator where the next cycle begins;
// one OFF stops it. An ON after OFF in the same cycle takes the OFF back.
TEST(WaveEngine, OnWhileRunningGoesOnAndOneOffEndsIt) {
    Generator g;
    g.enter(EntryMode::Period, "5");
    g.lines.clear();
    g.at(7, [&] { g.engine.turnOn(); });
    g.at(13, [&] { g.engine.turnOff(); });
    g.at(14, [&] { g.engine.turnOn(); });
    g.at(20, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(g.runUntilStopped(), 24ms);
    EXPECT_EQ(g.engine.highMs().text(), "3");
    EXPECT_EQ(g.signal(),
              (LevelChanges{{0, 1}, {3, 0}, {6, 1}, {9, 0}, {12, 1}, {15, 0}, {18, 1}, {21, 0}, {24, 0}}));
    EXPECT_EQ(g.indicator(), (LevelChanges{{0, 1}, {12, 1}, {18, 1}, {24, 1}}));
}

// Each tick takes the clock's seconds when it comes; the line follows their parity where the next
// cycle begins, so up to a cycle late.
TEST(WaveEngine, IndicatorFollowsTheClockSecondsAtCycleStarts) {
    Generator g(0ms);
    g.enter(EntryMode::Period, "350");
    g.lines.clear();
    g.at(4400, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    g.runUntilStopped(1ms);
    EXPECT_EQ(g.indicator(), (LevelChanges{{0, 1}, {1050, 1}, {2100, 0}, {3150, 1}, {4200, 0}, {4550, 1}}));
    EXPECT_EQ(g.engine.secondsDigit().text(), "4");
    g.time.advance(5s); // stopped with OFF
    EXPECT_EQ(g.indicator().size(), 6u);
}

// Wake-up lateness within the bound (200 µs at 5 ms halves) is absorbed: the edges stay on the
// grid. Beyond it, each half starts the grid again from its own edge and lasts its full length.
TEST(WaveEngine, ScheduleAbsorbsSmallLatenessAndRestartsAfterLargeLateness) {
    const std::pair<Nanos, LevelChanges> cases[] = {
        {150us, {{0.15, 1}, {5.15, 0}, {10.15, 1}, {15.15, 0}, {20.15, 1}, {25.15, 0}, {30.15, 0}}},
        {300us, {{0.3, 1}, {5.6, 0}, {10.9, 1}, {16.2, 0}, {21.5, 1}, {26.8, 0}, {32.1, 0}}},
    };
    for (const auto& [late, expected] : cases) {
        Generator g;
        g.wakeLateness = late;
        g.press("10");
        g.at(22, [&] { g.engine.turnOff(); });
        g.lines.clear();
        g.engine.turnOn();
        g.time.advance(40ms);
        EXPECT_FALSE(g.engine.running());
        LevelChanges edges;
        for (const RecordingLines::Event& e : g.lines.events())
            if (e.op == RecordingLines::Op::Signal)
                edges.emplace_back(std::round(std::chrono::duration<double, std::micro>(e.at).count()) / 1000,
                                   e.level);
        EXPECT_EQ(edges, expected) << "waking " << late.count() << " ns late";
    }
}

// A handler that holds the GUI thread for longer than a cycle leaves the wave alone: the edges keep
// their grid while it runs.
TEST(WaveEngine, SlowEventHandlingLeavesTheWaveOnItsGrid) {
    Generator g;
    g.enter(EntryMode::Period, "10");
    g.lines.clear();
    g.at(3, [&] { g.time.waitUntil(g.time.now() + 14ms); });
    g.at(22, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    g.runUntilStopped();
    EXPECT_EQ(g.signal(), (LevelChanges{{0, 1}, {5, 0}, {10, 1}, {15, 0}, {20, 1}, {25, 0}, {30, 0}}));
}

// The GUI thread is busy when the last cycle ends: no edge follows it, and OFF's steps come when the
// end is reported.
TEST(WaveEngine, AReportHandledLateStillEndsTheWaveAtTheCycleEnd) {
    Generator g;
    g.enter(EntryMode::Period, "10");
    g.lines.clear();
    g.at(3, [&] { g.engine.turnOff(); });
    g.at(8, [&] { g.time.waitUntil(17ms); });
    g.engine.turnOn();
    g.runUntilStopped();
    EXPECT_EQ(g.signal(), (LevelChanges{{0, 1}, {5, 0}, {17, 0}}));
    EXPECT_EQ(g.indicator(), (LevelChanges{{0, 1}, {17, 1}}));
}

// A port that vanishes mid-run: the wave keeps its timing; line operations have no effect and
// nothing fails.
TEST(WaveEngine, VanishingPortLeavesTheWaveRunning) {
    Generator g;
    g.enter(EntryMode::Period, "5");
    g.lines.clear();
    g.at(7, [&] { g.lines.vanish(); });
    g.at(20, [&] { g.engine.turnOff(); });
    g.engine.turnOn();
    EXPECT_EQ(g.runUntilStopped(), 24ms);
    EXPECT_EQ(g.signal(), (LevelChanges{{0, 1}, {3, 0}, {6, 1}}));
    EXPECT_TRUE(g.engine.controlsEnabled());
    EXPECT_TRUE(g.engine.requestClose());
}

// An ON that arrives after the window has closed starts no wave.
TEST(WaveEngine, CloseWhileIdleRunsTheShutdownSteps) {
    Generator g;
    g.engine.setSignalHigh();
    EXPECT_TRUE(g.engine.requestClose());
    EXPECT_EQ(g.lines.trace(), "open I1 S1 I0 S0 close");
    g.engine.turnOn();
    EXPECT_FALSE(g.engine.running());
    EXPECT_TRUE(g.engine.offDown());
    g.time.advance(100ms);
    EXPECT_EQ(g.lines.trace(), "open I1 S1 I0 S0 close");
}

// A close request while the wave runs: the cycle in progress completes, the window is asked to close
// again, and that close runs the shutdown steps. A late ON cannot keep the wave going.
TEST(WaveEngine, CloseWhileRunningStopsAtTheEndOfTheCycleThenShutsDown) {
    Generator g;
    g.enter(EntryMode::Period, "5");
    g.lines.clear();
    int closeReady = 0;
    bool closedAtOnce = true;
    QObject::connect(&g.engine, &pulmark::WaveEngine::closeReady, [&] {
        ++closeReady;
        EXPECT_FALSE(g.engine.running());
        EXPECT_TRUE(g.engine.requestClose());
    });
    g.at(7, [&] { closedAtOnce = g.engine.requestClose(); });
    g.at(7, [&] { g.engine.turnOn(); });
    g.engine.turnOn();
    EXPECT_EQ(g.runUntilStopped(), 12ms);
    EXPECT_FALSE(closedAtOnce);
    EXPECT_EQ(closeReady, 1);
    EXPECT_EQ(g.signal(), (LevelChanges{{0, 1}, {3, 0}, {6, 1}, {9, 0}, {12, 0}}));
    EXPECT_EQ(g.lines.trace(), "I1 S1 S0 S1 S0 I0 S0 close");
    g.time.advance(3s); // the indicator timer and the player were stopped too
    EXPECT_EQ(g.lines.ignored(), 0);
}

TEST(WaveEngine, CloseAfterOnWhileRunningEndsTheWaveOnce) {
    Generator g;
    g.enter(EntryMode::Period, "5");
    g.lines.clear();
    int closeReady = 0;
    QObject::connect(&g.engine, &pulmark::WaveEngine::closeReady, [&] {
        ++closeReady;
        EXPECT_TRUE(g.engine.requestClose());
    });
    g.at(1, [&] { g.engine.turnOn(); });
    g.at(8, [&] { EXPECT_FALSE(g.engine.requestClose()); });
    g.engine.turnOn();
    g.runUntilStopped();
    EXPECT_EQ(closeReady, 1);
    EXPECT_EQ(g.lines.trace(), "I1 S1 S0 I1 S1 S0 I0 S0 close");
}

// OFF and then a close request in the same cycle: OFF's steps, then the shutdown steps.
TEST(WaveEngine, OffThenCloseInOneCycleRunsBothInOrder) {
    Generator g;
    g.enter(EntryMode::Period, "5");
    g.lines.clear();
    QObject::connect(&g.engine, &pulmark::WaveEngine::closeReady,
                     [&] { EXPECT_TRUE(g.engine.requestClose()); });
    g.at(1, [&] { g.engine.turnOff(); });
    g.at(2, [&] { EXPECT_FALSE(g.engine.requestClose()); });
    g.engine.turnOn();
    EXPECT_EQ(g.runUntilStopped(), 6ms);
    EXPECT_EQ(g.lines.trace(), "I1 S1 S0 S0 I1 I0 S0 close");
}
