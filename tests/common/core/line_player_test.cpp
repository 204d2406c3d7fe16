#include "LinePlayer.h"
#include "RowNames.h"
#include "sim/RecordingLines.h"
#include "sim/VirtualTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

LineStep step(std::optional<bool> level, Nanos length, bool cycleStart = false) {
    return {level, length, cycleStart};
}

// The wave of the square-wave generator: 3 ms high, 8 ms low, each cycle beginning with its high half.
StepSource wave() {
    return stepList({step(true, 3ms, true), step(false, 8ms)}, 0);
}

// A player on virtual time, driven one runOnce() at a time as its thread would run it. `log` holds
// what reached the GUI thread, in order: "<index>@<played µs>" per step, "end" per end of a run.
class LinePlayerTest : public testing::Test {
protected:
    LinePlayerTest() {
        lines.open();
        lines.clear();
        player.onStep = [this](const PlayedStep& s) {
            log.push_back(std::to_string(s.index) + '@' + us(s.played));
        };
        player.onEnd = [this] { log.emplace_back("end"); };
    }

    static std::string us(Nanos t) { return std::to_string(t / 1us); }
    // The line operations with their times, e.g. "S1@10000 I0@11000".
    std::string edges() const {
        std::string out;
        for (const auto& e : lines.events()) {
            const bool signal = e.op == RecordingLines::Op::Signal;
            out += (out.empty() ? "" : " ") + std::string(signal ? "S" : "I") + (e.level ? "1@" : "0@") +
                   us(e.at);
        }
        return out;
    }

    VirtualTime time;
    RecordingLines lines{time};
    LinePlayer player{lines, time, time, time};
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

} // namespace

TEST(StepList, PlaysOnceOrRepeatsFromItsIndex) {
    const auto levels = [](StepSource source, int calls) {
        std::string out;
        for (int i = 0; i < calls; ++i) {
            const auto s = source();
            out += !s ? '.' : s->level.value_or(false) ? '1' : '0';
        }
        return out;
    };
    const std::vector<LineStep> list{step(true, 1ms), step(false, 1ms), step(true, 1ms)};
    EXPECT_EQ(levels(stepList(list), 5), "101..");
    EXPECT_EQ(levels(stepList(list, 1), 7), "1010101");
    EXPECT_EQ(levels(stepList(list, 0), 7), "1011011");
    EXPECT_EQ(levels(stepList({}, 0), 2), "..");
}

// The one lateness rule of all three generators.
struct LateEdge {
    const char* name;
    Nanos length;
    Nanos late;
    Nanos next; // from the edge's deadline
};

PRINT_ROW_BY_NAME(LateEdge)

class LateEdges : public testing::TestWithParam<LateEdge> {};

TEST_P(LateEdges, AreAbsorbedUpToTheBoundThenTheGridRestarts) {
    const LateEdge& e = GetParam();
    const Nanos due = 5s;
    EXPECT_EQ(deadlineAfter(due, due + e.late, e.length), due + e.next);
    // No interval is ever shortened by more than the bound.
    EXPECT_GE(deadlineAfter(due, due + e.late, e.length) - (due + e.late),
              e.length - lateEdgeBound(e.length));
}

INSTANTIATE_TEST_SUITE_P(Edges, LateEdges,
                         testing::Values(LateEdge{"on time", 10ms, 0us, 10ms},
                                         LateEdge{"early (kept on the grid)", 10ms, -30us, 10ms},
                                         LateEdge{"1 ms step, within 5 %", 1ms, 50us, 1ms},
                                         LateEdge{"1 ms step, beyond 5 %", 1ms, 51us, 1051us},
                                         LateEdge{"10 ms step, within 200 us", 10ms, 200us, 10ms},
                                         LateEdge{"10 ms step, beyond 200 us", 10ms, 201us, 10201us},
                                         LateEdge{"longest half, a second late", 299'970'000ms, 1s,
                                                  299'971'000ms},
                                         LateEdge{"zero length, on time", 0ms, 0us, 0ms},
                                         LateEdge{"zero length, late", 0ms, 1us, 1us}),
                         RowName());

TEST(LateEdgeBound, IsFivePercentUpTo200Microseconds) {
    EXPECT_EQ(lateEdgeBound(1ms), 50us);
    EXPECT_EQ(lateEdgeBound(4ms), 200us);
    EXPECT_EQ(lateEdgeBound(1h), 200us);
}

