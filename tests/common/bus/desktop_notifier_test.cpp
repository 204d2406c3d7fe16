// The desktop hears of a port that cannot be used: once at start, once when it is lost or back, and
// no more often than the quiet time allows, through the notification service on the session bus.

#include "DesktopNotifier.h"
#include "PrivateBus.h"
#include "QtPrint.h"

#include <QDBusAbstractAdaptor>
#include <gtest/gtest.h>

namespace {

// What a desktop's notification service is asked to show.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotifications(QDBusConnection connection) {
        EXPECT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                              QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    struct Shown {
        QString summary;
        QString body;
        uint replaces;
    };
    std::vector<Shown> shown;

public slots:
    uint Notify(const QString& /*appName*/, uint replacesId, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& /*actions*/, const QVariantMap& /*hints*/,
                int /*timeout*/) {
        shown.push_back({summary, body, replacesId});
        return 7;
    }
};

struct Desktop {
    PrivateBus bus;
    FakeNotifications service{bus.connect(QStringLiteral("notification-service"))};
    PortReport report{PortState::Busy, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("minicom, PID 42")};
    PortStatus status{[this] { return report; }};
    QDBusConnection instrument = bus.connect(QStringLiteral("notifying-instrument"));
};

TEST(DesktopNotifier, TellsAnUnusablePortAtStartThenLossAndReturnWithinItsQuietTime) {
    Desktop d;
    DesktopNotifier notifier(d.status, PortUse::Output, QStringLiteral("Pulmark COM1"), d.instrument, 300);
    ASSERT_TRUE(waitFor([&] { return d.service.shown.size() == 1; }));
    EXPECT_EQ(d.service.shown[0].summary, "Pulmark COM1");
    EXPECT_EQ(d.service.shown[0].body, portNoticeText(d.report, PortUse::Output));
    EXPECT_EQ(d.service.shown[0].replaces, 0u);

    // Back, lost and back again within the quiet time: told once, as it is at its end.
    for (const PortState state : {PortState::Open, PortState::Gone, PortState::Open}) {
        d.report.state = state;
        d.status.refresh();
    }
    EXPECT_FALSE(waitFor([&] { return d.service.shown.size() > 1; }, 150)) << "not within the quiet time";
    ASSERT_TRUE(waitFor([&] { return d.service.shown.size() == 2; }));
    EXPECT_EQ(d.service.shown[1].body, "Port /dev/ttyUSB0 znów działa.");
    EXPECT_EQ(d.service.shown[1].replaces, 7u) << "in place of the one before";
    EXPECT_FALSE(waitFor([&] { return d.service.shown.size() > 2; }, 500)) << "nothing more to tell";
}

TEST(DesktopNotifier, SaysNothingOfAPortThatWorks) {
    Desktop d;
    d.report = {PortState::Open, QStringLiteral("/dev/ttyUSB0"), {}};
    d.status.refresh();
    DesktopNotifier notifier(d.status, PortUse::Output, QStringLiteral("Pulmark COM1"), d.instrument, 0);
    EXPECT_FALSE(waitFor([&] { return !d.service.shown.empty(); }, 300));
}

} // namespace

#include "desktop_notifier_test.moc"
