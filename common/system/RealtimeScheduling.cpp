#include "RealtimeScheduling.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Without CAP_SYS_NICE the reset-on-fork flag may not be cleared, only kept.
constexpr int kNormal = SCHED_OTHER | SCHED_RESET_ON_FORK;

// The thread the SIGXCPU handler puts back to normal scheduling; 0 once it has done so.
std::atomic<pid_t> realtimeThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
// The handler's word to the GUI thread.
int demotionPipe[2] = {-1, -1};

// The signal may land on any thread, so the thread is named by its id. Only async-signal-safe calls
// (sched_setscheduler and write are plain system calls).
void onRealtimeCpuLimit(int) {
    const int savedErrno = errno;
    if (const pid_t thread = realtimeThread.exchange(0)) {
        const sched_param normal{};
        sched_setscheduler(thread, kNormal, &normal);
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(demotionPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

bool handleRealtimeCpuLimit() {
    static const bool handled = [] {
        if (::pipe2(demotionPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        struct sigaction action {};
        action.sa_handler = onRealtimeCpuLimit;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return sigaction(SIGXCPU, &action, nullptr) == 0;
    }();
    return handled;
}

void demote(pid_t thread) {
    const sched_param normal{};
    sched_setscheduler(thread, kNormal, &normal);
}

} // namespace

bool limitRealtimeCpu(rlim_t hardMicroseconds) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    limit.rlim_max = std::min(limit.rlim_max, hardMicroseconds);
    limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max / 2);
    return limit.rlim_cur > 0 && setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

RealtimeScheduling::RealtimeScheduling(pid_t threadId, std::optional<QDBusConnection> bus)
    : threadId_(threadId) {
    if (!handleRealtimeCpuLimit())
        return;
    if (QCoreApplication::instance()) {
        demotions_ = std::make_unique<QSocketNotifier>(demotionPipe[0], QSocketNotifier::Read);
        QObject::connect(demotions_.get(), &QSocketNotifier::activated, [this] { noticeDemotion(); });
    }
    realtimeThread = threadId_;
    if (limitRealtimeCpu(kRealtimeCpuMicroseconds)) {
        sched_param priority{};
        priority.sched_priority = kPriority;
        if (sched_setscheduler(threadId_, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) == 0) {
            state_ = State::Realtime;
            return;
        }
    }
    if (!bus)
        return;
    state_ = State::Asking;
    request_ = std::make_unique<RealtimeKitRequest>(
        *bus, threadId_, kPriority,
        [](qlonglong maxMicroseconds) { return limitRealtimeCpu(static_cast<rlim_t>(maxMicroseconds)); },
        [this](bool yes) { granted(yes); });
}

RealtimeScheduling::~RealtimeScheduling() {
    pid_t mine = threadId_;
    realtimeThread.compare_exchange_strong(mine, 0);
}

bool RealtimeScheduling::realtime() const {
    return state_ == State::Realtime && realtimeThread.load() == threadId_;
}

void RealtimeScheduling::granted(bool yes) {
    state_ = yes ? State::Realtime : State::Normal;
    // A SIGXCPU while the request was under way has already settled it: normal for good.
    if (yes && realtimeThread.load() != threadId_)
        demote(threadId_);
}

void RealtimeScheduling::noticeDemotion() {
    char bytes[16];
    while (::read(demotionPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (state_ != State::Realtime || demotionTold_ || realtimeThread.load() == threadId_)
        return;
    demotionTold_ = true;
    std::fputs("The timing thread ran too long without a pause under real-time scheduling (SIGXCPU): it "
               "goes on at normal priority.\n",
               stderr);
}
