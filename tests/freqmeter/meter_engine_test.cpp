/*
 * The measuring engine is tested here without a window, against a fake port and virtual time. The
 * fixture turns an input, written as a function of the millisecond, into bit 0x40 of the status
 * byte that the engine samples once per millisecond. Tests first post their starts, stops and
 * stalls, then advance the time, which makes all of it happen in order. At each second tick the
 * engine's results are collected and compared with values worked out from the input. Table-driven
 * cases cover the ports, the edge counts and whether a second was sampled closely enough.
 */
#include "MeterEngine.h"

#include "QtPrint.h"
#include "RowNames.h"
#include "sim/FakePortIo.h"
#include "sim/SimField.h"
#include "sim/VirtualSampling.h"
#include "sim/VirtualTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using brenlo::MeterEngine;

using Writes = std::vector<std::pair<std::uint32_t, int>>;

// A square wave of the given period in milliseconds, high for the first half, rising at 0.
std::function<bool(long long)> wave(long long periodMs) {
    // wave(200) is high for 0 to 99 ms and low for 100 to 199 ms, which makes five rising edges in
    // each second.
    return [periodMs](long long ms) { return ms % periodMs < periodMs / 2; };
}

// The engine sampling once per millisecond of virtual time. The modem status shows an input given as
// a function of virtual time (whole milliseconds).
class MeterFixture {
public:
    // The engine is declared last, so the clock, port, sampling and row fields it is given are
    // built before it and destroyed after it.
    explicit MeterFixture(std::uint32_t base = brenlo::kCom1Base)
        : engine(port, base, time, time, sampling, frequencyRow, periodRow) {
        // Installed before startUp(), so that a read made from there on would go through this
        // function and be noted in lastReadAt.
        port.status = [this](std::uint32_t) {
            lastReadAt = time.now();
            const bool high = input(time.now() / 1ms);
            // The input alone decides bit 0x40: it is masked out of otherBits first, so otherBits
            // of 0xFF with a low input gives 0xBF.
            return static_cast<std::uint8_t>((otherBits & ~0x40) | (high ? 0x40 : 0));
        };
        engine.startUp();
        QObject::connect(&engine, &brenlo::MeterEngine::secondTicked,
                         [this] { counts.push_back(engine.secondCount()); });
    }

    void startAt(Nanos at) {
        time.post(at, [this] { engine.startMeasuring(); });
    }
    void stopAt(Nanos at) {
        time.post(at, [this] { engine.stopMeasuring(); });
    }
    // The machine holds the sampling thread up for `extra` after the pass due at `at`.
    void stallAt(Nanos at, Nanos extra) {
        time.post(at, [this, extra] { sampling.stall(extra); });
    }

    VirtualTime time;
    FakePortIo port;
    // Looked up again at each read, so a test may replace it after the fixture has been built.
    std::function<bool(long long ms)> input = [](long long) { return false; };
    std::uint8_t otherBits = 0;
    // Stays at -1 until the first read; a real read has a time of 0 or later.
    Nanos lastReadAt{-1};
    brenlo::VirtualSampling sampling{time, 1ms};
    SimField frequencyRow{4};
    SimField periodRow{4};
    MeterEngine engine;
    std::vector<std::uint64_t> counts; // handed over at each second tick
};

// One port's registers: line control is base + 3, modem control base + 4 and modem status base +
// 6.
struct BuildCase {
    const char* name;
    std::uint32_t base;
    std::uint32_t lineControl, modemControl, modemStatus;
};

PRINT_ROW_BY_NAME(BuildCase)

class MeterBuilds : public testing::TestWithParam<BuildCase> {};

