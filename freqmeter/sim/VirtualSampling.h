#pragma once

#include "SamplingThread.h"
#include "sim/VirtualTime.h"

namespace brenlo {

// Sampling on virtual time, for tests and pictures, all on the calling thread: the first pass
// runs at start, each later one falls due `period` after the one before, in the event loop of the
// VirtualTime like a posted event; a timer due at the same moment goes first. Stop drops the pass
// still due.
class VirtualSampling final : public SamplingThread {
public:
    VirtualSampling(VirtualTime& time, Nanos period) : time_(time), period_(period) {}

    void start(Sampler& sampler) override;
    void stop() override;

    bool running() const { return running_; }
    // The machine holds the sampling up once: the pass after the next one falls due `extra` late.
    void stall(Nanos extra) { stall_ += extra; }

private:
    void passAndFollow(Sampler& sampler);

    VirtualTime& time_;
    const Nanos period_;
    Nanos stall_{0};
    bool running_ = false;
    // Tells a pass that fell due from an earlier run, which no longer counts.
    long long run_ = 0;
};

} // namespace brenlo
