#pragma once

#include "RealtimeKit.h"

#include <QDBusConnection>
#include <QSocketNotifier>

#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/types.h>

// Real-time scheduling for a timing thread, from whatever the machine offers, in the order audio
// servers take it: SCHED_FIFO with SCHED_RESET_ON_FORK, set directly where RLIMIT_RTPRIO or
// CAP_SYS_NICE allows it; else RealtimeKit on `bus` (asked without blocking: the thread runs at
// normal priority until the grant comes); else normal scheduling, silently. Priority 10 either way.
//
// Never killed: before either way is tried, SIGXCPU is handled and RLIMIT_RTTIME gets a finite soft
// limit below its hard one. A real-time thread that runs that long without blocking is at fault; at
// the soft limit the kernel sends SIGXCPU (at the hard one it would kill the program), and the handler
// puts the thread back to normal scheduling for the rest of the program's life; the GUI thread then
// says so in one line on standard error.
//
// Made on the GUI thread, once, as the thread starts; with a bus, or for the line on standard error,
// that thread runs a Qt event loop. A process has one such thread at a time.
class RealtimeScheduling {
public:
    static constexpr int kPriority = 10;
    // The hard RLIMIT_RTTIME on the direct way, in µs; the soft one is half the hard one.
    static constexpr rlim_t kRealtimeCpuMicroseconds = 200'000;

    RealtimeScheduling(pid_t threadId, std::optional<QDBusConnection> bus);
    ~RealtimeScheduling();
    RealtimeScheduling(const RealtimeScheduling&) = delete;
    RealtimeScheduling& operator=(const RealtimeScheduling&) = delete;

    // Whether the thread runs under real-time scheduling now.
    bool realtime() const;

private:
    void granted(bool yes);
    void noticeDemotion();

    enum class State { Normal, Asking, Realtime };
    pid_t threadId_;
    State state_ = State::Normal;
    bool demotionTold_ = false;
    std::unique_ptr<QSocketNotifier> demotions_;
    std::unique_ptr<RealtimeKitRequest> request_;
};

// Lowers RLIMIT_RTTIME to a hard limit of at most `hardMicroseconds` and a soft one of at most half
// the hard one (a lower soft limit is kept). False where that cannot be had.
bool limitRealtimeCpu(rlim_t hardMicroseconds);
