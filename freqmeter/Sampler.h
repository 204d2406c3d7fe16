#pragma once

#include "PortIo.h"
#include "Seams.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace brenlo {

// The meter's input sampling: each pass reads the modem status once and counts a change of the
// ring-indicator bit from 0 to 1. While measuring, the passes run on a sampling thread of their
// own (SamplingThread); the second tick, on the GUI thread, takes what they recorded. Passes never
// run on two threads at once.
class Sampler {
public:
    // The shortest phase of a second in which no whole phase was seen.
    static constexpr Nanos kNoPhase = Nanos::max();
    // With no whole phase seen, a second is still taken as seen whole while no gap between its
    // samples reaches this: at the lowest frequency the meter reads, 1 Hz, and any duty cycle from
    // 10 to 90 %, no phase is shorter, so none could have fallen between two samples unseen.
    static constexpr Nanos kLongestGapWithoutPhases = std::chrono::milliseconds(100);

    // What the passes recorded since the previous take.
    struct Second {
        std::uint64_t pulses = 0;  // rising edges
        std::uint64_t samples = 0; // passes
        // The longest time between two consecutive samples of one run, or from the run's last
        // sample to the take.
        Nanos longestGap{0};
        // The shortest high and low phases that ended in this second, each from the sample that saw
        // it begin to the one that saw it end; kNoPhase where none ended. Only a phase whose both
        // edges fell between samples of one run counts.
        Nanos shortestHigh = kNoPhase;
        Nanos shortestLow = kNoPhase;
        // Whether the reading can be trusted: no phase as short as the shortest one seen could have
        // fallen between two samples, or between two of the port's reports. A phase shorter than a
        // gap may be missed altogether, so the shortest phase seen is a real bound only while every
        // gap is shorter than it.
        bool certain = true;

        bool operator==(const Second&) const = default;
    };

    // base: the UART's first register port. clock: the monotonic time of each sample.
    Sampler(PortIo& portIo, std::uint32_t base, const Clock& clock);

    // Before the first pass of a measurement: its first sample follows no earlier one, so the time
    // spent stopped is no gap, and a change seen at that sample happened at an unknown time. The
    // input state stays: an edge across Stop and Start still counts.
    void beginRun();
    // After the last pass of a measurement: from here on the time since its last sample is no gap.
    void endRun();
    // One sample: the modem status's bit 6 becomes the input state; a change to 1 is an edge.
    void samplePass();
    // Hands over the pulses, the longest gap and the shortest phases and resets each in one atomic
    // step, so a pass running meanwhile loses nothing: what it adds lands in this take or the next.
    // While a run goes on, the time since its last sample is a gap of this second too: a stall
    // across the take hides edges from both seconds. GUI thread, like beginRun, endRun and
    // setReportingInterval.
    Second takeSecond();
    // How often the port itself reports its modem status, for a port that does not show a change
    // the moment it happens (a USB adapter reports at its own pace): a phase shorter than that may
    // never be seen, however fast the passes run. 0, the default, for a UART read directly.
    void setReportingInterval(Nanos interval) { reportingInterval_ = interval; }

    // Rising edges since the last take.
    std::uint64_t pulses() const { return pulses_.load(std::memory_order_relaxed); }
    // The input as last sampled; low until the first sample.
    bool inputHigh() const { return inputHigh_.load(std::memory_order_relaxed); }

private:
    void inputChanged();
    bool seenWhole(const Second& second) const;

    PortIo& portIo_;
    const std::uint32_t modemStatus_;
    const Clock& clock_;
    std::atomic<bool> inputHigh_{false};
    std::atomic<std::uint64_t> pulses_{0};
    std::atomic<Nanos::rep> longestGap_{0};
    std::atomic<Nanos::rep> shortestHigh_{kNoPhase.count()};
    std::atomic<Nanos::rep> shortestLow_{kNoPhase.count()};
    // Passes so far; only the passes write it, the take counts the difference.
    std::atomic<std::uint64_t> samples_{0};
    std::uint64_t samplesAtLastTake_ = 0;
    // When the run's last sample was taken, or kNoSample before its first; written by the passes,
    // read by the take.
    std::atomic<Nanos::rep> lastSampleAt_;
    // The GUI thread's: between beginRun and endRun.
    bool running_ = false;
    Nanos reportingInterval_{0};
    // The passes' own: when the run's last change was seen, if one was seen between two of its
    // samples.
    Nanos changeSeenAt_{0};
    bool runHasChange_ = false;
};

} // namespace brenlo
