// How an instrument's properties reach a script: announced in PropertiesChanged on their own
// interface, at most twenty times a second however fast they change, the last value always.

#include "BusContext.h"
#include "PrivateBus.h"
#include "QtPrint.h"

#include <QDBusAbstractAdaptor>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A value that changes every millisecond of real time while its timer runs.
struct FastValue {
    // The timer fires only while events are processed, so value stands still unless the test is
    // inside waitFor(). The connection goes away with the timer, which is a member, so the lambda
    // cannot run after its object is gone.
    FastValue() {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++value; });
    }
    uint value = 0;
    QTimer timer;
};

TEST(PropertyPublisher, AFastValueIsAnnouncedAtMostTwentyTimesASecondEndingOnItsLastValue) {
    PrivateBus bus;
    BusContext context;
    FastValue fast;
    // Nothing in the test tells the publisher that the value has moved; this getter is its one way
    // to find out.
    context.properties().add(QStringLiteral("Step"), [&] { return QVariant(fast.value); });
    ASSERT_TRUE(
        context.serve(bus.connect(QStringLiteral("publisher-instrument")), QStringLiteral("Vorlen"), 1));
    BusClient script{bus.connect(QStringLiteral("publisher-script")),
                     QStringLiteral("org.benchinstruments.Vorlen.COM1"),
                     QStringLiteral("org.benchinstruments.Vorlen")};

    QElapsedTimer real;
    real.start();
    fast.timer.start();
    // Used as an event loop for half a second, so that the timer, the publisher and the script's
    // signals all get their turn.
    waitFor([&] { return real.elapsed() >= 500; });
    fast.timer.stop();
    // Measured again because a busy machine may overrun the 500 ms; the upper bound below grows
    // with the time really spent.
    const qint64 elapsedMs = real.elapsed();
    const auto announced = std::count_if(script.changes.begin(), script.changes.end(),
                                         [](const auto& change) { return change.first == u"Step"; });
    // Guards the test itself: a value that hardly changed would meet the upper bound without
    // proving any limit.
    EXPECT_GT(fast.value, 100u) << "the value changed often";
    EXPECT_GE(announced, 2);
    // The 2 leaves room for an announcement at either end of the window. With an interval of 50
    // ms, 500 ms allow 500 / 50 + 2 = 12.
    EXPECT_LE(announced, elapsedMs / PropertyPublisher::kIntervalMs + 2)
        << announced << " announcements in " << elapsedMs << " ms";
    // The last value may be announced after the timer has stopped, so it is waited for; it can no
    // longer change meanwhile.
    EXPECT_TRUE(waitFor([&] { return script.lastAnnounced("Step") == QVariant(fast.value); }));
}

// Each interface's properties are announced under its own name, and only they.
TEST(PropertyPublisher, AnnouncesEachInterfacesPropertiesUnderItsName) {
    PrivateBus bus;
    BusContext context;
    uint own = 1;
    bool shared = false;
    context.properties().add(QStringLiteral("Period"), [&] { return QVariant(own); });
    const QString generator = busInterfaceName(QStringLiteral("Generator"));
    // Added under a named interface, while properties() without a name stands for the instrument's
    // own, org.benchinstruments.Lunnick here.
    context.properties(generator).add(QStringLiteral("Running"), [&] { return QVariant(shared); });
    ASSERT_TRUE(
        context.serve(bus.connect(QStringLiteral("publisher-instrument")), QStringLiteral("Lunnick"), 1));
    const QString service = QStringLiteral("org.benchinstruments.Lunnick.COM1");
    BusClient lunnick{bus.connect(QStringLiteral("lunnick-script")), service,
                      QStringLiteral("org.benchinstruments.Lunnick")};
    // Same service as the client above; the two differ in the interface they listen to.
    BusClient anyGenerator{bus.connect(QStringLiteral("generator-script")), service, generator};

    own = 2;
    shared = true;
    // Waits for both, as the order in which the two announcements arrive is not fixed.
    ASSERT_TRUE(waitFor([&] { return !lunnick.changes.empty() && !anyGenerator.changes.empty(); }));
    // The whole list is compared, so a property sent under the wrong interface or announced twice
    // fails, and so does an announced starting value.
    EXPECT_EQ(lunnick.changes, (std::vector<std::pair<QString, QVariant>>{{QStringLiteral("Period"), 2u}}));
    EXPECT_EQ(anyGenerator.changes,
              (std::vector<std::pair<QString, QVariant>>{{QStringLiteral("Running"), true}}));
}

} // namespace
