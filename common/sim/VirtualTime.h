#pragma once

#include "../Seams.h"

#include <functional>
#include <vector>

// Simulated time for tests: one object is the clock, the timer factory, the waiter and the event
// pump of an instrument. Nothing moves until the test says so.
//  - advance(d) runs the idle event loop for d: every timer tick and posted action falls due in
//    order, at its own virtual moment.
//  - waitUntil(t) is a blocking wait: time jumps to t and nothing is handled meanwhile.
//  - processEvents() handles what is due now: each due timer ticks once (missed ticks are not made
//    up for) and due posted actions run, in order of their due time.
class VirtualTime final : public Clock, public TimerFactory, public Waiter, public EventPump {
public:
    // wallStart: the local time of day, as an offset into the day, at virtual time zero.
    explicit VirtualTime(Nanos wallStart = Nanos(0));
    ~VirtualTime() override;

    Nanos monotonic() const override { return now_; }
    int secondsDigit() const override;
    std::unique_ptr<Timer> createTimer() override;
    void waitUntil(Nanos deadline) override;
    void processEvents() override;

    Nanos now() const { return now_; }
    void advance(Nanos by) { advanceTo(now_ + by); }
    void advanceTo(Nanos until);
    // An event (a click, say) that the event loop delivers at virtual time `at`.
    void post(Nanos at, std::function<void()> action);
    // How many times processEvents() was called.
    long long pumps() const { return pumps_; }

    class SimTimer;

private:
    struct Posted {
        Nanos at;
        long long order;
        std::function<void()> action;
    };
    bool runNextDue(Nanos until);
    friend class SimTimer;

    Nanos now_{0};
    Nanos wallStart_;
    std::vector<SimTimer*> timers_;
    std::vector<Posted> posted_;
    long long nextOrder_ = 0;
    long long pumps_ = 0;
};
