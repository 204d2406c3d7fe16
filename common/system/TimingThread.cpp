#include "TimingThread.h"

#include "RealtimeScheduling.h"

#include <QCoreApplication>

#include <ctime>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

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
    while (!quit_) {
        if (!loop_.runOnce())
            waiter_.sleepUntil(Nanos::max());
    }
}
