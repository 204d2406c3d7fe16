#include "TimingThread.h"

#include "RealtimeKit.h"

#include <QCoreApplication>

#include <sys/prctl.h>
#include <unistd.h>

TimingThread::TimingThread(TimingLoop& loop, InterruptibleWaiter& waiter)
    : loop_(loop), waiter_(waiter), thread_([this] { run(); }) {}

TimingThread::~TimingThread() {
    quit_ = true;
    waiter_.wake();
    thread_.join();
}

void TimingThread::run() {
    // Timer slack is per thread: 1 ns, since 0 would mean "back to the default" of 50 µs.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // D-Bus needs the application object; without one (a plain test program) the thread stays normal.
    if (QCoreApplication::instance())
        requestRealtime(QDBusConnection::systemBus(), gettid());
    while (!quit_) {
        if (!loop_.runOnce())
            waiter_.sleepUntil(Nanos::max());
    }
}
