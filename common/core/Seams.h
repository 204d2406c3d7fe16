#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// The platform seams every instrument is written against. Each has one real implementation
// (RealSeams.h) and one simulated implementation for tests (sim/VirtualTime.h, sim/RecordingLines.h).

using Nanos = std::chrono::nanoseconds;

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time, for schedules and measurements.
    virtual Nanos monotonic() const = 0;
    // Units digit of the seconds of the local time of day (0 to 9), for the indicator tick.
    virtual int secondsDigit() const = 0;
};

// A periodic timer with the semantics the instruments are built on: setting the interval or the
// enabled flag to the value it already has leaves the cycle alone; a new interval on a running
// timer, or starting a stopped one, begins a fresh interval. A late tick is not made up for:
// several missed expirations give one tick, and the next stays on the original grid.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setInterval(std::int64_t ms) = 0;
    virtual std::int64_t interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }

    std::function<void()> onTimeout;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    // The timer starts disabled, with a 1000 ms interval.
    virtual std::unique_ptr<Timer> createTimer() = 0;
};

// A timing thread's sleep: until an absolute point on the monotonic clock, or until another thread
// wakes it, whichever comes first. A wake that comes while nobody sleeps ends the next sleep at once.
class InterruptibleWaiter {
public:
    virtual ~InterruptibleWaiter() = default;
    virtual void sleepUntil(Nanos deadline) = 0;
    virtual void wake() = 0;
};

// A call on the GUI thread that another thread asks for without taking a lock or allocating, as a
// timing thread must. Requests made before the call gets to run may be merged into one call; once
// the wakeup is destroyed, the call never runs again.
class GuiWakeup {
public:
    virtual ~GuiWakeup() = default;
    virtual void request() = 0;
};

// Runs tasks on the GUI thread, later, in the order they were posted. post() may be called from any
// thread; a task still waiting when its queue is destroyed never runs.
class GuiQueue {
public:
    virtual ~GuiQueue() = default;
    virtual void post(std::function<void()> task) = 0;
    // Made on the GUI thread; `task` runs there after requests (GuiWakeup).
    virtual std::unique_ptr<GuiWakeup> wakeup(std::function<void()> task) = 0;
};

// What became of an instrument's port, as a script reads it: open; absent (no such device, or no
// terminal); denied (the user may not open it); busy (another program holds it); console (it is, or
// could be, the system's console, and is never touched); gone (it vanished while in use).
enum class PortState { Open, Absent, Denied, Busy, Console, Gone };

inline const char* portStateName(PortState state) {
    switch (state) {
    case PortState::Open:
        return "open";
    case PortState::Absent:
        return "absent";
    case PortState::Denied:
        return "denied";
    case PortState::Busy:
        return "busy";
    case PortState::Console:
        return "console";
    case PortState::Gone:
        break;
    }
    return "gone";
}

// The two modem-control output lines of a generator's serial port. Every operation on a port
// that is not open does nothing, and failures are swallowed: the instrument goes on on screen.
// The GUI thread and a timing thread may call at once.
class SerialLines {
public:
    virtual ~SerialLines() = default;
    // Opens the port for exclusive use; RTS low, DTR as the backend was configured. True when opened.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual void setSignal(bool high) = 0;    // RTS
    virtual void setIndicator(bool high) = 0; // DTR
};
