#include "TimingThread.h"

#include "RealtimeScheduling.h"

#include <QCoreApplication>

#include <ctime>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kLearningSleeps = 100;
constexpr Nanos kLearningSleep = std::chrono::microseconds(500);

} // namespace

TimingThread::TimingThread(TimingLoop& loop, InterruptibleWaiter& waiter)
    : loop_(loop), waiter_(waiter), thread_([this] { run(); }) {
    startedAs_.wait(0);
    threadId_ = startedAs_.load();
    if (pthread_getcpuclockid(thread_.native_handle(), &cpuClock_) != 0)
        cpuClock_ = CLOCK_THREAD_CPUTIME_ID;
    // D-Bus needs the application object; without one (a plain test program) only the direct way.
    scheduling_ = std::make_unique<RealtimeScheduling>(
        threadId_, QCoreApplication::instance() ? std::optional(QDBusConnection::systemBus()) : std::nullopt);
}

TimingThread::~TimingThread() {
    quit_ = true;
    waiter_.wake();
    thread_.join();
    scheduling_.reset();
}

bool TimingThread::realtime() const {
    return scheduling_->realtime();
}

Nanos TimingThread::cpuTime() const {
    timespec ts{};
    if (clock_gettime(cpuClock_, &ts) != 0)
        return Nanos{0};
    return std::chrono::seconds(ts.tv_sec) + Nanos(ts.tv_nsec);
}

void TimingThread::run() {
    // Timer slack is per thread: 1 ns, since 0 would mean "back to the default" of 50 µs.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    startedAs_ = gettid();
    startedAs_.notify_one();
    // Before the first run, a few short sleeps show the waiter how late this machine wakes the thread,
    // so the first edges need not teach it; a run that starts meanwhile ends them.
    for (int i = 0; i < kLearningSleeps && !quit_ && !loop_.nextDeadline(); ++i) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        waiter_.sleepUntil(std::chrono::seconds(now.tv_sec) + Nanos(now.tv_nsec) + kLearningSleep);
    }
    while (!quit_) {
        if (!loop_.runOnce())
            waiter_.sleepUntil(Nanos::max());
    }
}