TEST_P(MeterBuilds, DtrOnAtStartUpLinesOffAtCloseOnThisBuildsPorts) {
    const BuildCase& b = GetParam();
    MeterFixture m(b.base);
    EXPECT_EQ(m.port.writes, (Writes{{b.modemControl, 1}}));
    EXPECT_EQ(m.frequencyRow.shown(), QStringLiteral("   0"));
    EXPECT_EQ(m.periodRow.shown(), QStringLiteral("    "));
    EXPECT_EQ(m.port.reads(), 0) << "start-up samples nothing";

    m.startAt(100ms);
    m.stopAt(300ms);
    m.time.advance(1s);
    EXPECT_EQ(m.port.lastReadPort(), b.modemStatus);
    EXPECT_EQ(m.periodRow.shown(), QStringLiteral("   0")) << "the first tick writes both rows";

    m.engine.shutDown();
    // The second call must add no writes, which the exact list below checks.
    m.engine.shutDown();
    EXPECT_EQ(m.port.writes, (Writes{{b.modemControl, 1}, {b.lineControl, 0}, {b.modemControl, 0}}));
}

INSTANTIATE_TEST_SUITE_P(Ports, MeterBuilds,
                         testing::Values(BuildCase{"com1", 0x3F8, 0x3FB, 0x3FC, 0x3FE},
                                         BuildCase{"com2", 0x2F8, 0x2FB, 0x2FC, 0x2FE}),
                         RowName());

struct CountCase {
    const char* name;
    std::function<bool(long long)> input;
    std::uint8_t otherBits;
    std::vector<std::pair<Nanos, bool>> clicks; // (when, true = Start / false = Stop)
    std::vector<std::uint64_t> counts;          // handed over by the ticks at 1 s, 2 s, ...
};

PRINT_ROW_BY_NAME(CountCase)

std::vector<CountCase> countCases() {
    const auto low = [](long long) { return false; };
    const auto high = [](long long) { return true; };
    // The engine compares each sample with the last one it saw, beginning from low, which is why a
    // constant high counts once. That last level outlives a Stop: high before and high again at
    // the restart gives no edge, low before and high at 1500 ms gives one. With wave(100),
    // starting at 550 ms leaves the edges at 600, 700, 800 and 900 ms, so the first tick has 4;
    // stopping at 1450 ms leaves those at 1000 to 1400 ms, so the second has 5.
    return {
        {"constant low counts nothing", low, 0, {{0ms, true}}, {0, 0, 0}},
        {"constant high counts its first sample only", high, 0, {{0ms, true}}, {1, 0, 0}},
        {"5 Hz", wave(200), 0, {{0ms, true}}, {5, 5, 5}},
        {"other status bits are ignored", low, 0xBF, {{0ms, true}}, {0, 0}},
        {"other status bits are ignored when high", high, 0xFF, {{0ms, true}}, {1, 0}},
        {"Stop and Start while high count nothing at the restart",
         high,
         0,
         {{0ms, true}, {500ms, false}, {1500ms, true}},
         {1, 0, 0}},
        {"Stop while low, Start while high counts one",
         [](long long ms) { return ms >= 1200; },
         0,
         {{0ms, true}, {500ms, false}, {1500ms, true}},
         {0, 1, 0}},
        {"the tick after Stop hands over what came before it, later ticks 0",
         wave(100),
         0,
         {{0ms, true}, {1450ms, false}},
         {10, 5, 0, 0}},
        {"the first tick after Start covers only the time since Start",
         wave(100),
         0,
         {{550ms, true}},
         {4, 10, 10}},
        {"Start while measuring goes on without a break",
         wave(100),
         0,
         {{0ms, true}, {1250ms, true}, {2500ms, false}},
         {10, 10, 5}},
    };
}

class MeterCounts : public testing::TestWithParam<CountCase> {};

TEST_P(MeterCounts, RisingEdgesBetweenStartAndStop) {
    const CountCase& c = GetParam();
    MeterFixture m;
    m.input = c.input;
    m.otherBits = c.otherBits;
    for (auto [at, start] : c.clicks)
        start ? m.startAt(at) : m.stopAt(at);
    // The length of the expected list sets the running time, one tick for each entry.
    const auto ticks = std::chrono::seconds(c.counts.size());
    // Stops after the last expected tick, and the time then ends before another one could add to
    // the list. For cases that have already stopped, this is one more Stop.
    m.stopAt(ticks + 200ms);
    m.time.advance(ticks + 500ms);
    EXPECT_EQ(m.counts, c.counts);
}

