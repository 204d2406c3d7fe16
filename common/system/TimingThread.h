#pragma once

#include "Seams.h"

#include <atomic>
#include <optional>
#include <thread>

// The loop of a timing thread, as the thread (or virtual time, in tests) runs it.
class TimingLoop {
public:
    virtual ~TimingLoop() = default;
    // When the loop has something to do next; none while it is idle.
    virtual std::optional<Nanos> nextDeadline() const = 0;
    // Sleeps until the next deadline, unless woken first, and does what has fallen due. Returns
    // false at once, without sleeping, when the loop is idle.
    virtual bool runOnce() = 0;
};

// Runs a timing loop on a thread of its own, whose timed sleeps have no slack and which asks
// RealtimeKit for real-time scheduling once, as it starts (going on without it where the bus or the
// service is absent or refuses). Whoever gives the loop new work wakes the waiter. Destroying it
// ends the loop at once and joins the thread; the loop and the waiter must outlive it.
class TimingThread {
public:
    TimingThread(TimingLoop& loop, InterruptibleWaiter& waiter);
    ~TimingThread();
    TimingThread(const TimingThread&) = delete;
    TimingThread& operator=(const TimingThread&) = delete;

private:
    void run();

    TimingLoop& loop_;
    InterruptibleWaiter& waiter_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};
