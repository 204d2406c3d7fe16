// The square-wave generator driven through its bus adaptor, as a script would: on a private session
// bus, the window on simulated lines and virtual time, the client a second connection of this process.

#include "BusAdaptor.h"
#include "BusContext.h"
#include "MainWindow.h"
#include "PanelProbe.h"
#include "PolishLocale.h"
#include "PrivateBus.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "sim/VirtualRig.h"

#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QColor kCyan(0, 255, 255);
// The adaptor and the window are built on one model, so a bus call and a key press change the same
// state and either can be checked through the other. Members are initialised in declaration order
// and before the constructor body, so the adaptor exists and the script is connected by the time
// the context starts to serve. Keep the probe after the window, and the adaptor after the context
// and model, because each initialiser uses the earlier members.
struct Instrument : VirtualRig {
    Instrument() {
        EXPECT_TRUE(
            context.serve(bus.connect(QStringLiteral("pulmark-instrument")), QStringLiteral("Pulmark"), 1));
    }
    // A display row is ten cells, numbered from 1: row 0 is cells 1 to 10 and row 2 is cells 21 to
    // 30. Expected rows must therefore be ten characters long, padding included.
    QString row(int r) const { return probe.cells(10 * r + 1, 10 * r + 10); }
    bool down(const char* name) const { return probe.find<QPushButton>(name)->isChecked(); }
    // Keypad keys by caption: digits, 'D' for "Del", 'f' for "f [ms]", '%' for "%".
    void press(std::string_view keys) const {
        probe.press(keys, {{'f', QStringLiteral("SpeedButton3")}, {'%', QStringLiteral("SpeedButton4")}});
    }

    // Constructed before the model and the window and destroyed after them. The expected
    // frequencies, such as 333,3333, are written with a decimal comma.
    PolishLocale locale;
    pulmark::WaveModel model{lines, time, time, player};
    pulmark::MainWindow window{1, model};
    PanelProbe probe = PanelProbe(window, window.glyphs())
                           .withFixed(dots::m, kCyan, u'm')
                           .withFixed(dots::s, kCyan, u's')
                           .withFixed(dots::H, kCyan, u'H')
                           .withFixed(dots::z, kCyan, u'z')
                           .withFixed(dots::percent, kCyan, u'%');
    PrivateBus bus;
    BusContext context;
    pulmark::BusAdaptor* adaptor = new pulmark::BusAdaptor(context, model);
    BusClient script{bus.connect(QStringLiteral("pulmark-script")),
                     QStringLiteral("org.benchinstruments.Pulmark.COM1"),
                     QStringLiteral("org.benchinstruments.Pulmark")};
};

struct SetterCase {
    const char* name;
    const char* keys; // typed on the keypad first ('%' duty mode, 'f' period mode, 'D' Del)
    const char* method;
    uint value;
    QString error; // empty: the call succeeds
    uint periodMs;
    uint dutyPercent;
    QString frequency;
    QString periodRow; // the display's first and third rows after the call
    QString dutyRow;
    bool dutyModeDown; // the mode buttons after the call, as they were before it
};

PRINT_ROW_BY_NAME(SetterCase)

class WaveBusSetters : public testing::TestWithParam<SetterCase> {};

// The keys are typed before the call so that a refused call has a value to preserve and an
// accepted one has an entry mode to leave alone. The result is then read twice, through the bus
// properties and from the display cells, so the two views must agree.
TEST_P(WaveBusSetters, SetAsTypedOrRefusedWithNothingChanged) {
    const SetterCase& c = GetParam();
    Instrument i;
    i.press(c.keys);

    EXPECT_EQ(i.script.callError(QString::fromLatin1(c.method), {c.value}), c.error);
    EXPECT_EQ(i.script.property("PeriodMs").toUInt(), c.periodMs);
    EXPECT_EQ(i.script.property("DutyPercent").toUInt(), c.dutyPercent);
    EXPECT_EQ(i.script.property("Frequency").toString(), c.frequency);
    EXPECT_EQ(i.row(0), c.periodRow);
    EXPECT_EQ(i.row(2), c.dutyRow);
    // Checked as a pair: exactly one of the two mode buttons may be down.
    EXPECT_EQ(i.down("SpeedButton4"), c.dutyModeDown);
    EXPECT_EQ(i.down("SpeedButton3"), !c.dutyModeDown);
    EXPECT_EQ(i.lines.trace(), "open I1") << "no line moves";
}

