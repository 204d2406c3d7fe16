#include "RealtimeKit.h"

#include <QCoreApplication>
#include <QDBusServer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/resource.h>
#include <thread>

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

// Over a private connection to the fake service: the limit is lowered first, then the thread is
// asked for by its id at the highest priority allowed.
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

    // The call blocks, so it comes from another thread while this one serves it.
    std::optional<bool> granted;
    std::thread caller([&] { granted = requestRealtime(client, 4321, std::chrono::seconds(5)); });
    while (!service.thread && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    caller.join();
    QDBusConnection::disconnectFromPeer(QStringLiteral("rtkit-test"));

    EXPECT_EQ(granted, true);
    EXPECT_EQ(service.thread, 4321u);
    EXPECT_EQ(service.priority, quint32{FakeRealtimeKit::kMaxPriority});
    EXPECT_LE(service.limitWhenAsked.rlim_max, rlim_t{FakeRealtimeKit::kMaxRealtimeCpu});
    EXPECT_LE(service.limitWhenAsked.rlim_cur, service.limitWhenAsked.rlim_max);
}

// No bus: the request gives up at once and says nothing.
TEST(RealtimeKit, WithoutABusGoesOnQuietly) {
    const QDBusConnection absent =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("absent"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(requestRealtime(absent, 1234));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    QDBusConnection::disconnectFromBus(QStringLiteral("absent"));
}

#include "realtime_kit_test.moc"
