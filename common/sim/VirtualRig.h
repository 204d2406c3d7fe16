#pragma once

#include "LinePlayer.h"
#include "sim/RecordingLines.h"
#include "sim/VirtualTime.h"

// A generator's surroundings on virtual time: the clock, timers and GUI queue, serial lines that
// record what reaches them, and the line player, whose timing loop virtual time runs in place of its
// thread for as long as the rig lives. Fixtures derive from it, so that the engine or window they
// build on it goes first.
struct VirtualRig {
    // The timing thread's sleep on virtual time, waking `wakeLateness` after each deadline.
    class TimingWaiter final : public InterruptibleWaiter {
    public:
        explicit TimingWaiter(VirtualRig& rig) : rig_(rig) {}
        void sleepUntil(Nanos deadline) override { rig_.time.sleepUntil(deadline + rig_.wakeLateness); }
        void wake() override { rig_.time.wake(); }

    private:
        VirtualRig& rig_;
    };

    explicit VirtualRig(Nanos wallStart = Nanos(0)) : time(wallStart) { time.addTimingLoop(player); }
    ~VirtualRig() { time.removeTimingLoop(player); }
    VirtualRig(const VirtualRig&) = delete;
    VirtualRig& operator=(const VirtualRig&) = delete;

    VirtualTime time;
    RecordingLines lines{time};
    Nanos wakeLateness{0};
    TimingWaiter timingWaiter{*this};
    LinePlayer player{lines, time, timingWaiter, time};
};
