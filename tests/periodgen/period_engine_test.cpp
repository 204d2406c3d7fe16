#include "Keys.h"
#include "LineTrace.h"
#include "PeriodEngine.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "sim/SimField.h"
#include "sim/VirtualRig.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using lunnick::Unit;

namespace {

constexpr std::int64_t kLongestHalfMs = 299970000;

// A generator on virtual time. timers: the engine's GUI timers (the indicator), by default on the same
// virtual time.
struct Rig : VirtualRig {
    explicit Rig(Nanos wallStart = Nanos(0), TimerFactory* timers = nullptr)
        : VirtualRig(wallStart), engine(lines, time, timers ? *timers : time, player, display) {}

    // From now on `flags` gets the phase flag as each reported half leaves it.
    void watchPhase() {
        player.onStep = [this, engineStep = player.onStep](const PlayedStep& s) {
            engineStep(s);
            flags += engine.phase().text().toStdString();
        };
    }

    SimField display{4};
    lunnick::PeriodEngine engine;
    std::string flags;
};

// A started generator; the wall clock starts at a second ending in 0.
template <class Base = testing::Test> struct Started : Base, Rig {
    Started() : Rig(10h) {}
    void SetUp() override {
        engine.startUp();
        lines.clear();
    }
};
using PeriodEngine = Started<>;

struct EntryCase {
    const char* keys;
    const char* text;  // value field
    const char* shown; // the four cells, ' ' = blank glyph
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << "keys_" << c.keys;
}

class PeriodKeypad : public Started<testing::TestWithParam<EntryCase>> {};

struct HalfPeriodCase {
    const char* name;
    const char* keys;
    Unit unit;
    std::int64_t halfMs;
    const char* shown;
};

PRINT_ROW_BY_NAME(HalfPeriodCase)

class PeriodHalves : public Started<testing::TestWithParam<HalfPeriodCase>> {};

// A run stopped at `stopAt` leaves the phase flag `flag`; the next run first rises `firstRise` after ON.
struct PhaseCase {
    const char* name;
    Nanos stopAt;
    const char* flag;
    Nanos firstRise;
};

PRINT_ROW_BY_NAME(PhaseCase)

class PeriodPhase : public testing::TestWithParam<PhaseCase> {};

} // namespace

TEST(PeriodEngineStartUp, IdleWithRestingLevelsAndAZero) {
    Rig rig;
    auto [l, d, e] = std::tie(rig.lines, rig.display, rig.engine);
    e.startUp();
    EXPECT_EQ(l.trace(), "open S0 I1");
    EXPECT_EQ(d.shown(), QStringLiteral("   0"));
    EXPECT_EQ(e.entry().text(), QStringLiteral("0"));
    EXPECT_EQ(e.phase().text(), QStringLiteral("0"));
    EXPECT_FALSE(e.running());
    EXPECT_TRUE(e.controlsEnabled());
    EXPECT_EQ(e.unit(), Unit::Seconds);
    EXPECT_FALSE(rig.player.playing());
    EXPECT_EQ(e.runHalfMs(), 0);
    EXPECT_FALSE(e.indicatorTimer().isEnabled());
    EXPECT_EQ(e.indicatorTimer().interval(), 1000);
}

TEST_P(PeriodKeypad, EntryAndDisplay) {
    const EntryCase& c = GetParam();
    engine.clearEntry();
    typeKeys(engine, c.keys);
    EXPECT_EQ(engine.entry().text(), QString::fromLatin1(c.text));
    EXPECT_EQ(display.shown(), QString::fromLatin1(c.shown));
    EXPECT_EQ(lines.trace(), "") << "entry never touches the lines";
}

