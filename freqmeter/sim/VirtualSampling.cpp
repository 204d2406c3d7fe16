/*
 * Runs sampling passes on the caller's thread as a chain: each pass posts the next one to the
 * virtual clock, until a stop or a newer run breaks it.
 */
#include "VirtualSampling.h"

namespace brenlo {

void VirtualSampling::start(Sampler& sampler) {
    running_ = true;
    ++run_;
    passAndFollow(sampler);
}

void VirtualSampling::stop() {
    running_ = false;
}

void VirtualSampling::passAndFollow(Sampler& sampler) {
    sampler.samplePass();
    const Nanos next = time_.now() + period_ + stall_;
    stall_ = Nanos(0);
    // The run number is captured by value: after a stop and a restart, the old pass finds run_
    // raised and does not start a second chain.
    time_.post(next, [this, &sampler, run = run_] {
        if (running_ && run == run_)
            passAndFollow(sampler);
    });
}

} // namespace brenlo
