#pragma once

#include "PortIo.h"
#include "Seams.h"

#include <atomic>
#include <cstdint>

namespace brenlo {

// The meter's input sampling: each pass reads the modem status once and counts a change of the
// ring-indicator bit from 0 to 1. While measuring, the passes run on a sampling thread of their
// own (SamplingThread); the second tick, on the GUI thread, takes what they recorded. Passes never
// run on two threads at once.
class Sampler {
public:
    // What the passes recorded since the previous take.
    struct Second {
        std::uint64_t pulses = 0;  // rising edges
        std::uint64_t samples = 0; // passes
        Nanos longestGap{0};       // the longest time between two consecutive samples of one run

        bool operator==(const Second&) const = default;
    };

    // base: the UART's first register port. clock: the monotonic time of each sample.
    Sampler(PortIo& portIo, std::uint32_t base, const Clock& clock);

    // Before the first pass of a measurement: its first sample follows no earlier one, so the time
    // spent stopped is no gap. The input state stays: an edge across Stop and Start still counts.
    void beginRun();
    // One sample: the modem status's bit 6 becomes the input state; a change to 1 is an edge.
    void samplePass();
    // Hands over the pulses and the longest gap and resets both, each in one atomic step, so a
    // pass running meanwhile loses nothing: what it adds lands in this take or the next.
    Second takeSecond();

    // Rising edges since the last take.
    std::uint64_t pulses() const { return pulses_.load(std::memory_order_relaxed); }
    // The input as last sampled; low until the first sample.
    bool inputHigh() const { return inputHigh_.load(std::memory_order_relaxed); }

private:
    void inputChanged();
    void recordGap(Nanos gap);

    PortIo& portIo_;
    const std::uint32_t modemStatus_;
    const Clock& clock_;
    std::atomic<bool> inputHigh_{false};
    std::atomic<std::uint64_t> pulses_{0};
    std::atomic<Nanos::rep> longestGap_{0};
    // Passes so far; only the passes write it, the take counts the difference.
    std::atomic<std::uint64_t> samples_{0};
    std::uint64_t samplesAtLastTake_ = 0;
    // The passes' own: when the run's previous sample was taken, if it has one.
    Nanos previousSampleAt_{0};
    bool runHasSample_ = false;
};

} // namespace brenlo
