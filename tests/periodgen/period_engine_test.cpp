#include "Keys.h"
#include "LineTrace.h"
#include "PeriodEngine.h"
#include "QtPrint.h"
#include "sim/RecordingLines.h"
#include "sim/VirtualTime.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using lunnick::PeriodEngine;
using lunnick::Unit;

namespace {

constexpr std::int64_t kLongestHalfMs = 299970000;

// A started generator on virtual time; the wall clock starts at a second ending in 0.
template <class Base = testing::Test> struct Started : Base {
    VirtualTime time{10h};
    RecordingLines lines{time};
    SimField display{4};
    PeriodEngine engine{lines, time, time, display};

    void SetUp() override {
        engine.startUp();
        lines.clear();
    }
};
using Lunnick = Started<>;

struct EntryCase {
    const char* keys;
    const char* text;  // value field
    const char* shown; // the four cells, ' ' = blank glyph
};
class LunnickKeypad : public Started<testing::TestWithParam<EntryCase>> {};

struct HalfPeriodCase {
    const char* name;
    const char* keys;
    Unit unit;
    std::int64_t halfMs;
    const char* shown;
};
class LunnickHalfPeriod : public Started<testing::TestWithParam<HalfPeriodCase>> {};

// A run stopped at `stopAt` leaves the phase flag `flag`; the next run first rises `firstRise` after ON.
struct PhaseCase {
    const char* name;
    Nanos stopAt;
    const char* flag;
    Nanos firstRise;
};
class LunnickPhase : public testing::TestWithParam<PhaseCase> {};

template <class Case> std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

} // namespace

TEST(LunnickStartUp, IdleWithRestingLevelsAndAZero) {
    VirtualTime t;
    RecordingLines l(t);
    SimField d(4);
    PeriodEngine e(l, t, t, d);
    e.startUp();
    EXPECT_EQ(l.trace(), "open S0 I1");
    EXPECT_EQ(d.shown(), QStringLiteral("   0"));
    EXPECT_EQ(e.entry().text(), QStringLiteral("0"));
    EXPECT_EQ(e.phase().text(), QStringLiteral("0"));
    EXPECT_FALSE(e.running());
    EXPECT_TRUE(e.controlsEnabled());
    EXPECT_EQ(e.unit(), Unit::Seconds);
    EXPECT_FALSE(e.halfPeriodTimer().isEnabled());
    EXPECT_FALSE(e.indicatorTimer().isEnabled());
    EXPECT_EQ(e.indicatorTimer().interval(), 1000);
}

TEST_P(LunnickKeypad, EntryAndDisplay) {
    const EntryCase& c = GetParam();
    engine.clearEntry();
    typeKeys(engine, c.keys);
    EXPECT_EQ(engine.entry().text(), QString::fromLatin1(c.text));
    EXPECT_EQ(display.shown(), QString::fromLatin1(c.shown));
    EXPECT_EQ(lines.trace(), "") << "entry never touches the lines";
}

INSTANTIATE_TEST_SUITE_P(Keys, LunnickKeypad,
                         testing::Values(EntryCase{"7", "07", "  07"}, EntryCase{"5", "05", "  05"},
                                         EntryCase{"50", "050", " 050"}, EntryCase{"500", "0500", "0500"},
                                         EntryCase{"5000", "05000", "5000"},
                                         EntryCase{"9999", "09999", "9999"}, EntryCase{"99999", "0", "   0"},
                                         EntryCase{"10000", "0", "   0"}, EntryCase{"0", "0", "   0"},
                                         EntryCase{"00007", "07", "  07"}, EntryCase{"999993", "03", "  03"},
                                         EntryCase{"123D", "0", "   0"}, EntryCase{"123D4", "04", "  04"},
                                         EntryCase{"D", "0", "   0"}),
                         [](const testing::TestParamInfo<EntryCase>& info) {
                             return std::string("keys_") + info.param.keys;
                         });