// Each level at its deadline, the steps reported only when the GUI thread gets to them, in order,
// and the end of a run that ends by itself after them.
TEST_F(LinePlayerTest, PlaysEachStepAtItsDeadlineAndReportsOnTheGuiThread) {
    player.play(10ms,
                stepList({step(true, 10ms), step(false, 10ms), step(std::nullopt, 10ms), step(true, 10ms)}));
    EXPECT_EQ(player.nextDeadline(), 10ms);
    // With no cycle to wait for, a queued indicator level is set where the run ends.
    player.setIndicatorAtCycleStart(false);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(player.runOnce());
    EXPECT_EQ(edges(), "S1@10000 S0@20000 S1@40000 I0@50000");
    EXPECT_FALSE(player.playing());
    EXPECT_FALSE(player.runOnce());
    EXPECT_TRUE(log.empty());
    time.processEvents();
    EXPECT_EQ(log, (Log{"0@10000", "1@20000", "2@30000", "3@40000", "end"}));
}

// A late edge within the bound leaves the grid alone; a stall beyond it plays the step that was due,
// late, and the grid starts again from there. No level is lost or made up for.
TEST_F(LinePlayerTest, StallsRestartTheGridWithoutLosingALevel) {
    player.play(10ms, stepList({step(true, 10ms), step(false, 10ms), step(true, 10ms), step(false, 10ms)}));
    time.advanceTo(10150us);
    player.runOnce();
    EXPECT_EQ(player.nextDeadline(), 20ms);
    player.runOnce();
    time.advanceTo(55ms);
    player.runOnce();
    EXPECT_EQ(player.nextDeadline(), 65ms);
    player.runOnce();
    EXPECT_EQ(edges(), "S1@10150 S0@20000 S1@55000 S0@65000");
}

// Steps of no length follow at once: a short pulse.
TEST_F(LinePlayerTest, StepsOfNoLengthFollowAtOnce) {
    player.play(10ms, stepList({step(true, 0ms), step(false, 10ms)}));
    player.runOnce();
    player.runOnce();
    EXPECT_EQ(edges(), "S1@10000 S0@10000");
    EXPECT_EQ(player.nextDeadline(), 20ms);
}

// A pulse's high, late within the bound of the step it opens, leaves that step on the grid.
TEST_F(LinePlayerTest, APulseIsHeldToTheBoundOfItsStep) {
    player.play(10ms, stepList({{.level = true, .length = 0ms, .cycleStart = true, .boundLength = 10ms},
                                step(false, 10ms),
                                step(true, 10ms)}));
    time.advanceTo(10150us);
    player.runOnce();
    player.runOnce();
    EXPECT_EQ(player.nextDeadline(), 20ms);
    player.runOnce();
    EXPECT_EQ(edges(), "S1@10150 S0@10150 S1@20000");
}

TEST_F(LinePlayerTest, StopBeforeTheFirstEdgePlaysNothing) {
    player.play(1h, wave());
    player.stop();
    EXPECT_FALSE(player.runOnce());
    EXPECT_EQ(player.nextDeadline(), std::nullopt);
    time.advance(2h);
    EXPECT_EQ(edges(), "");
    EXPECT_TRUE(log.empty());
}

// The longest half of the long-period generator, stopped an hour into its wait: the sleep ends at
// once and its edge never comes. The edge already played is reported before stop() returns.
TEST_F(LinePlayerTest, StopInTheMiddleOfALongWaitLeavesNoPendingEdge) {
    const Nanos half = 299'970'000ms;
    player.play(half, stepList({step(true, half), step(false, half)}, 0));
    player.runOnce();
    time.duringNextSleep([&] {
        time.advance(1h);
        player.stop();
        log.emplace_back("stopped");
    });
    EXPECT_TRUE(player.runOnce());
    EXPECT_EQ(time.now(), half + 1h);
    EXPECT_FALSE(player.runOnce());
    time.advance(3 * half);
    EXPECT_EQ(edges(), "S1@" + us(half));
    EXPECT_EQ(log, (Log{"0@" + us(half), "stopped"}));
}

// A stop that comes as the deadline passes, before the sleeping thread gets to run, still wins.
TEST_F(LinePlayerTest, AStopAsTheDeadlinePassesStillWins) {
    player.play(10ms, wave());
    time.duringNextSleep([&] {
        time.advanceTo(10ms + 1us);
        player.stop();
    });
    player.runOnce();
    EXPECT_EQ(edges(), "");
}

// Right after an edge: that edge is reported, once, before stop() returns, and nothing follows.
TEST_F(LinePlayerTest, StopRightAfterAnEdgeReportsItOnce) {
    player.play(0ms, wave());
    player.runOnce();
    player.stop();
    log.emplace_back("stopped");
    time.advance(1s);
    EXPECT_FALSE(player.runOnce());
    EXPECT_EQ(edges(), "S1@0");
    EXPECT_EQ(log, (Log{"0@0", "stopped"}));
}