INSTANTIATE_TEST_SUITE_P(Inputs, MeterCounts, testing::ValuesIn(countCases()), RowName());

TEST(MeterEngine, StoppedMeansNotSampledAndTheControlsComeBack) {
    MeterFixture m;
    m.input = wave(100);
    std::vector<std::pair<bool, bool>> states; // (measuring, controls enabled) at each Start/Stop
    QObject::connect(&m.engine, &brenlo::MeterEngine::stateChanged,
                     [&] { states.emplace_back(m.engine.measuring(), m.engine.controlsEnabled()); });
    EXPECT_FALSE(m.engine.measuring());
    EXPECT_TRUE(m.engine.controlsEnabled());

    m.startAt(0ms);
    m.stopAt(700ms);
    // A Stop while already stopped still reports its state, hence the repeated last entry in the
    // list below.
    m.stopAt(800ms);
    m.time.advance(3s);
    EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, true}}));
    EXPECT_FALSE(m.sampling.running());
    EXPECT_EQ(m.lastReadAt, 699ms) << "the pass running at Stop is the last";
    // One pass per millisecond from 0 to 699 ms makes 700 reads.
    EXPECT_EQ(m.port.reads(), 700);
    // The edges counted before Stop were handed over by the tick at 1 s, which set the counter
    // back to zero.
    EXPECT_EQ(m.engine.pulseCounter(), 0u);
    EXPECT_EQ(m.engine.inputState(), QStringLiteral("0")) << "sampled last at 699 ms, in a low phase";
}

TEST(MeterEngine, EachTickRedrawsBothRowsSoNoStaleDigitsRemain) {
    MeterFixture m;
    // 25 Hz in the first second, one pulse in the second, nothing after.
    m.input = [](long long ms) { return ms < 1000 ? ms % 40 < 20 : ms < 1500; };
    std::vector<std::pair<QString, QString>> rows;
    QObject::connect(&m.engine, &brenlo::MeterEngine::secondTicked,
                     [&] { rows.emplace_back(m.frequencyRow.shown(), m.periodRow.shown()); });
    m.startAt(0ms);
    m.stopAt(3200ms);
    m.time.advance(3500ms);
    // 25 edges give 1000 / 25 = 40 ms, and the single pulse, which rises at 1000 ms, gives 1000
    // ms. With no edges the period is shown as 0. Going from four digits to one shows that the
    // cells in front are blanked.
    EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{
                        {"  25", "  40"}, {"   1", "1000"}, {"   0", "   0"}}));
}

TEST(MeterEngine, EachTickTellsHowItsSecondWasSampled) {
    MeterFixture m;
    std::vector<std::pair<std::uint64_t, Nanos>> seconds; // (samples, longest gap) at each tick
    QObject::connect(&m.engine, &brenlo::MeterEngine::secondTicked,
                     [&] { seconds.emplace_back(m.engine.secondSamples(), m.engine.secondLongestGap()); });
    m.startAt(0ms);
    m.stopAt(1500ms);
    m.startAt(1800ms);
    m.stopAt(2900ms);
    m.time.advance(4s);
    // The second tick counts 500 samples up to Stop and 200 after the restart at 1.8 s, the third
    // the 900 up to 2.9 s. A second without samples has a longest gap of 0.
    EXPECT_EQ(seconds,
              (std::vector<std::pair<std::uint64_t, Nanos>>{{1000, 1ms}, {700, 1ms}, {900, 1ms}, {0, 0ms}}))
        << "the time stopped between 1.5 s and 1.8 s is no gap between samples";
}

