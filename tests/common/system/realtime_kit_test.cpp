#include "RealtimeKit.h"

#include <QCoreApplication>
#include <QDBusServer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/resource.h>

namespace {

// RealtimeKit as the desktop runs it, reduced to what a request uses. It notes the process's
// RLIMIT_RTTIME when asked, since the real one refuses a process whose limit is above its maximum.
class FakeRealtimeKit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rtTimeUSecMax)

public:
    static constexpr int kMaxPriority = 20;
    static constexpr qlonglong kMaxRealtimeCpu = 200000;

    int maxRealtimePriority() const { return kMaxPriority; }
    qlonglong rtTimeUSecMax() const { return kMaxRealtimeCpu; }

    std::optional<quint64> thread;
    quint32 priority = 0;
    rlimit limitWhenAsked{};

public slots:
    void MakeThreadRealtime(quint64 threadId, quint32 requestedPriority) {
        thread = threadId;
        priority = requestedPriority;
        getrlimit(RLIMIT_RTTIME, &limitWhenAsked);
    }
};

} // namespace

// Over a private connection to the fake service, without blocking: the limit is lowered first, then
// the thread is asked for by its id at priority 10 (the service's maximum is higher).
TEST(RealtimeKit, LowersTheLimitThenAsksForTheThread) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDBusServer server(QStringLiteral("unix:dir=") + dir.path());
    ASSERT_TRUE(server.isConnected());
    FakeRealtimeKit service;
    std::optional<QDBusConnection> serving;
    QObject::connect(&server, &QDBusServer::newConnection, &service, [&](const QDBusConnection& connection) {
        serving = connection;
        serving->registerObject(QStringLiteral("/org/freedesktop/RealtimeKit1"), &service,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    });
    const QDBusConnection client =
        QDBusConnection::connectToPeer(server.address(), QStringLiteral("rtkit-test"));
    QElapsedTimer guard;
    guard.start();
    while (!serving && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(serving);

    std::optional<bool> granted;
    std::optional<qlonglong> limitAsked;
    {
        RealtimeKitRequest request(
            client, 4321, 10,
            [&](qlonglong maxMicroseconds) {
                limitAsked = maxMicroseconds;
                rlimit lowered{FakeRealtimeKit::kMaxRealtimeCpu / 2, FakeRealtimeKit::kMaxRealtimeCpu};
                return setrlimit(RLIMIT_RTTIME, &lowered) == 0;
            },
            [&](bool yes) { granted = yes; });
        EXPECT_FALSE(granted);
        while (!granted && guard.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QDBusConnection::disconnectFromPeer(QStringLiteral("rtkit-test"));

    EXPECT_EQ(granted, true);
    EXPECT_EQ(limitAsked, FakeRealtimeKit::kMaxRealtimeCpu);
    EXPECT_EQ(service.thread, 4321u);
    EXPECT_EQ(service.priority, 10u);
    EXPECT_EQ(service.limitWhenAsked.rlim_max, rlim_t{FakeRealtimeKit::kMaxRealtimeCpu});
}

// No bus: the request says no, after the constructor has returned, and writes nothing.
TEST(RealtimeKit, WithoutABusSaysNoQuietly) {
    const QDBusConnection absent =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("absent"));
    testing::internal::CaptureStderr();
    std::optional<bool> granted;
    {
        RealtimeKitRequest request(
            absent, 1234, 10, [](qlonglong) { return true; }, [&](bool yes) { granted = yes; });
        EXPECT_FALSE(granted);
        QElapsedTimer guard;
        guard.start();
        while (!granted && guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(granted, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    QDBusConnection::disconnectFromBus(QStringLiteral("absent"));
}

#include "realtime_kit_test.moc"
