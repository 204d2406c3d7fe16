#pragma once

#include "Seams.h"
#include "TimingLoop.h"

#include <functional>
#include <vector>

// Simulated time for tests: one object is the clock, the timer factory, the timing thread's sleep
// and the GUI queue of an instrument, and stands in for its timing thread. Nothing moves until the
// test says so.
//  - advance(d) runs the idle event loop for d: every timer tick, posted action and deadline of an
//    added timing loop falls due in order, at its own virtual moment (a timing loop first on a tie).
//  - waitUntil(t) holds the GUI thread, as a slow handler would: time jumps to t and nothing is
//    handled meanwhile, except the timing loops, which run on at their deadlines as their thread would.
//  - processEvents(), a nested turn of the event loop, handles what is due now: each due timer
//    ticks once (missed ticks are not made up for) and due posted actions run, in order of their
//    due time.
//  - sleepUntil(t), the timing thread's sleep, jumps to t, unless it is woken meanwhile: by what
//    duringNextSleep() gave it to do. A wake while no timing sleep is in progress changes nothing
//    here, since a loop reads its state afresh before it sleeps.
//  - post(task) queues a task for the GUI thread at the present moment, and so does a wakeup's request.
class VirtualTime final : public Clock, public TimerFactory, public InterruptibleWaiter, public GuiQueue {
public:
    // wallStart: the local time of day, as an offset into the day, at virtual time zero.
    explicit VirtualTime(Nanos wallStart = Nanos(0));
    ~VirtualTime() override;

    Nanos monotonic() const override { return now_; }
    int secondsDigit() const override;
    std::unique_ptr<Timer> createTimer() override;
    void waitUntil(Nanos deadline);
    void processEvents();
    void sleepUntil(Nanos deadline) override;
    void wake() override { woken_ = sleeping_; }
    void post(std::function<void()> task) override { post(now_, std::move(task)); }
    // Each request posts the task for the present moment; posts still waiting when the wakeup goes
    // do nothing.
    std::unique_ptr<GuiWakeup> wakeup(std::function<void()> task) override;

    // The GUI thread's doing while the next timing sleep is in progress (a stop, say).
    void duringNextSleep(std::function<void()> action) { duringSleep_ = std::move(action); }

    // The loop runs at its deadlines from now on, in place of its thread; it must outlive this object
    // or be removed.
    void addTimingLoop(TimingLoop& loop) { loops_.push_back(&loop); }
    void removeTimingLoop(TimingLoop& loop) { std::erase(loops_, &loop); }

    Nanos now() const { return now_; }
    void advance(Nanos by) { advanceTo(now_ + by); }
    void advanceTo(Nanos until);
    // Lets time run in steps of `step` while `condition` holds and it is before `until`; returns the
    // time then, to within a step.
    Nanos advanceWhile(const std::function<bool()>& condition, Nanos step, Nanos until);
    // An event (a click, say) that the event loop delivers at virtual time `at`.
    void post(Nanos at, std::function<void()> action);

    class SimTimer;

private:
    struct Posted {
        Nanos at;
        long long order;
        std::function<void()> action;
    };
    bool runNextDue(Nanos until);
    // The timing loop with the earliest deadline at or before `until`, if any, and that deadline.
    std::pair<TimingLoop*, Nanos> nextLoop(Nanos until) const;
    friend class SimTimer;

    Nanos now_{0};
    Nanos wallStart_;
    std::vector<SimTimer*> timers_;
    std::vector<Posted> posted_;
    std::vector<TimingLoop*> loops_;
    bool sleeping_ = false;
    bool woken_ = false;
    std::function<void()> duringSleep_;
    long long nextOrder_ = 0;
};