TEST_P(LunnickHalfPeriod, FromValueAndUnit) {
    const HalfPeriodCase& c = GetParam();
    engine.clearEntry();
    typeKeys(engine, c.keys);
    if (c.unit == Unit::Minutes)
        engine.selectMinutes();
    else
        engine.selectSeconds();
    engine.turnOn();
    EXPECT_EQ(engine.halfPeriodTimer().interval(), c.halfMs);
    EXPECT_TRUE(engine.halfPeriodTimer().isEnabled());
    EXPECT_TRUE(engine.indicatorTimer().isEnabled());
    EXPECT_EQ(display.shown(), QString::fromLatin1(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LunnickHalfPeriod,
    testing::Values(HalfPeriodCase{"seconds_7", "7", Unit::Seconds, 3500, "  07"},
                    HalfPeriodCase{"minutes_7", "7", Unit::Minutes, 210000, "  07"},
                    HalfPeriodCase{"seconds_nothing_entered", "", Unit::Seconds, 500, "   1"},
                    HalfPeriodCase{"minutes_nothing_entered", "", Unit::Minutes, 30000, "   1"},
                    HalfPeriodCase{"seconds_9999", "9999", Unit::Seconds, 4999500, "9999"},
                    HalfPeriodCase{"minutes_9999", "9999", Unit::Minutes, kLongestHalfMs, "9999"}),
    caseName<HalfPeriodCase>);

TEST_F(Lunnick, OnWithNothingEnteredRunsOneSecondAndKeepsTheEntryEmpty) {
    int notified = 0;
    engine.onStateChanged = [&] { ++notified; };
    engine.turnOn();
    EXPECT_EQ(display.shown(), QStringLiteral("   1"));
    EXPECT_EQ(engine.entry().text(), QStringLiteral("0"));
    EXPECT_TRUE(engine.running());
    EXPECT_FALSE(engine.controlsEnabled());
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(lines.trace(), "") << "ON leaves both lines alone";

    // Low for a half, then a half-period rhythm; the indicator follows the clock's seconds from 1 s on.
    time.advance(2500ms);
    EXPECT_EQ(lines.trace(), "S1 S0 I1 S1 S0 I0 S1");
    EXPECT_EQ(engine.secondsDigit().text(), QStringLiteral("2")) << "the digit the last indicator tick read";
    EXPECT_EQ(levelChanges(lines, RecordingLines::Op::Signal),
              (LevelChanges{{500, 1}, {1000, 0}, {1500, 1}, {2000, 0}, {2500, 1}}));

    engine.turnOff();
    EXPECT_TRUE(engine.controlsEnabled());
    typeKeys(engine, "3");
    EXPECT_EQ(engine.entry().text(), QStringLiteral("03"));
    EXPECT_EQ(display.shown(), QStringLiteral("  03"));
}

TEST_F(Lunnick, SecondOnKeepsTheRhythm) {
    typeKeys(engine, "7");
    engine.turnOn();
    time.advance(1200ms);
    engine.turnOn();
    time.advance(3800ms);
    engine.turnOn();
    time.advance(10500ms - 5000ms);
    EXPECT_EQ(levelChanges(lines, RecordingLines::Op::Signal),
              (LevelChanges{{3500, 1}, {7000, 0}, {10500, 1}}));
    // Nor is the indicator timer restarted: one tick every whole second.
    int ticks = 0;
    for (const auto& e : lines.events())
        if (e.op == RecordingLines::Op::Indicator) {
            ++ticks;
            EXPECT_EQ(e.at % 1s, 0ns);
        }
    EXPECT_EQ(ticks, 10);
}

// The phase flag outlives a run: stopped in a high half, the next run first completes the low
// half the flag owes, so its first rising edge comes a full period after ON; stopped in a low
// half, half a period after ON.
TEST_P(LunnickPhase, FlagCarriesAcrossRuns) {
    const PhaseCase& c = GetParam();
    VirtualTime t;
    RecordingLines l(t);
    SimField d(4);
    PeriodEngine e(l, t, t, d);
    e.startUp();
    e.turnOn();
    t.advance(c.stopAt);
    l.clear();
    e.turnOff();
    EXPECT_EQ(l.trace(), "S0 I1");
    EXPECT_EQ(e.phase().text(), QString::fromLatin1(c.flag));
    EXPECT_FALSE(e.halfPeriodTimer().isEnabled());
    EXPECT_FALSE(e.indicatorTimer().isEnabled());
    t.advance(5s);
    EXPECT_EQ(l.trace(), "S0 I1") << "nothing ticks while idle";

    const Nanos on = t.now();
    e.turnOn();
    t.advance(c.firstRise);
    const LevelChanges edges = levelChanges(l, RecordingLines::Op::Signal, on);
    ASSERT_FALSE(edges.empty());
    EXPECT_EQ(edges.back(), std::make_pair(static_cast<double>(c.firstRise / 1ms), 1));
    for (std::size_t k = 0; k + 1 < edges.size(); ++k)
        EXPECT_EQ(edges[k].second, 0);
}

INSTANTIATE_TEST_SUITE_P(Stops, LunnickPhase,
                         testing::Values(PhaseCase{"in_a_high_half", 700ms, "1", 1000ms},
                                         PhaseCase{"in_a_low_half", 1200ms, "0", 500ms}),
                         caseName<PhaseCase>);

TEST_F(Lunnick, HighButtonThenOnFromAFreshStart) {
    engine.setSignalHigh();
    EXPECT_EQ(lines.trace(), "S1");
    engine.turnOn();
    time.advance(500ms);
    EXPECT_EQ(lines.signalTrace(), "11") << "the first tick sets high again";
    EXPECT_EQ(engine.phase().text(), QStringLiteral("1"));
    time.advance(500ms);
    EXPECT_EQ(lines.signalTrace(), "110");
}

TEST_F(Lunnick, ManualLevelsWhileIdleAndOffUndoesThem) {
    engine.setSignalHigh();
    engine.setSignalLow();
    engine.setSignalHigh();
    engine.turnOff();
    EXPECT_EQ(lines.trace(), "S1 S0 S1 S0 I1");
    EXPECT_EQ(engine.phase().text(), QStringLiteral("0")) << "manual levels leave the phase alone";
}

TEST_F(Lunnick, UnitButtons) {
    int notified = 0;
    engine.onStateChanged = [&] { ++notified; };
    engine.selectMinutes();
    EXPECT_EQ(engine.unit(), Unit::Minutes);
    engine.selectMinutes();
    EXPECT_EQ(engine.unit(), Unit::Minutes);
    engine.selectSeconds();
    EXPECT_EQ(engine.unit(), Unit::Seconds);
    EXPECT_EQ(notified, 3);
}

namespace {

// The indicator timer would tick some 3e8 times over the years of virtual time below; it gets a
// clock of its own that never moves, so only the half-period timer runs.
class HalfPeriodTimerOnly final : public TimerFactory {
public:
    explicit HalfPeriodTimerOnly(VirtualTime& time) : time_(time) {}
    std::unique_ptr<Timer> createTimer() override {
        auto timer = first_ ? still_.createTimer() : time_.createTimer();
        if (!first_)
            first_ = timer.get();
        return timer;
    }
    const Timer* first() const { return first_; }

private:
    VirtualTime& time_;
    VirtualTime still_;
    const Timer* first_ = nullptr;
};

} // namespace

TEST(LunnickLongest, ThousandHalvesOfTheLongestPeriodStayOnTheGrid) {
    VirtualTime time;
    HalfPeriodTimerOnly timers(time);
    RecordingLines lines(time, 1100);
    SimField display(4);
    PeriodEngine engine(lines, time, timers, display);
    ASSERT_EQ(&engine.halfPeriodTimer(), timers.first());
    engine.startUp();
    typeKeys(engine, "9999");
    engine.selectMinutes();
    time.advance(123ms);
    const Nanos on = time.now();
    engine.turnOn();
    constexpr int kHalves = 1000;
    time.advance(std::chrono::milliseconds(kLongestHalfMs) * kHalves);

    const LevelChanges edges = levelChanges(lines, RecordingLines::Op::Signal, on);
    ASSERT_EQ(edges.size(), static_cast<std::size_t>(kHalves) + 1) << "start-up S0, then one per half";
    for (int k = 1; k <= kHalves; ++k) {
        const auto& [at, level] = edges[static_cast<std::size_t>(k)];
        ASSERT_EQ(at, static_cast<double>(kLongestHalfMs) * k) << "half " << k;
        ASSERT_EQ(level, k % 2) << "half " << k;
    }
}

TEST_F(Lunnick, CloseWhileRunning) {
    typeKeys(engine, "1");
    engine.turnOn();
    time.advance(2700ms);
    ASSERT_TRUE(lines.signal());
    lines.clear();
    engine.shutDown();
    EXPECT_EQ(lines.trace(), "I0 S0 close");
    EXPECT_FALSE(lines.isOpen());
    time.advance(10s);
    EXPECT_EQ(lines.trace(), "I0 S0 close");
    EXPECT_EQ(lines.ignored(), 0) << "no tick reaches the closed port";
}

TEST_F(Lunnick, PortVanishingMidRunLeavesTheRunGoing) {
    engine.turnOn();
    time.advance(1200ms);
    lines.vanish();
    const auto before = lines.events().size();
    time.advance(1000ms);
    EXPECT_EQ(engine.phase().text(), QStringLiteral("0"));
    time.advance(500ms);
    EXPECT_EQ(engine.phase().text(), QStringLiteral("1"));
    EXPECT_TRUE(engine.running());
    engine.turnOff();
    engine.shutDown();
    EXPECT_EQ(lines.events().size(), before);
    EXPECT_EQ(lines.ignored(), 4 + 2 + 3) << "ticks, OFF and shutdown all went nowhere";
}
