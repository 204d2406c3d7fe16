// The long-period generator driven through its bus adaptor, as a script would: on a private session
// bus, the window on simulated lines and virtual time, the client a second connection of this process.

#include "BusAdaptor.h"
#include "BusContext.h"
#include "MainWindow.h"
#include "PanelProbe.h"
#include "PortLock.h"
#include "PrivateBus.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "TtyLines.h"
#include "sim/VirtualRig.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString ok;

struct Instrument : VirtualRig {
    // port: how the Port property reads what became of the port; "open" without it.
    explicit Instrument(std::function<QString()> port = {}) : VirtualRig(10h) {
        if (port)
            context.setPortState(std::move(port));
        EXPECT_TRUE(
            context.serve(bus.connect(QStringLiteral("lunnick-instrument")), QStringLiteral("Lunnick"), 1));
    }
    QString shown() const { return probe.cells(1, 4); }
    bool down(const char* name) const { return probe.find<QAbstractButton>(name)->isChecked(); }

    lunnick::PeriodModel model{lines, time, time, player};
    lunnick::MainWindow window{1, model};
    PanelProbe probe{window, window.glyphs()};
    PrivateBus bus;
    BusContext context;
    lunnick::BusAdaptor* adaptor = new lunnick::BusAdaptor(context, model);
    BusClient script{bus.connect(QStringLiteral("lunnick-script")),
                     QStringLiteral("org.benchinstruments.Lunnick.COM1"),
                     QStringLiteral("org.benchinstruments.Lunnick")};
};

struct SetterCase {
    const char* name;
    const char* method;
    QVariant argument;
    QString error; // empty: the call succeeds
    uint period;
    QString unit;
    QString shown;
    bool minutesDown;
};

PRINT_ROW_BY_NAME(SetterCase)

class PeriodBusSetters : public testing::TestWithParam<SetterCase> {};

// From an entry of 42 seconds typed on the keypad.
TEST_P(PeriodBusSetters, SetAsTypedOrRefusedWithNothingChanged) {
    const SetterCase& c = GetParam();
    Instrument i;
    i.probe.press("42");

    EXPECT_EQ(i.script.callError(QString::fromLatin1(c.method), {c.argument}), c.error);
    EXPECT_EQ(i.script.property("Period").toUInt(), c.period);
    EXPECT_EQ(i.script.property("Unit").toString(), c.unit);
    EXPECT_EQ(i.shown(), c.shown);
    EXPECT_EQ(i.down("ToolButton8"), c.minutesDown);
    EXPECT_EQ(i.down("ToolButton7"), !c.minutesDown);
    EXPECT_EQ(i.lines.trace(), "open S0 I1") << "no line moves";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PeriodBusSetters,
    testing::Values(SetterCase{"period 7 as typed after Del", "SetPeriod", 7u, ok, 7, "s", "  07", false},
                    SetterCase{"period 9999", "SetPeriod", 9999u, ok, 9999, "s", "9999", false},
                    SetterCase{"period 0 is Del", "SetPeriod", 0u, ok, 0, "s", "   0", false},
                    SetterCase{"period 10000 refused", "SetPeriod", 10000u, kInvalidArgs, 42, "s", " 042",
                               false},
                    SetterCase{"minutes", "SetUnit", QStringLiteral("min"), ok, 42, "min", " 042", true},
                    SetterCase{"seconds", "SetUnit", QStringLiteral("s"), ok, 42, "s", " 042", false},
                    SetterCase{"unknown unit refused", "SetUnit", QStringLiteral("h"), kInvalidArgs, 42, "s",
                               " 042", false}),
    RowName());

