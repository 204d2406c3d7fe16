// A stand-in for RealtimeKit on the bus that DBUS_SYSTEM_BUS_ADDRESS names, behaving as the real
// service does towards a request for a thread: it takes the caller's process from the bus, refuses a
// thread that is not that process's, a priority above its maximum or a process whose RLIMIT_RTTIME
// hard limit is above its RTTimeUSecMax, and applies SCHED_RR with SCHED_RESET_ON_FORK to the thread
// itself (it needs CAP_SYS_NICE for that). Prints "ready" once it owns its name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QFileInfo>
#include <QObject>

#include <cstdio>
#include <sched.h>
#include <sys/resource.h>

class FakeRealtimeKit : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rtTimeUSecMax)

public:
    int maxRealtimePriority() const { return 20; }
    qlonglong rtTimeUSecMax() const { return 200000; }

public slots:
    void MakeThreadRealtime(quint64 thread, quint32 priority) {
        const uint pid = connection().interface()->servicePid(message().service()).value();
        rlimit limit{};
        const auto refuse = [this](const char* why) {
            sendErrorReply(QDBusError::AccessDenied, QString::fromLatin1(why));
        };
        if (!QFileInfo::exists(QStringLiteral("/proc/%1/task/%2").arg(pid).arg(thread)))
            return refuse("not a thread of the caller");
        if (priority < 1 || static_cast<int>(priority) > maxRealtimePriority())
            return refuse("priority out of range");
        if (prlimit(static_cast<pid_t>(pid), RLIMIT_RTTIME, nullptr, &limit) != 0 ||
            limit.rlim_max > static_cast<rlim_t>(rtTimeUSecMax()))
            return refuse("RLIMIT_RTTIME too high");
        sched_param param{};
        param.sched_priority = static_cast<int>(priority);
        if (sched_setscheduler(static_cast<pid_t>(thread), SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0)
            return refuse("sched_setscheduler failed");
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FakeRealtimeKit service;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/RealtimeKit1"), &service,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.freedesktop.RealtimeKit1")))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "fake_realtime_kit.moc"
