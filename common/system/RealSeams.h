#pragma once

#include "Seams.h"
#include "SpinWindow.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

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

private:
    // The sleeping thread's own.
    SpinWindow spin_;
    Nanos lastWake_{0};
    std::uint32_t wakesSeen_ = 0;
    std::atomic<std::uint32_t> wakes_ = 0;
    std::atomic<Nanos::rep> window_{0};
};

// Runs the tasks through Qt's event queue on the thread that created it, the GUI thread. Queued
// calls to one object are delivered in the order they were posted.
class QtGuiQueue final : public GuiQueue {
public:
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
