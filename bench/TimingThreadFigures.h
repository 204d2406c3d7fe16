#pragma once

// What a benchmark prints about the timing thread beside its edges: the scheduling it ran under (real
// time, where the machine offered it), its share of one processor, and the same scheduling for the
// reference loop, so that a real-time run is set beside a bare loop under real time too.

#include "Seams.h"
#include "TimingThread.h"

#include <QByteArray>

#include <sched.h>
#include <string>

struct ThreadScheduling {
    int policy = SCHED_OTHER;
    int priority = 0;

    bool realtime() const { return policy == SCHED_FIFO || policy == SCHED_RR; }
    std::string name() const {
        if (!realtime())
            return "normal";
        return std::string(policy == SCHED_FIFO ? "SCHED_FIFO " : "SCHED_RR ") + std::to_string(priority);
    }
};

inline ThreadScheduling schedulingOf(const TimingThread& thread) {
    ThreadScheduling s;
    sched_param param{};
    s.policy = sched_getscheduler(thread.threadId()) & ~SCHED_RESET_ON_FORK;
    if (sched_getparam(thread.threadId(), &param) == 0)
        s.priority = param.sched_priority;
    return s;
}

// Gives the calling thread that scheduling, reset on fork; false where it cannot be had (a grant of
// RealtimeKit is the timing thread's alone).
inline bool takeScheduling(const ThreadScheduling& s) {
    sched_param param{};
    param.sched_priority = s.priority;
    return sched_setscheduler(0, s.policy | SCHED_RESET_ON_FORK, &param) == 0;
}

// The timing thread's processor time over a stretch of wall time, in % of one processor.
inline double cpuPercent(Nanos cpu, Nanos wall) {
    return wall.count() > 0 ? 100.0 * static_cast<double>(cpu.count()) / static_cast<double>(wall.count())
                            : 0.0;
}

// Seconds per timing case from BENCH_SECONDS, else `fallback`.
inline double benchSeconds(double fallback) {
    const QByteArray value = qgetenv("BENCH_SECONDS");
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    return ok && seconds > 0 ? seconds : fallback;
}
