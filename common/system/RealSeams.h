#pragma once

#include "Seams.h"
#include "SpinWindow.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

// The seams as the programs run them: the monotonic clock and the local time, timers on an
// absolute timerfd schedule watched by the Qt event loop, a timing thread's sleep, and Qt's event
// queue.

class SystemClock final : public Clock {
public:
    Nanos monotonic() const override;
    int secondsDigit() const override;
};

class SystemTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<Timer> createTimer() override;
};

// What one sleep of a timing thread did, for a benchmark's trace of where its time went: asked to
// wake at `deadline`, it slept for real until `woke`, having meant to wake at `sleepEnd` (both 0:
// no real sleep), and spun until `returned`. The thread's minor page faults and involuntary context
// switches so far, as it began the sleep and as it returned.
struct WakeRecord {
    Nanos deadline{0};
    Nanos sleepEnd{0};
    Nanos woke{0};
    Nanos returned{0};
    long faultsAtEntry = 0;
    long faultsAtReturn = 0;
    long preemptionsAtEntry = 0;
    long preemptionsAtReturn = 0;
    bool interrupted = false;
};

// Room for a fixed number of WakeRecords, filled by the sleeping thread and read once it has stopped.
class WakeTrace {
public:
    explicit WakeTrace(std::size_t capacity) : records_(capacity) {}
    void add(const WakeRecord& r) {
        if (size_ < records_.size())
            records_[size_++] = r;
    }
    std::span<const WakeRecord> records() const { return {records_.data(), size_}; }

private:
    std::vector<WakeRecord> records_;
    std::size_t size_ = 0;
};

// A timing thread's sleep on the monotonic clock that another thread can cut short. It sleeps to a
// little before the deadline and spins the rest: a desktop machine wakes a sleeping thread tens of
// microseconds late, more than the lateness a 1 ms interval may absorb. How long it spins follows
// how late this machine wakes it, and it really sleeps before every deadline (SpinWindow). One
// thread sleeps on it; that thread sets its own timer slack. Waking it takes no lock: the sleep is a
// futex on a count of wakes, so a thread that wakes it can never hold up the sleeper.
class SystemInterruptibleWaiter final : public InterruptibleWaiter {
public:
    // `least`: a spin window never narrower (SpinWindow), for tests that want the widest spin.
    explicit SystemInterruptibleWaiter(Nanos least = Nanos{0});
    void sleepUntil(Nanos deadline) override;
    void wake() override;
    // The spin window it has learned so far.
    Nanos spinWindow() const { return Nanos(window_.load(std::memory_order_relaxed)); }
    // Records every sleep from now on into `trace` (which must outlive it, or be taken back with
    // nullptr first); set before the sleeping thread starts.
    void traceInto(WakeTrace* trace) { trace_ = trace; }

private:
    // The sleeping thread's own.
    SpinWindow spin_;
    Nanos lastWake_{0};
    std::uint32_t wakesSeen_ = 0;
    std::atomic<std::uint32_t> wakes_ = 0;
    std::atomic<Nanos::rep> window_{0};
    WakeTrace* trace_ = nullptr;
};

// Runs the tasks through Qt's event queue on the thread that created it, the GUI thread. Queued
// calls to one object are delivered in the order they were posted.
class QtGuiQueue final : public GuiQueue {
public:
    // A wakeup's task runs at most once in this time, about as often as a screen is redrawn: the
    // requests of a timing thread that plays a thousand steps a second are taken in batches, and the
    // window draws what they changed once per batch. The first request after a quiet spell runs as
    // soon as the GUI thread is free.
    static constexpr std::chrono::milliseconds kLeastGap{15};

    void post(std::function<void()> task) override;
    // An eventfd watched by the event loop: a request is one write, which neither locks nor allocates.
    std::unique_ptr<GuiWakeup> wakeup(std::function<void()> task) override;

private:
    QObject context_;
};

// The real seams an instrument's main() hands its windows: the meter takes the clock and the timers,
// a generator's line player the timing waiter and the GUI queue as well.
struct SystemSeams {
    SystemClock clock;
    SystemTimerFactory timers;
    SystemInterruptibleWaiter timingWaiter;
    QtGuiQueue gui;
};
