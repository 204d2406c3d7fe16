#pragma once

#include "Sampler.h"

namespace brenlo {

// Runs a sampler's passes back to back while the meter measures, away from the GUI thread.
class SamplingThread {
public:
    virtual ~SamplingThread() = default;
    // The first pass follows at once, and pass follows pass until stop().
    virtual void start(Sampler& sampler) = 0;
    // Returns once the pass under way, if any, has finished; no pass follows it.
    virtual void stop() = 0;
};

} // namespace brenlo
