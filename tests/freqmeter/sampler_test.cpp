#include "Sampler.h"

#include "sim/FakePortIo.h"

#include <gtest/gtest.h>

namespace brenlo {

void PrintTo(const Sampler::Second& s, std::ostream* os) {
    *os << "{pulses " << s.pulses << ", samples " << s.samples << ", longest gap " << s.longestGap.count()
        << " ns}";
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
    EXPECT_EQ(sampler.takeSecond(), (Sampler::Second{2, 4, 25us}));

    passAt(40us, 0x40);
    sampler.beginRun();
    passAt(1000us, 0x40); // still high after a restart: no edge, and the pause is no gap
    passAt(1003us, 0x00);
    EXPECT_FALSE(sampler.inputHigh());
    EXPECT_EQ(sampler.takeSecond(), (Sampler::Second{0, 3, 8us}))
        << "the gap across the take is the new one's";
    EXPECT_EQ(sampler.takeSecond(), (Sampler::Second{0, 0, 0us}));
}

} // namespace
