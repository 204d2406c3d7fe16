#pragma once

#include "SamplingThread.h"

#include <thread>

namespace brenlo {

// A thread of its own that checks for stop after every pass, so it always samples at least once
// and a stop waits for one pass at most.
class SystemSamplingThread final : public SamplingThread {
public:
    void start(Sampler& sampler) override;
    void stop() override;

private:
    std::jthread thread_;
};

} // namespace brenlo
