#include "Sampler.h"

namespace brenlo {

Sampler::Sampler(PortIo& portIo, std::uint32_t base, const Clock& clock)
    : portIo_(portIo), modemStatus_(base + kModemStatus), clock_(clock) {}

void Sampler::beginRun() {
    runHasSample_ = false;
}

void Sampler::samplePass() {
    const bool high = (portIo_.read(modemStatus_) & kRingIndicator) == kRingIndicator;
    const Nanos now = clock_.monotonic();
    if (runHasSample_)
        recordGap(now - previousSampleAt_);
    runHasSample_ = true;
    previousSampleAt_ = now;
    samples_.store(samples_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // Only a real change of the input state is an event, as with a text field that notifies
    // only when its text changes.
    if (high != inputHigh_.load(std::memory_order_relaxed)) {
        inputHigh_.store(high, std::memory_order_relaxed);
        inputChanged();
    }
}

void Sampler::inputChanged() {
    if (inputHigh())
        pulses_.fetch_add(1, std::memory_order_relaxed);
}

void Sampler::recordGap(Nanos gap) {
    Nanos::rep longest = longestGap_.load(std::memory_order_relaxed);
    while (gap.count() > longest &&
           !longestGap_.compare_exchange_weak(longest, gap.count(), std::memory_order_relaxed)) {
    }
}

Sampler::Second Sampler::takeSecond() {
    Second second;
    second.pulses = pulses_.exchange(0, std::memory_order_relaxed);
    second.longestGap = Nanos(longestGap_.exchange(0, std::memory_order_relaxed));
    const std::uint64_t samples = samples_.load(std::memory_order_relaxed);
    second.samples = samples - samplesAtLastTake_;
    samplesAtLastTake_ = samples;
    return second;
}

} // namespace brenlo
