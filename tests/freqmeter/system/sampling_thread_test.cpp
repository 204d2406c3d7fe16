#include "PortIo.h"
#include "Sampler.h"
#include "SystemSamplingThread.h"

#include "RealSeams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <vector>

namespace {

using namespace std::chrono_literals;
using brenlo::Sampler;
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
