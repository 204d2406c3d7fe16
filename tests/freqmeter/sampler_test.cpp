/*
 * Drives a Sampler by hand, one pass at a time, over a simulated port and a clock the tests set,
 * and checks what each take hands over. A pass looks at both the clock and the port, so both are
 * set before it. A take empties the tallies but keeps the input level and the time of the last
 * sample, so a gap or a phase can span it. Starting a run again cuts that link in time but keeps
 * the level.
 */
#include "Sampler.h"

#include "RowNames.h"
#include "sim/FakePortIo.h"

#include <gtest/gtest.h>

#include <string>

namespace brenlo {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Sampler.
void PrintTo(const Sampler::Second& s, std::ostream* os) {
    const auto phase = [](Nanos p) {
        return p == Sampler::kNoPhase ? std::string("none") : std::to_string(p.count());
    };
    *os << "{pulses " << s.pulses << ", samples " << s.samples << ", longest gap " << s.longestGap.count()
        << " ns, shortest high " << phase(s.shortestHigh) << ", shortest low " << phase(s.shortestLow)
        << (s.certain ? ", certain}" : ", uncertain}");
}

} // namespace brenlo

namespace {

using namespace std::chrono_literals;
using brenlo::Sampler;

// The moment of the next sample, set by the test before each pass.
struct ScriptedClock final : Clock {
    Nanos monotonic() const override { return now; }
    int secondsDigit() const override { return 0; }
    Nanos now{0};
};

TEST(Sampler, EachTakeHandsOverItsEdgesSamplesAndLongestGapWithinARun) {
    std::uint8_t modemStatus = 0;
    // The callback holds modemStatus by reference, so a pass sees the value set just before it.
    FakePortIo uart([&](std::uint32_t) { return modemStatus; });
    ScriptedClock clock;
    Sampler sampler(uart, brenlo::kCom2Base, clock);
    const auto passAt = [&](Nanos at, std::uint8_t status) {
        clock.now = at;
        modemStatus = status;
        sampler.samplePass();
    };

    sampler.beginRun();
    passAt(0us, 0xBF); // every bit but the input's
    passAt(5us, 0x40);
    passAt(30us, 0x00);
    passAt(32us, 0xFF);
    EXPECT_EQ(uart.lastReadPort(), 0x2FEu);
    EXPECT_EQ(sampler.pulses(), 2u);
    // The input rises at 5 and 32 us, is high from 5 to 30 us and low from 30 to 32 us.
    EXPECT_EQ(sampler.takeSecond(), (Sampler::Second{2, 4, 25us, 25us, 2us, false}))
        << "the high phase seen first began between two samples; the 25 us gap could hide a 2 us phase";

    passAt(40us, 0x40);
    sampler.beginRun();
    passAt(1000us, 0x40); // still high after a restart: no edge, and the pause is no gap
    passAt(1003us, 0x00);
    EXPECT_FALSE(sampler.inputHigh());
    // The 8 us run from the sample at 32 us, before the take, to the one at 40 us; within the new
    // run the gap is only 3 us.
    EXPECT_EQ(sampler.takeSecond(), (Sampler::Second{0, 3, 8us}))
        << "the gap across the take is the new one's";
    EXPECT_EQ(sampler.takeSecond(), (Sampler::Second{0, 0, 0us}));
}

// A wave of 20 us phases sampled every `gap` up to 200 us, then the take after the given pause.
struct SeenWholeCase {
    const char* name;
    Nanos gap;
    Nanos reportingInterval;
    Nanos pauseBeforeTake;
    bool endRunFirst;
    bool certain;
};

PRINT_ROW_BY_NAME(SeenWholeCase)

class SamplerSeenWhole : public testing::TestWithParam<SeenWholeCase> {};

TEST_P(SamplerSeenWhole, ASecondIsCertainWhileNoPhaseCouldFallBetweenTwoLooks) {
    const SeenWholeCase& c = GetParam();
    ScriptedClock clock;
    // Counts whole 20 us steps: low from 0, high from 20 us, low again from 40 us.
    FakePortIo uart([&](std::uint32_t) { return clock.now / 20us % 2 ? 0x40 : 0x00; });
    Sampler sampler(uart, brenlo::kCom1Base, clock);
    sampler.setReportingInterval(c.reportingInterval);
    sampler.beginRun();
    for (clock.now = 0us; clock.now <= 200us; clock.now += c.gap)
        sampler.samplePass();
    if (c.endRunFirst)
        sampler.endRun();
    // The loop leaves the clock one gap past the last sample, so the pause is set from 200 us, the
    // time of that sample.
    clock.now = 200us + c.pauseBeforeTake;
    EXPECT_EQ(sampler.takeSecond().certain, c.certain);
}

// A gap equal to the 20 us phase already makes the second uncertain. The row with 5 us gaps and a
// 15 us interval stays certain, so the two are not added together.
INSTANTIATE_TEST_SUITE_P(
    Table, SamplerSeenWhole,
    testing::Values(SeenWholeCase{"gaps shorter than the phases", 5us, 0us, 0us, false, true},
                    SeenWholeCase{"gaps as long as the phases", 20us, 0us, 0us, false, false},
                    SeenWholeCase{"a port reporting no faster than the phases", 5us, 20us, 0us, false, false},
                    SeenWholeCase{"a port reporting faster than the phases", 5us, 15us, 0us, false, true},
                    SeenWholeCase{"a stall still going on at the take", 5us, 0us, 30us, false, false},
                    SeenWholeCase{"the time since a run ended is no gap", 5us, 0us, 30us, true, true}),
    RowName());

TEST(Sampler, APhaseCountsInTheSecondItEndsInAndOnlyWithBothEdgesInOneRun) {
    ScriptedClock clock;
    bool high = false;
    FakePortIo uart([&](std::uint32_t) { return high ? 0x40 : 0x00; });
    Sampler sampler(uart, brenlo::kCom1Base, clock);
    const auto passAt = [&](Nanos at, bool level) {
        clock.now = at;
        high = level;
        sampler.samplePass();
    };

    sampler.beginRun();
    passAt(0ms, true); // a change at a run's first sample: when it happened is unknown
    passAt(1ms, true);
    passAt(2ms, false);
    // The rise at 0 ms still counts as a pulse, but the high phase that ends at 2 ms has no known
    // start.
    EXPECT_EQ(sampler.takeSecond(), (Sampler::Second{1, 3, 1ms})) << "no whole phase yet";
    passAt(3ms, false);
    passAt(5ms, true);
    EXPECT_EQ(sampler.takeSecond(), (Sampler::Second{1, 2, 2ms, Sampler::kNoPhase, 3ms, true}))
        << "the low phase from 2 to 5 ms counts in the second it ended in";
    passAt(200ms, true);
    sampler.endRun();
    sampler.beginRun();
    passAt(300ms, false);
    passAt(301ms, true);
    // The fall at 300 ms comes at a run's first sample, so the low phase ending at 301 ms has no
    // known start either.
    EXPECT_EQ(sampler.takeSecond(),
              (Sampler::Second{1, 3, 195ms, Sampler::kNoPhase, Sampler::kNoPhase, false}))
        << "no phase is measured across the stop, and a 195 ms gap with no phase seen is too long";
    passAt(302ms, true);
    passAt(303ms, false);
    passAt(304ms, false);
    passAt(305ms, true);
    // High from 301 to 303 ms and low from 303 to 305 ms, against gaps of 1 ms. The rise at 301 ms
    // went with the take before.
    EXPECT_EQ(sampler.takeSecond(), (Sampler::Second{1, 4, 1ms, 2ms, 2ms, true})) << "certain again";
}

} // namespace