struct CertaintyCase {
    const char* name;
    std::function<bool(long long)> input;
    Nanos stallAt;
    Nanos stall;
    std::vector<bool> certain; // told by the ticks at 1 s, 2 s and 3 s
};

PRINT_ROW_BY_NAME(CertaintyCase)

std::vector<CertaintyCase> certaintyCases() {
    const auto low = [](long long) { return false; };
    const auto pulse = [](long long ms) { return ms % 100 < 3; }; // 3 ms high every 100 ms
    // A second is certain while its longest gap between samples is shorter than the shortest phase
    // seen. Equality is already too long: 1 ms phases sampled every 1 ms are uncertain, 2 ms
    // phases are not. The stall beginning at 940 ms lasts past the tick at 1 s, so it counts
    // against both seconds. Without edges there is no phase to compare with, yet a limit still
    // applies: 90 ms passes and 150 ms does not.
    return {
        {"50 ms phases, a 30 ms stall", wave(100), 1500ms, 30ms, {true, true, true}},
        {"50 ms phases, a 60 ms stall hides a phase in one second",
         wave(100),
         1500ms,
         60ms,
         {true, false, true}},
        {"a 120 ms stall across a tick hides a phase from both seconds",
         wave(100),
         940ms,
         120ms,
         {false, false, true}},
        {"2 ms phases sampled every 1 ms", wave(4), 0ms, 0ms, {true, true, true}},
        {"1 ms phases sampled every 1 ms", wave(2), 0ms, 0ms, {false, false, false}},
        {"the shortest phase is the bound: 3 ms pulses, a 5 ms stall",
         pulse,
         1500ms,
         5ms,
         {true, false, true}},
        {"no edges, a 90 ms stall", low, 1500ms, 90ms, {true, true, true}},
        {"no edges, a 150 ms stall", low, 1500ms, 150ms, {true, false, true}},
    };
}

class MeterCertainty : public testing::TestWithParam<CertaintyCase> {};

TEST_P(MeterCertainty, ASecondIsUncertainWhenAPhaseCouldHideBetweenTwoSamples) {
    const CertaintyCase& c = GetParam();
    MeterFixture m;
    m.input = c.input;
    std::vector<bool> certain;
    QObject::connect(&m.engine, &brenlo::MeterEngine::secondTicked,
                     [&] { certain.push_back(m.engine.secondCertain()); });
    m.startAt(0ms);
    // Cases without a stall post one of zero length, which adds no delay.
    m.stallAt(c.stallAt, c.stall);
    // Takes in the ticks at 1 s, 2 s and 3 s and ends before a fourth, matching the three expected
    // values.
    m.time.advance(3500ms);
    EXPECT_EQ(certain, c.certain);
}

INSTANTIATE_TEST_SUITE_P(Inputs, MeterCertainty, testing::ValuesIn(certaintyCases()), RowName());

TEST(MeterEngine, CloseWhileMeasuringEndsTheSamplingAfterBothShutdownWrites) {
    MeterFixture m;
    m.input = wave(100);
    m.startAt(0ms);
    m.time.post(1200ms, [&] { m.engine.shutDown(); });
    // Runs well past the close at 1.2 s, so a pass made after it would move lastReadAt on from
    // 1199 ms.
    m.time.advance(3s);

    EXPECT_TRUE(m.engine.closed());
    EXPECT_FALSE(m.engine.measuring());
    EXPECT_FALSE(m.sampling.running());
    // After the start-up write come exactly the two shutdown writes, line control first and then
    // modem control, although a measurement was under way.
    EXPECT_EQ(m.port.writes, (Writes{{0x3FC, 1}, {0x3FB, 0}, {0x3FC, 0}}));
    EXPECT_EQ(m.lastReadAt, 1199ms) << "nothing is sampled after the close";

    m.engine.startMeasuring();
    EXPECT_EQ(m.lastReadAt, 1199ms) << "a closed meter does not start again";
}

} // namespace