INSTANTIATE_TEST_SUITE_P(Keys, PeriodKeypad,
                         testing::Values(EntryCase{"7", "07", "  07"}, EntryCase{"5", "05", "  05"},
                                         EntryCase{"50", "050", " 050"}, EntryCase{"500", "0500", "0500"},
                                         EntryCase{"5000", "05000", "5000"},
                                         EntryCase{"9999", "09999", "9999"}, EntryCase{"99999", "0", "   0"},
                                         EntryCase{"10000", "0", "   0"}, EntryCase{"0", "0", "   0"},
                                         EntryCase{"00007", "07", "  07"}, EntryCase{"999993", "03", "  03"},
                                         EntryCase{"123D", "0", "   0"}, EntryCase{"123D4", "04", "  04"},
                                         EntryCase{"D", "0", "   0"}),
                         RowName());

TEST_P(PeriodHalves, FromValueAndUnit) {
    const HalfPeriodCase& c = GetParam();
    engine.clearEntry();
    typeKeys(engine, c.keys);
    if (c.unit == Unit::Minutes)
        engine.selectMinutes();
    else
        engine.selectSeconds();
    engine.turnOn();
    EXPECT_EQ(engine.runHalfMs(), c.halfMs);
    EXPECT_EQ(player.nextDeadline(), time.now() + std::chrono::milliseconds(c.halfMs));
    EXPECT_TRUE(engine.indicatorTimer().isEnabled());
    EXPECT_EQ(display.shown(), QString::fromLatin1(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PeriodHalves,
    testing::Values(HalfPeriodCase{"seconds_7", "7", Unit::Seconds, 3500, "  07"},
                    HalfPeriodCase{"minutes_7", "7", Unit::Minutes, 210000, "  07"},
                    HalfPeriodCase{"seconds_nothing_entered", "", Unit::Seconds, 500, "   1"},
                    HalfPeriodCase{"minutes_nothing_entered", "", Unit::Minutes, 30000, "   1"},
                    HalfPeriodCase{"seconds_9999", "9999", Unit::Seconds, 4999500, "9999"},
                    HalfPeriodCase{"minutes_9999", "9999", Unit::Minutes, kLongestHalfMs, "9999"}),
    RowName());

TEST_F(PeriodEngine, OnWithNothingEnteredRunsOneSecondAndKeepsTheEntryEmpty) {
    int notified = 0;
    QObject::connect(&engine, &lunnick::PeriodEngine::stateChanged, [&] { ++notified; });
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

TEST_F(PeriodEngine, SecondOnKeepsTheRhythm) {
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
TEST_P(PeriodPhase, FlagCarriesAcrossRuns) {
    const PhaseCase& c = GetParam();
    Rig rig;
    auto [t, l, e] = std::tie(rig.time, rig.lines, rig.engine);
    e.startUp();
    e.turnOn();
    t.advance(c.stopAt);
    l.clear();
    e.turnOff();
    EXPECT_EQ(l.trace(), "S0 I1");
    EXPECT_EQ(e.phase().text(), QString::fromLatin1(c.flag));
    EXPECT_FALSE(rig.player.playing());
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

INSTANTIATE_TEST_SUITE_P(Stops, PeriodPhase,
                         testing::Values(PhaseCase{"in_a_high_half", 700ms, "1", 1000ms},
                                         PhaseCase{"in_a_low_half", 1200ms, "0", 500ms}),
                         RowName());

TEST_F(PeriodEngine, HighButtonThenOnFromAFreshStart) {
    engine.setSignalHigh();
    EXPECT_EQ(lines.trace(), "S1");
    engine.turnOn();
    time.advance(500ms);
    EXPECT_EQ(lines.signalTrace(), "11") << "the first tick sets high again";
    EXPECT_EQ(engine.phase().text(), QStringLiteral("1"));
    time.advance(500ms);
    EXPECT_EQ(lines.signalTrace(), "110");
}

TEST_F(PeriodEngine, ManualLevelsWhileIdleAndOffUndoesThem) {
    engine.setSignalHigh();
    engine.setSignalLow();
    engine.setSignalHigh();
    engine.turnOff();
    EXPECT_EQ(lines.trace(), "S1 S0 S1 S0 I1");
    EXPECT_EQ(engine.phase().text(), QStringLiteral("0")) << "manual levels leave the phase alone";
}

TEST_F(PeriodEngine, UnitButtons) {
    int notified = 0;
    QObject::connect(&engine, &lunnick::PeriodEngine::stateChanged, [&] { ++notified; });
    engine.selectMinutes();
    EXPECT_EQ(engine.unit(), Unit::Minutes);
    engine.selectMinutes();
    EXPECT_EQ(engine.unit(), Unit::Minutes);
    engine.selectSeconds();
    EXPECT_EQ(engine.unit(), Unit::Seconds);
    EXPECT_EQ(notified, 3);
}

// The indicator timer would tick some 3e8 times over the years of virtual time below; it runs on a
// time of its own that never moves, so only the player's halves come.
TEST(PeriodEngineLongest, ThousandHalvesOfTheLongestPeriodStayOnTheGrid) {
    VirtualTime still;
    Rig rig(Nanos(0), &still);
    auto [time, lines, engine] = std::tie(rig.time, rig.lines, rig.engine);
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
    EXPECT_EQ(engine.phase().text(), QStringLiteral("0")) << "an even number of halves reported";
}

TEST_F(PeriodEngine, CloseWhileRunning) {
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

// The GUI thread busy for 2.6 s: the edges keep their grid, and the halves' reports, late, still
// turn the flag once each, in order.
TEST_F(PeriodEngine, LateReportsStillTurnTheFlagOncePerHalf) {
    watchPhase();
    engine.turnOn();
    time.waitUntil(2600ms);
    EXPECT_EQ(lines.signalTrace(), "10101");
    EXPECT_EQ(engine.phase().text(), QStringLiteral("0")) << "nothing reported yet";
    time.advance(0ms);
    EXPECT_EQ(flags, "10101");
    const LevelChanges edges = levelChanges(lines, RecordingLines::Op::Signal);
    for (std::size_t k = 0; k < edges.size(); ++k)
        EXPECT_EQ(edges[k].first, 500.0 * static_cast<double>(k + 1));
}

// OFF before the first edge, on an edge, mid-half and with reports still pending: the line goes
// low at once, every half played has turned the flag by then, and nothing plays afterwards.
TEST(PeriodEngineOff, AtAnyMoment) {
    struct Case {
        const char* name;
        Nanos offAt;
        bool guiBusy; // the GUI thread blocked until OFF: no report delivered before it
        const char* played;
    } const cases[] = {
        {"before the first edge", 499ms, false, ""},
        {"on the first edge", 500ms, false, "1"},
        {"mid-half", 1700ms, false, "101"},
        {"reports pending", 1700ms, true, "101"},
        {"on an edge, reports pending", 2000ms, true, "1010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.engine.startUp();
        rig.lines.clear();
        rig.watchPhase();
        rig.engine.turnOn();
        if (c.guiBusy)
            rig.time.waitUntil(c.offAt);
        else
            rig.time.advance(c.offAt);
        rig.engine.turnOff();
        rig.flags += '|';
        rig.time.advance(10s);
        EXPECT_EQ(rig.flags, std::string(c.played) + "|");
        EXPECT_EQ(rig.lines.signalTrace(), std::string(c.played) + "0");
        EXPECT_TRUE(rig.lines.trace().ends_with("S0 I1")) << rig.lines.trace();
        EXPECT_FALSE(rig.player.playing());
    }
}

// Closing while halves are played but not yet reported: the reports come first, then the closing
// levels, and nothing reaches the closed port.
TEST_F(PeriodEngine, CloseWithReportsPending) {
    engine.turnOn();
    time.waitUntil(1200ms);
    engine.shutDown();
    EXPECT_EQ(engine.phase().text(), QStringLiteral("0"));
    time.advance(10s);
    EXPECT_EQ(lines.trace(), "S1 S0 I0 S0 close");
    EXPECT_EQ(lines.ignored(), 0);
    EXPECT_FALSE(player.playing());
}

TEST_F(PeriodEngine, PortVanishingMidRunLeavesTheRunGoing) {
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
