/*
 * Drives the generator's window by clicking its controls and checks the buttons, the four-cell
 * display and the line trace together. The fixture wires a real model and window to simulated
 * lines and virtual time, so a run lasting minutes plays only when a test advances the clock. Each
 * test starts from a freshly built, idle window and follows one path through entry, run, stop or
 * exit.
 */
#include "MainWindow.h"
#include "PanelProbe.h"
#include "QtPrint.h"
#include "sim/VirtualRig.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using lunnick::MainWindow;

namespace {

struct PeriodWindow : testing::Test, VirtualRig {
    PeriodWindow() : VirtualRig(10h) {}

    // The order of these members matters: the window is built on the model and the probe on the
    // window, and destruction runs the other way round.
    lunnick::PeriodModel model{lines, time, time, player};
    MainWindow window{1, model};
    PanelProbe probe{window, window.glyphs()};

    template <class W = QWidget> W* control(const char* name) { return probe.find<W>(name); }
    void click(const char* name) { probe.click(name); }
    // The four cells read back through their pictures: a digit, ' ' for the blank glyph, '?' else.
    QString shown() const { return probe.cells(1, 4); }
};

} // namespace

TEST_F(PeriodWindow, StartsIdleWithTheEntryEmpty) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lunnick COM1"));
    EXPECT_EQ(lines.trace(), "open S0 I1");
    EXPECT_EQ(shown(), QStringLiteral("   0"));
    // The lit green of a digit, as drawn into the cell: dot (2, 0) of the zero.
    EXPECT_EQ(control<QLabel>("Image4")->pixmap().toImage().pixelColor(7, 1), QColor(0, 255, 0));

    // SpeedButton1 and SpeedButton2 are ON and OFF, ToolButton7 and ToolButton8 seconds and
    // minutes; in each pair exactly one is down.
    EXPECT_TRUE(control<QPushButton>("SpeedButton2")->isChecked());
    EXPECT_FALSE(control<QPushButton>("SpeedButton1")->isChecked());
    EXPECT_TRUE(control<QToolButton>("ToolButton7")->isChecked());
    EXPECT_FALSE(control<QToolButton>("ToolButton8")->isChecked());
    EXPECT_EQ(control("SpeedButton1")->accessibleName(), QStringLiteral("ON"));
}

TEST_F(PeriodWindow, EntryAndRun) {
    probe.press("7");
    EXPECT_EQ(shown(), QStringLiteral("  07"));
    click("ToolButton8");
    EXPECT_TRUE(control<QToolButton>("ToolButton8")->isChecked());
    EXPECT_FALSE(control<QToolButton>("ToolButton7")->isChecked());
    click("SpeedButton1");
    EXPECT_TRUE(control<QPushButton>("SpeedButton1")->isChecked());
    EXPECT_FALSE(control<QPushButton>("SpeedButton2")->isChecked());
    // 7 minutes are 420 s, so each half lasts 210 s.
    EXPECT_EQ(model.engine.runHalfMs(), 210000);

    // A run locks the entry keys and the unit, while exit, about, help, ON and OFF stay usable.
    for (const char* name :
         {"Button1", "Button10", "Button11", "ToolButton4", "ToolButton5", "ToolButton7", "ToolButton8"})
        EXPECT_FALSE(control(name)->isEnabled()) << name;
    for (const char* name : {"ToolButton2", "ToolButton10", "ToolButton11", "SpeedButton1", "SpeedButton2"})
        EXPECT_TRUE(control(name)->isEnabled()) << name;
    probe.press("8"); // disabled: no entry under a running timer
    click("ToolButton7");
    EXPECT_EQ(shown(), QStringLiteral("  07"));
    EXPECT_TRUE(control<QToolButton>("ToolButton8")->isChecked());

    // From here the trace accumulates: the rise at 210 s gives "1", the fall at 420 s makes it
    // "10".
    lines.clear();
    time.advance(210000ms);
    EXPECT_EQ(lines.signalTrace(), "1");
    click("SpeedButton1"); // ON again: stays down, rhythm kept
    EXPECT_TRUE(control<QPushButton>("SpeedButton1")->isChecked());
    time.advance(210000ms);
    EXPECT_EQ(lines.signalTrace(), "10");

    click("SpeedButton2");
    EXPECT_TRUE(control<QPushButton>("SpeedButton2")->isChecked());
    EXPECT_TRUE(control("Button1")->isEnabled());
    EXPECT_TRUE(control("ToolButton8")->isEnabled());
    probe.press("D");
    EXPECT_EQ(shown(), QStringLiteral("   0"));
    // With nothing entered, ON runs a period of 1 and shows it in place of the 0.
    click("SpeedButton1");
    EXPECT_EQ(shown(), QStringLiteral("   1"));
}

TEST_F(PeriodWindow, AboutAndHelpAreHooksThatLeaveTheRunAlone) {
    int about = 0;
    int help = 0;
    QObject::connect(&window, &MainWindow::aboutRequested, [&] { ++about; });
    QObject::connect(&window, &MainWindow::helpRequested, [&] { ++help; });
    click("SpeedButton1");
    click("ToolButton10");
    click("ToolButton11");
    EXPECT_EQ(about, 1);
    EXPECT_EQ(help, 1);
    EXPECT_TRUE(model.engine.running());
}

TEST_F(PeriodWindow, ExitWhileRunningShutsDownAndCloses) {
    int closed = 0;
    QObject::connect(&window, &MainWindow::closed, [&] { ++closed; });
    window.show();
    click("SpeedButton1");
    // An empty entry gives halves of 500 ms, so at 700 ms the signal is high and exit has a level
    // to drop.
    time.advance(700ms);
    lines.clear();
    click("ToolButton2");
    // Both lines go low before the port closes.
    EXPECT_EQ(lines.trace(), "I0 S0 close");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed, 1);
}
