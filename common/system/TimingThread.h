#pragma once

#include "Seams.h"
#include "TimingLoop.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <thread>

class RealtimeScheduling;

// Runs a timing loop on a thread of its own, whose timed sleeps have no slack and which gets
// real-time scheduling where the machine offers it (RealtimeScheduling: asked once, as the thread
// starts, RealtimeKit on the system bus where a Qt application runs). Before the loop's first work it
// sleeps a hundred times for 500 µs, so the waiter learns how late this machine wakes it; new work
// ends that at once. Whoever gives the loop new work wakes the waiter. Destroying it ends the loop at once
// and joins the thread; the loop and the waiter must outlive it. Made and used on the GUI thread.
class TimingThread {
public:
    TimingThread(TimingLoop& loop, InterruptibleWaiter& waiter);
    ~TimingThread();
    TimingThread(const TimingThread&) = delete;
    TimingThread& operator=(const TimingThread&) = delete;

    pid_t threadId() const { return threadId_; }
    // Whether the thread runs under real-time scheduling now.
    bool realtime() const;
    // The processor time the thread has used so far.
    Nanos cpuTime() const;

private:
    void run();

    TimingLoop& loop_;
    InterruptibleWaiter& waiter_;
    std::atomic<bool> quit_{false};
    std::atomic<pid_t> startedAs_{0};
    std::thread thread_;
    pid_t threadId_;
    clockid_t cpuClock_{};
    std::unique_ptr<RealtimeScheduling> scheduling_;
};
