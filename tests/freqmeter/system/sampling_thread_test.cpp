/*
 * Runs a Sampler on a real thread and checks that no edge is lost or counted twice while another
 * thread takes the tallies, and that a stop waits for the pass in progress. The first test feeds a
 * long scripted input and compares totals with a count made beforehand. The second holds one port
 * read open, so that the stop is certain to arrive in the middle of a pass.
 */
#include "Sampler.h"
#include "SystemSamplingThread.h"

#include "RealSeams.h"
#include "sim/FakePortIo.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <vector>

namespace {

using namespace std::chrono_literals;
using brenlo::Sampler;

// A modem status that follows a script, pass after pass; past its end the input stays low. Called
// on the sampling thread only.
std::function<std::uint8_t(std::uint32_t)> scriptedStatus(std::vector<std::uint8_t> script) {
    return [script = std::move(script), next = std::size_t{0}](std::uint32_t) mutable -> std::uint8_t {
        const std::size_t i = next++;
        return i < script.size() ? script[i] : 0;
    };
}

TEST(SystemSamplingThread, CountsEveryEdgeWhileTicksTakeTheCountMeanwhile) {
    // The fixed seed gives the same script on every run.
    std::mt19937 random(7);
    std::vector<std::uint8_t> script(1'000'000);
    std::uint64_t edges = 0;
    // Starts low as the sampler does, so a high first status counts as a rise in both tallies.
    bool high = false;
    for (std::uint8_t& status : script) {
        status = static_cast<std::uint8_t>(random());
        const bool nowHigh = (status & 0x40) != 0;
        edges += nowHigh && !high;
        high = nowHigh;
    }
    FakePortIo port(scriptedStatus(script));
    SystemClock clock;
    Sampler sampler(port, brenlo::kCom1Base, clock);
    brenlo::SystemSamplingThread thread;

    std::uint64_t counted = 0;
    std::uint64_t samples = 0;
    sampler.beginRun();
    thread.start(sampler);
    // One read more than the script is long means that the pass for the last entry has finished.
    while (port.reads() <= static_cast<long long>(script.size())) {
        const Sampler::Second second = sampler.takeSecond();
        counted += second.pulses;
        samples += second.samples;
    }
    // The stop comes before the last take, so no pass can add to the tallies or the read count
    // afterwards.
    thread.stop();
    const Sampler::Second last = sampler.takeSecond();
    EXPECT_EQ(counted + last.pulses, edges);
    EXPECT_EQ(samples + last.samples, static_cast<std::uint64_t>(port.reads()));
}

// A modem status whose read number `holdAt` holds its pass until the test lets it go.
class HeldRead {
public:
    explicit HeldRead(int holdAt) : holdAt_(holdAt) {}
    std::uint8_t operator()(std::uint32_t) {
        std::unique_lock lock(mutex_);
        // Counting starts at 1, so a holdAt of 0 never holds a read.
        if (++reads_ == holdAt_) {
            holding_ = true;
            changed_.notify_all();
            // Waiting gives up the mutex, which lets the test see holding_ and set released_.
            changed_.wait(lock, [this] { return released_; });
        }
        return 0;
    }

    bool waitUntilHolding() {
        std::unique_lock lock(mutex_);
        // The limit turns a thread that never reaches the held read into a failure instead of a
        // hang.
        return changed_.wait_for(lock, 10s, [this] { return holding_; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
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
        HeldRead held(0);
        // Passed by reference because the mutex makes HeldRead impossible to copy.
        FakePortIo port(std::ref(held));
        Sampler sampler(port, brenlo::kCom1Base, clock);
        brenlo::SystemSamplingThread thread;
        thread.start(sampler);
        thread.stop();
        EXPECT_GE(port.reads(), 1) << "a stop right after the start still samples once";
    }

    HeldRead held(3);
    FakePortIo port(std::ref(held));
    Sampler sampler(port, brenlo::kCom1Base, clock);
    brenlo::SystemSamplingThread thread;
    thread.start(sampler);
    ASSERT_TRUE(held.waitUntilHolding());
    // The stop needs a thread of its own, since it blocks until this one releases the read.
    auto stopped = std::async(std::launch::async, [&] { thread.stop(); });
    EXPECT_EQ(stopped.wait_for(200ms), std::future_status::timeout) << "stop returned during a pass";
    held.release();
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
    // The held read was the third, so a fourth would mean another pass began.
    EXPECT_EQ(port.reads(), 3) << "a pass followed the stop";
}

} // namespace
