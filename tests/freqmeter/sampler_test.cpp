#include "Sampler.h"
#include "SamplingThread.h"

#include "RealSeams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <vector>

namespace brenlo {

void PrintTo(const Sampler::Second& s, std::ostream* os) {
    *os << "{pulses " << s.pulses << ", samples " << s.samples << ", longest gap " << s.longestGap.count()
        << " ns}";
}

} // namespace brenlo

namespace {

using namespace std::chrono_literals;
using brenlo::Sampler;

// The modem status and the moment of the next sample, both set by the test before each pass.
class ScriptedUart final : public brenlo::PortIo, public Clock {
public:
    std::uint8_t read(std::uint32_t port) override {
        lastReadPort = port;
        return status;
    }
    void write(std::uint32_t, std::uint8_t) override {}
    Nanos monotonic() const override { return now; }
    int secondsDigit() const override { return 0; }

    std::uint8_t status = 0;
    Nanos now{0};
    std::uint32_t lastReadPort = 0;
};

TEST(Sampler, EachTakeHandsOverItsEdgesSamplesAndLongestGapWithinARun) {
    ScriptedUart uart;
    Sampler sampler(uart, brenlo::kCom2Base, uart);
    const auto passAt = [&](Nanos at, std::uint8_t status) {
        uart.now = at;
        uart.status = status;
        sampler.samplePass();
    };

    sampler.beginRun();
    passAt(0us, 0xBF); // every bit but the input's
    passAt(5us, 0x40);
    passAt(30us, 0x00);
    passAt(32us, 0xFF);
    EXPECT_EQ(uart.lastReadPort, 0x2FEu);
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

// A modem status that follows a script, pass after pass; past its end the input stays low.
class ScriptedStatus final : public brenlo::PortIo {
public:
    explicit ScriptedStatus(std::vector<std::uint8_t> script) : script_(std::move(script)) {}
    std::uint8_t read(std::uint32_t) override {
        const std::size_t i = reads_.load(std::memory_order_relaxed);
        reads_.store(i + 1, std::memory_order_release);
        return i < script_.size() ? script_[i] : 0;
    }
    void write(std::uint32_t, std::uint8_t) override {}
    std::size_t reads() const { return reads_.load(std::memory_order_acquire); }

private:
    const std::vector<std::uint8_t> script_;
    std::atomic<std::size_t> reads_{0};
};

TEST(SystemSamplingThread, CountsEveryEdgeWhileTicksTakeTheCountMeanwhile) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> script(1'000'000);
    std::uint64_t edges = 0;
    bool high = false;
    for (std::uint8_t& status : script) {
        status = static_cast<std::uint8_t>(random());
        const bool nowHigh = (status & 0x40) != 0;
        edges += nowHigh && !high;
        high = nowHigh;
    }
    ScriptedStatus port(script);
    SystemClock clock;
    Sampler sampler(port, brenlo::kCom1Base, clock);
    brenlo::SystemSamplingThread thread;

    std::uint64_t counted = 0;
    std::uint64_t samples = 0;
    sampler.beginRun();
    thread.start(sampler);
    while (port.reads() <= script.size()) {
        const Sampler::Second second = sampler.takeSecond();
        counted += second.pulses;
        samples += second.samples;
    }
    thread.stop();
    const Sampler::Second last = sampler.takeSecond();
    EXPECT_EQ(counted + last.pulses, edges);
    EXPECT_EQ(samples + last.samples, port.reads());
}

// A read that holds its pass until the test lets it go.
class HeldRead final : public brenlo::PortIo {
public:
    explicit HeldRead(int holdAt) : holdAt_(holdAt) {}
    std::uint8_t read(std::uint32_t) override {
        std::unique_lock lock(mutex_);
        if (++reads_ == holdAt_) {
            holding_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        }
        return 0;
    }
    void write(std::uint32_t, std::uint8_t) override {}

    bool waitUntilHolding() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return holding_; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int reads() {
        const std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    const int holdAt_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int reads_ = 0;
    bool holding_ = false;
    bool released_ = false;
};

TEST(SystemSamplingThread, StopWaitsForThePassUnderWayAndNoneFollows) {
    SystemClock clock;
    {
        HeldRead port(0);
        Sampler sampler(port, brenlo::kCom1Base, clock);
        brenlo::SystemSamplingThread thread;
        thread.start(sampler);
        thread.stop();
        EXPECT_GE(port.reads(), 1) << "a stop right after the start still samples once";
    }

    HeldRead port(3);
    Sampler sampler(port, brenlo::kCom1Base, clock);
    brenlo::SystemSamplingThread thread;
    thread.start(sampler);
    ASSERT_TRUE(port.waitUntilHolding());
    auto stopped = std::async(std::launch::async, [&] { thread.stop(); });
    EXPECT_EQ(stopped.wait_for(200ms), std::future_status::timeout) << "stop returned during a pass";
    port.release();
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(port.reads(), 3) << "a pass followed the stop";
}

} // namespace
