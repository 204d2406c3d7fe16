#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <sys/types.h>

// A request to RealtimeKit on `bus` for real-time scheduling of one thread of this process, made
// without blocking: its replies come through the event loop of the thread that made it. The service
// applies SCHED_RR with SCHED_RESET_ON_FORK itself, at `priority` or at its MaxRealtimePriority if
// that is lower. It grants it only to a process whose RLIMIT_RTTIME hard limit is within its
// RTTimeUSecMax, so `limitRealtimeCpu` is called with that maximum (in µs) before the thread is asked
// for, and the request goes on only if it returns true.
//
// `done` is called once: true when granted; false where the bus or the service is absent, refuses or
// does not answer within `timeout`. Destroying the request before then drops it; `done` is not called.
class RealtimeKitRequest : public QObject {
public:
    RealtimeKitRequest(const QDBusConnection& bus, pid_t threadId, int priority,
                       std::function<bool(qlonglong maxMicroseconds)> limitRealtimeCpu,
                       std::function<void(bool granted)> done, int timeoutMs = 5000);

private:
    void askProperty(const QString& name, std::function<void(qlonglong)> next);
    void finish(bool granted);

    QDBusConnection bus_;
    pid_t threadId_;
    int priority_;
    int timeoutMs_;
    std::function<bool(qlonglong)> limitRealtimeCpu_;
    std::function<void(bool)> done_;
};