const QString ok;

// Frequency is 1000 divided by the period in ms, with at most four decimals: 3 gives 333,3333, and
// 256 gives exactly 3.90625, expected as 3,9062. A period of 1 leaves it at 0. Digits follow the 0
// that Del leaves, so 10 shows as 010 and 7 as 07, while 500 fills all three cells and the value 0
// shows a single 0. The limits are tested from both sides: 500 and 99 pass, 501 and 100 are
// refused. After the refused 501 the typed 25 stays, with its frequency of 40.
INSTANTIATE_TEST_SUITE_P(
    Table, WaveBusSetters,
    testing::Values(
        SetterCase{"period 10 as typed after Del", "", "SetPeriodMs", 10, ok, 10, 50, "100", "     010ms",
                   "      50% ", false},
        SetterCase{"period 3", "", "SetPeriodMs", 3, ok, 3, 50, "333,3333", "      03ms", "      50% ",
                   false},
        SetterCase{"period 500", "", "SetPeriodMs", 500, ok, 500, 50, "2", "     500ms", "      50% ", false},
        SetterCase{"period 1 shown as typed, no frequency", "", "SetPeriodMs", 1, ok, 1, 50, "0",
                   "      01ms", "      50% ", false},
        SetterCase{"period 0 is Del", "25", "SetPeriodMs", 0, ok, 0, 50, "0", "       0ms", "      50% ",
                   false},
        SetterCase{"period 501 refused", "25", "SetPeriodMs", 501, kInvalidArgs, 25, 50, "40", "     025ms",
                   "      50% ", false},
        SetterCase{"period set from duty mode, duty mode kept", "%", "SetPeriodMs", 256, ok, 256, 50,
                   "3,9062", "     256ms", "      50% ", true},
        SetterCase{"duty 30 from period mode, period mode kept", "", "SetDutyPercent", 30, ok, 0, 30, "0",
                   "       0ms", "      30% ", false},
        SetterCase{"duty 99", "%", "SetDutyPercent", 99, ok, 0, 99, "0", "       0ms", "      99% ", true},
        SetterCase{"duty 7 keeps its leading zero", "", "SetDutyPercent", 7, ok, 0, 7, "0", "       0ms",
                   "      07% ", false},
        SetterCase{"duty 0 is Del", "", "SetDutyPercent", 0, ok, 0, 0, "0", "       0ms", "       0% ",
                   false},
        SetterCase{"duty 100 refused", "", "SetDutyPercent", 100, kInvalidArgs, 0, 50, "0", "       0ms",
                   "      50% ", false}),
    RowName());

