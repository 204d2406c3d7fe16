#pragma once

#include "Seams.h"

#include <QString>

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

class MonotonicWaiter final : public Waiter {
public:
    void waitUntil(Nanos deadline) override;
};

class QtEventPump final : public EventPump {
public:
    void processEvents() override;
};

// Everything real a generator needs, in one place for its main().
struct SystemSeams {
    SystemClock clock;
    SystemTimerFactory timers;
    MonotonicWaiter waiter;
    QtEventPump events;
};
