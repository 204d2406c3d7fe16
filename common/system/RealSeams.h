#pragma once

#include "Seams.h"
#include "SpinWindow.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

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
// thread sleeps on it; that thread sets its own timer slack.
class SystemInterruptibleWaiter final : public InterruptibleWaiter {
public:
    // `leastSpin`: the narrowest spin window (SpinWindow's own least unless a test wants it wider).
    explicit SystemInterruptibleWaiter(Nanos leastSpin = SpinWindow::kLeast);
    void sleepUntil(Nanos deadline) override;
    void wake() override;

private:
    // The sleeping thread's own.
    SpinWindow spin_;
    Nanos lastWake_{0};
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    // Set under the mutex, read without it while spinning.
    std::atomic<bool> woken_ = false;
};

// Runs the tasks through Qt's event queue on the thread that created it, the GUI thread. Queued
// calls to one object are delivered in the order they were posted.
class QtGuiQueue final : public GuiQueue {
public:
    void post(std::function<void()> task) override;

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