// A new run started while the thread sleeps for the old one: the old deadline is not played.
TEST_F(LinePlayerTest, ANewRunReplacesTheOneAsleep) {
    player.play(10ms, stepList({step(true, 10ms)}));
    time.duringNextSleep([&] {
        time.advanceTo(8ms);
        player.play(7ms, stepList({step(false, 10ms)}));
    });
    player.runOnce();
    player.runOnce();
    EXPECT_EQ(edges(), "S0@8000");
}

// OFF during a high half: the cycle is played to its end, and the run ends where the next cycle
// would begin, with the levels queued for that moment set and no further rising edge.
TEST_F(LinePlayerTest, StopAtTheEndOfTheCycleFinishesTheCycleInProgress) {
    player.play(0ms, wave());
    player.runOnce(); // high at 0
    player.runOnce(); // low at 3 ms
    player.runOnce(); // high at 11 ms
    player.stopAtCycleEnd();
    player.setIndicatorAtCycleStart(false);
    player.runOnce(); // low at 14 ms
    EXPECT_TRUE(player.playing());
    player.runOnce(); // 22 ms: the end
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(edges(), "S1@0 S0@3000 S1@11000 S0@14000 I0@22000");
    time.processEvents();
    EXPECT_EQ(log, (Log{"0@0", "1@3000", "2@11000", "3@14000", "end"}));
}

// ON pressed again before that cycle ended: the wave goes on.
TEST_F(LinePlayerTest, ACancelledStopAtTheEndOfTheCycleLetsTheWaveGoOn) {
    player.play(0ms, wave());
    player.runOnce();
    player.stopAtCycleEnd();
    player.cancelStopAtCycleEnd();
    player.runOnce();
    player.runOnce();
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(edges(), "S1@0 S0@3000 S1@11000");
}

// The indicator changes only where a cycle begins, before that cycle's rising edge, in the order
// asked for; while nothing plays it changes at once, and a stop drops what was still waiting.
TEST_F(LinePlayerTest, IndicatorLevelsWaitForTheNextCycle) {
    player.play(0ms, wave());
    player.runOnce();
    player.setIndicatorAtCycleStart(false);
    player.setIndicatorAtCycleStart(true);
    player.runOnce();
    player.runOnce();
    EXPECT_EQ(edges(), "S1@0 S0@3000 I0@11000 I1@11000 S1@11000");
    lines.clear();
    player.setIndicatorAtCycleStart(false);
    player.stop();
    player.setIndicatorAtCycleStart(true);
    EXPECT_EQ(edges(), "I1@11000");
}

// A handler that stops the player still sees the steps that were played before, in order.
TEST_F(LinePlayerTest, AHandlerThatStopsThePlayerKeepsTheOrder) {
    player.onStep = [this](const PlayedStep& s) {
        log.push_back(std::to_string(s.index));
        if (s.index == 0)
            player.stop();
    };
    player.play(0ms, wave());
    player.runOnce();
    player.runOnce();
    time.processEvents();
    EXPECT_EQ(log, (Log{"0", "1"}));
    EXPECT_FALSE(player.playing());
}

// Reports still on their way when the player is destroyed (its window closed) are dropped.
TEST(LinePlayer, ReportsQueuedForAPlayerThatIsGoneAreDropped) {
    VirtualTime time;
    RecordingLines lines(time);
    int reports = 0;
    {
        LinePlayer player(lines, time, time, time);
        player.onStep = [&](const PlayedStep&) { ++reports; };
        player.play(0ms, wave());
        player.runOnce();
    }
    time.processEvents();
    EXPECT_EQ(reports, 0);
}

namespace {

// A GUI thread held up for 50 ms (a slow repaint, a busy machine) costs no edge: the timing thread
// plays on at its deadlines, and every step is reported afterwards, in order. An indicator level asked
// for at once while the run plays is set by the timing thread, between two steps.
TEST_F(LinePlayerTest, AGuiThreadHeldUpCostsNoEdge) {
    time.addTimingLoop(player);
    player.play(1ms, stepList({step(true, 1ms), step(false, 1ms)}, 0));
    player.setIndicator(false);
    time.waitUntil(50500us);
    EXPECT_TRUE(log.empty());
    std::string expected = "I0@0";
    for (int i = 1; i <= 50; ++i)
        expected += std::string(i % 2 ? " S1@" : " S0@") + std::to_string(i * 1000);
    EXPECT_EQ(edges(), expected);
    time.processEvents();
    ASSERT_EQ(log.size(), 50U);
    EXPECT_EQ(log.back(), "49@50000");
    player.stop();
    player.setIndicator(true);
    EXPECT_EQ(lines.events().back().op, RecordingLines::Op::Indicator);
    time.removeTimingLoop(player);
}

} // namespace