TEST(PeriodBus, RunsTheWaveAScriptSetAndLocksWhatTheWindowLocks) {
    Instrument i;
    ASSERT_EQ(i.script.callError("SetPeriod", {3u}), ok);
    ASSERT_EQ(i.script.callError("On"), ok);
    EXPECT_TRUE(i.down("SpeedButton1"));
    EXPECT_TRUE(i.script.property("Running").toBool());
    ASSERT_TRUE(waitFor([&] { return i.script.lastAnnounced("Running") == QVariant(true); }));
    EXPECT_EQ(i.script.lastAnnounced("Period"), QVariant(3u));
    EXPECT_EQ(i.script.callError("SetPeriod", {5u}), kRunning);
    EXPECT_EQ(i.script.callError("SetUnit", {QStringLiteral("min")}), kRunning);
    EXPECT_EQ(i.script.callError("High"), kRunning);
    EXPECT_EQ(i.script.callError("Low"), kRunning);
    EXPECT_EQ(i.script.property("Period").toUInt(), 3u);
    EXPECT_EQ(i.script.property("Unit").toString(), "s");

    i.time.advance(4500ms); // start-up's low, then halves of 1.5 s: low until the first tick, high, low, high
    EXPECT_EQ(i.lines.signalTrace(), "0101");
    ASSERT_EQ(i.script.callError("Off"), ok);
    EXPECT_FALSE(i.script.property("Running").toBool());
    EXPECT_TRUE(i.down("SpeedButton2"));
    ASSERT_EQ(i.script.callError("High"), ok);
    EXPECT_EQ(i.lines.signalTrace(), "010101");
    ASSERT_EQ(i.script.callError("Low"), ok);
    EXPECT_EQ(i.lines.signalTrace(), "0101010");
    EXPECT_TRUE(waitFor([&] { return i.script.lastAnnounced("Running") == QVariant(false); }));
}

// What became of the port, as a script reads it, on real tty lines: a path that is no device, a
// port whose lock names a running program, the system console, a pseudo-terminal (one the user may
// not open, too), and one hung up while in use, which is announced.
struct PortCase {
    const char* name;
    enum Setup { Absent, Busy, Console, Open, Denied, Gone } setup;
    const char* state;
    const char* said; // a part of the one line on standard error; empty: nothing is said
};

PRINT_ROW_BY_NAME(PortCase)

class PortOnTheBus : public testing::TestWithParam<PortCase> {};

TEST_P(PortOnTheBus, TellsWhatBecameOfThePort) {
    const PortCase& c = GetParam();
    if (c.setup == PortCase::Denied && ::geteuid() == 0)
        GTEST_SKIP() << "root may open any device";
    int master = -1;
    int terminal = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &terminal, name, nullptr, nullptr), 0);
    // Not inherited by the private bus's daemon, which would keep the pseudo-terminal from hanging up.
    for (const int fd : {master, terminal})
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    QTemporaryDir folder;
    const QString device =
        c.setup == PortCase::Absent ? QStringLiteral("/nonexistent/ttyX9") : QString::fromLocal8Bit(name);
    QFile consoles(folder.filePath(QStringLiteral("active")));
    ASSERT_TRUE(consoles.open(QIODevice::WriteOnly));
    consoles.write(c.setup == PortCase::Console ? QFileInfo(device).fileName().toLocal8Bit() + "\n"
                                                : "tty0\n");
    consoles.close();
    if (c.setup == PortCase::Busy) {
        QFile lock(folder.filePath(QString::fromStdString("LCK.." + PortLock::deviceName(name))));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("         1\n");
    }
    if (c.setup == PortCase::Denied)
        ::chmod(name, 0);

    TtyLines lines(device, folder.path(), true, consoles.fileName());
    testing::internal::CaptureStderr();
    lines.open();
    const std::string said = testing::internal::GetCapturedStderr();
    if (*c.said)
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    else
        EXPECT_EQ(said, "");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), *c.said ? 1 : 0) << said;

    Instrument i([&lines] { return QString::fromLatin1(portStateName(lines.state())); });
    if (c.setup == PortCase::Gone) {
        EXPECT_EQ(i.script.property("Port").toString(), "open");
        ::close(master);
        master = -1;
        lines.setSignal(true);
        EXPECT_TRUE(
            waitFor([&] { return i.script.lastAnnounced("Port") == QVariant(QStringLiteral("gone")); }));
    }
    EXPECT_EQ(i.script.property("Port").toString(), c.state);
    lines.close();
    for (const int fd : {master, terminal})
        if (fd >= 0)
            ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    States, PortOnTheBus,
    testing::Values(PortCase{"absent", PortCase::Absent, "absent", "does not exist; the lines stay unused"},
                    PortCase{"busy", PortCase::Busy, "busy", "names process 1, which is running"},
                    PortCase{"console", PortCase::Console, "console", "is the system console"},
                    PortCase{"open", PortCase::Open, "open", ""},
                    PortCase{"denied", PortCase::Denied, "denied", "cannot be opened (Permission denied)"},
                    PortCase{"gone", PortCase::Gone, "gone", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
