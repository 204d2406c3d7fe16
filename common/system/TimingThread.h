#pragma once

#include "Seams.h"
#include "TimingLoop.h"

#include <atomic>
#include <thread>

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