// Follows one run from start to stop, with the signal trace growing by one character per recorded
// signal setting, even when the level does not change.
TEST(WaveBus, RunsTheWaveAScriptSetAndLocksWhatTheWindowLocks) {
    Instrument i;
    ASSERT_EQ(i.script.callError("SetPeriodMs", {10u}), ok);
    ASSERT_EQ(i.script.callError("SetDutyPercent", {30u}), ok);
    ASSERT_EQ(i.script.callError("On"), ok);
    EXPECT_TRUE(i.down("SpeedButton1"));
    EXPECT_TRUE(i.script.property("Running").toBool());

    // Both values are within range, so the refusal can only come from the running wave.
    for (const auto& [method, value] : {std::pair{"SetPeriodMs", 20u}, std::pair{"SetDutyPercent", 40u}})
        EXPECT_EQ(i.script.callError(method, {value}), kRunning) << method;
    for (const char* method : {"High", "Low"})
        EXPECT_EQ(i.script.callError(method), kRunning) << method;
    // Pins the order of the checks: the range is tested before the running state, so 501 gives the
    // argument error even now.
    EXPECT_EQ(i.script.callError("SetPeriodMs", {501u}), kInvalidArgs) << "out of range whatever the state";
    EXPECT_EQ(i.script.property("PeriodMs").toUInt(), 10u);
    EXPECT_EQ(i.script.property("DutyPercent").toUInt(), 30u);

    // Counted from On, the edges fall at 0, 3, 10, 13 and 20 ms. Stopping at 21 ms leaves the
    // third cycle in its high part, which is what makes the delayed Off below observable.
    i.time.advance(21ms); // two cycles of 3 + 7 ms, and the third's first edge
    EXPECT_EQ(i.lines.signalTrace(), "10101");
    ASSERT_EQ(i.script.callError("Off"), ok);
    EXPECT_TRUE(i.script.property("Running").toBool()) << "OFF lets the cycle in progress end";
    // This moves on to 31 ms, past the falling edge at 23 ms and the end of the cycle at 30 ms, so
    // both zeros have been recorded.
    i.time.advance(10ms);
    EXPECT_FALSE(i.script.property("Running").toBool());
    EXPECT_EQ(i.lines.signalTrace(), "1010100") << "the cycle's low half, then OFF's low";
    EXPECT_TRUE(i.down("SpeedButton2"));

    // High is accepted again once the wave has stopped; the same call was refused during the run.
    ASSERT_EQ(i.script.callError("High"), ok);
    EXPECT_EQ(i.lines.signalTrace(), "10101001");
    ASSERT_EQ(i.script.callError("Low"), ok);
    EXPECT_EQ(i.lines.signalTrace(), "101010010");
}

// The typed period and the one in use part here: On puts 2 on the display, and the frequency
// follows it as 1000 / 2 = 500, while PeriodMs still reports 1.
TEST(WaveBus, OnRaisesAPeriodOfOneToTwoOnTheDisplayAndInFrequency) {
    Instrument i;
    ASSERT_EQ(i.script.callError("SetPeriodMs", {1u}), ok);
    ASSERT_EQ(i.script.callError("On"), ok);
    EXPECT_EQ(i.row(0), "       2ms");
    EXPECT_EQ(i.script.property("Frequency").toString(), "500");
    EXPECT_EQ(i.script.property("PeriodMs").toUInt(), 1u) << "the entry keeps what was typed";
    ASSERT_EQ(i.script.callError("Off"), ok);
    // Long enough for the 2 ms cycle to finish, so the frequency is read after the wave's end and
    // must not fall back to the 0 that a period of 1 gives.
    i.time.advance(10ms);
    EXPECT_EQ(i.script.property("Frequency").toString(), "500") << "until the period changes";
}

TEST(WaveBus, AnnouncesEachChangedPropertyWithItsLastValue) {
    Instrument i;
    ASSERT_EQ(i.script.callError("SetPeriodMs", {10u}), ok);
    // Announcements reach the script's connection asynchronously, so the test waits for one.
    // PeriodMs is then read without a wait, which relies on its announcement arriving no later
    // than that of Frequency.
    ASSERT_TRUE(
        waitFor([&] { return i.script.lastAnnounced("Frequency") == QVariant(QStringLiteral("100")); }));
    EXPECT_EQ(i.script.lastAnnounced("PeriodMs"), QVariant(10u));
    EXPECT_FALSE(i.script.lastAnnounced("DutyPercent").isValid()) << "only what changed";

    // Typed on the keypad, the window's way: announced as well.
    i.press("%D5");
    // The keys select duty entry, clear it and type 5; the display would hold 05, but the
    // announced value is the number 5.
    ASSERT_TRUE(waitFor([&] { return i.script.lastAnnounced("DutyPercent") == QVariant(5u); }));
    ASSERT_EQ(i.script.callError("On"), ok);
    ASSERT_TRUE(waitFor([&] { return i.script.lastAnnounced("Running") == QVariant(true); }));
}

} // namespace
