#include "Sampler.h"

#include <algorithm>
#include <functional>

namespace brenlo {

namespace {

constexpr Nanos::rep kNoSample = Nanos::min().count();

// Keeps `value` where it comes before what is kept. Only the passes raise or lower these, and the
// take resets them, so a plain load first keeps a pass that changes nothing down to one read.
template <class Before> void keepIf(std::atomic<Nanos::rep>& kept, Nanos value, Before before) {
    Nanos::rep current = kept.load(std::memory_order_relaxed);
    while (before(value.count(), current) &&
           !kept.compare_exchange_weak(current, value.count(), std::memory_order_relaxed)) {
    }
}

} // namespace

Sampler::Sampler(PortIo& portIo, std::uint32_t base, const Clock& clock)
    : portIo_(portIo), modemStatus_(base + kModemStatus), clock_(clock), lastSampleAt_(kNoSample) {}

void Sampler::beginRun() {
    lastSampleAt_.store(kNoSample, std::memory_order_relaxed);
    runHasChange_ = false;
    running_ = true;
}

void Sampler::endRun() {
    running_ = false;
}

void Sampler::samplePass() {
    const bool high = (portIo_.read(modemStatus_) & kRingIndicator) == kRingIndicator;
    const Nanos now = clock_.monotonic();
    const Nanos::rep previous = lastSampleAt_.load(std::memory_order_relaxed);
    const bool followsSample = previous != kNoSample;
    if (followsSample)
        keepIf(longestGap_, now - Nanos(previous), std::greater<>());
    lastSampleAt_.store(now.count(), std::memory_order_relaxed);
    samples_.store(samples_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // Only a real change of the input state is an event, as with a text field that notifies
    // only when its text changes.
    if (high != inputHigh_.load(std::memory_order_relaxed)) {
        inputHigh_.store(high, std::memory_order_relaxed);
        if (runHasChange_)
            keepIf(high ? shortestLow_ : shortestHigh_, now - changeSeenAt_, std::less<>());
        // A change at a run's first sample happened at some time while stopped: no phase begins
        // there that can be measured.
        runHasChange_ = followsSample;
        changeSeenAt_ = now;
        inputChanged();
    }
}

void Sampler::inputChanged() {
    if (inputHigh())
        pulses_.fetch_add(1, std::memory_order_relaxed);
}

Sampler::Second Sampler::takeSecond() {
    Second second;
    second.pulses = pulses_.exchange(0, std::memory_order_relaxed);
    second.longestGap = Nanos(longestGap_.exchange(0, std::memory_order_relaxed));
    second.shortestHigh = Nanos(shortestHigh_.exchange(kNoPhase.count(), std::memory_order_relaxed));
    second.shortestLow = Nanos(shortestLow_.exchange(kNoPhase.count(), std::memory_order_relaxed));
    const std::uint64_t samples = samples_.load(std::memory_order_relaxed);
    second.samples = samples - samplesAtLastTake_;
    samplesAtLastTake_ = samples;
    const Nanos::rep lastSampleAt = lastSampleAt_.load(std::memory_order_relaxed);
    if (running_ && lastSampleAt != kNoSample)
        second.longestGap = std::max(second.longestGap, clock_.monotonic() - Nanos(lastSampleAt));
    second.certain = seenWhole(second);
    return second;
}

bool Sampler::seenWhole(const Second& second) const {
    const Nanos blind = std::max(second.longestGap, reportingInterval_);
    const Nanos shortestPhase = std::min(second.shortestHigh, second.shortestLow);
    if (shortestPhase == kNoPhase)
        return blind < kLongestGapWithoutPhases;
    return blind < shortestPhase;
}

} // namespace brenlo
