#pragma once

#include "Seams.h"
#include "SpinWindow.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The seams as the programs run them: the monotonic clock and the local time, timers on an
// absolute timerfd schedule watched by the Qt event loop, an absolute-deadline sleep, and Qt's
// own event processing.

class SystemClock final : public Clock {
public:
    Nanos monotonic() const override;
    int secondsDigit() const override;
};

class SystemTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<Timer> createTimer() override;
};

// Creating it asks the kernel to wake this process's timed sleeps without the default 50 µs of
// grouping slack (5 % of the shortest half-period); where that is refused, the schedule holds all
// the same, only less tightly.
class MonotonicWaiter final : public Waiter {
public:
    MonotonicWaiter();
    void waitUntil(Nanos deadline) override;
};

class QtEventPump final : public EventPump {
public:
    void processEvents() override;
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

// Everything real a generator needs, in one place for its main().
struct SystemSeams {
    SystemClock clock;
    SystemTimerFactory timers;
    MonotonicWaiter waiter;
    QtEventPump events;
    SystemInterruptibleWaiter timingWaiter;
    QtGuiQueue gui;
};
