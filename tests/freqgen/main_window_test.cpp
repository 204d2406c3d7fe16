#include "MainWindow.h"
#include "PanelProbe.h"
#include "PolishLocale.h"
#include "sim/VirtualRig.h"

#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <tuple>

using namespace std::chrono_literals;

namespace {

const QColor kCyan(0, 255, 255);

struct Window : VirtualRig {
    // Lets time run until the wave has stopped (or a minute has passed).
    void runUntilStopped() {
        time.advanceWhile([this] { return model.engine.running(); }, 50us, 1min);
    }
    QString row(int r) const { return probe.cells(10 * r + 1, 10 * r + 10); }
    template <class T = QPushButton> T* control(const char* name) { return probe.find<T>(name); }
    // Presses keypad keys by caption: digits, 'D' for "Del", 'f' for "f [ms]", '%' for "%".
    void press(std::string_view keys) {
        probe.press(keys, {{'f', QStringLiteral("SpeedButton3")}, {'%', QStringLiteral("SpeedButton4")}});
    }

    // The frequency is written with the user's decimal separator; the window runs in Polish.
    PolishLocale locale;
    pulmark::WaveModel model{lines, time, time, player};
    pulmark::MainWindow window{2, model};
    PanelProbe probe = PanelProbe(window, window.glyphs())
                           .withFixed(dots::m, kCyan, u'm')
                           .withFixed(dots::s, kCyan, u's')
                           .withFixed(dots::H, kCyan, u'H')
                           .withFixed(dots::z, kCyan, u'z')
                           .withFixed(dots::percent, kCyan, u'%');
};

} // namespace

TEST(WaveWindow, StartsWithItsLayoutPicturesAndThePortOpen) {
    Window w;
    EXPECT_EQ(w.window.windowTitle(), "Pulmark COM2");
    EXPECT_EQ(w.row(0), "       0ms");
    EXPECT_EQ(w.row(1), "       0Hz");
    EXPECT_EQ(w.row(2), "      50% ");
    EXPECT_EQ(w.control("Button11")->text(), "Del");
    EXPECT_EQ(w.control("SpeedButton3")->text(), "f [ms]");
    EXPECT_TRUE(w.control("SpeedButton3")->isChecked());
    EXPECT_TRUE(w.control("SpeedButton2")->isChecked());
    EXPECT_EQ(w.lines.trace(), "open I1");
}

TEST(WaveWindow, KeypadEntryIsDrawnFromTheStrip) {
    Window w;
    w.press("3");
    EXPECT_EQ(w.row(0), "      03ms");
    EXPECT_EQ(w.row(1), "333,3333Hz");
    w.press("D256");
    EXPECT_EQ(w.row(0), "     256ms");
    EXPECT_EQ(w.row(1), "  3,9062Hz");
    w.press("%D7");
    EXPECT_TRUE(w.control("SpeedButton4")->isChecked());
    EXPECT_EQ(w.row(2), "      07% ");
    EXPECT_EQ(w.row(0), "     256ms");
}

// The ON click returns at once and the player plays the wave; clicks posted on virtual time reach
// the window as a user's would.
TEST(WaveWindow, ControlsFollowTheRunState) {
    Window w;
    w.press("%D");
    bool keypadEnabled = true, modeEnabled = true, highEnabled = true, exitEnabled = false, onChecked = false;
    w.time.post(1ms, [&] {
        keypadEnabled = w.control("Button1")->isEnabled() || w.control("Button11")->isEnabled();
        modeEnabled = w.control("SpeedButton3")->isEnabled() || w.control("SpeedButton4")->isEnabled();
        highEnabled = w.control<QToolButton>("ToolButton4")->isEnabled() ||
                      w.control<QToolButton>("ToolButton5")->isEnabled();
        exitEnabled = w.control<QToolButton>("ToolButton2")->isEnabled() &&
                      w.control<QToolButton>("ToolButton7")->isEnabled();
        onChecked = w.control("SpeedButton1")->isChecked() && !w.control("SpeedButton2")->isChecked();
    });
    w.time.post(2500us, [&] { w.control("SpeedButton2")->click(); });
    w.control("SpeedButton1")->click();
    w.runUntilStopped();
    EXPECT_FALSE(keypadEnabled);
    EXPECT_FALSE(modeEnabled);
    EXPECT_FALSE(highEnabled);
    EXPECT_TRUE(exitEnabled);
    EXPECT_TRUE(onChecked);
    EXPECT_TRUE(w.control("Button1")->isEnabled());
    EXPECT_TRUE(w.control<QToolButton>("ToolButton4")->isEnabled());
    EXPECT_TRUE(w.control("SpeedButton2")->isChecked());
    EXPECT_EQ(w.row(0), "       2ms");
    EXPECT_EQ(w.row(1), "     500Hz");
    EXPECT_EQ(w.row(2), "       1% ");
    EXPECT_EQ(w.lines.trace(), "open I1 I1 S1 S0 S0 I1");
}

// OFF and ON act again when clicked while already down: OFF while idle undoes a manual high, and
// ON while running raises the indicator again where the next cycle begins, and one OFF stops the wave.
TEST(WaveWindow, ClicksOnTheButtonAlreadyDownStillAct) {
    Window w;
    w.control<QToolButton>("ToolButton4")->click();
    w.control("SpeedButton2")->click();
    w.time.post(1ms, [&] { w.control("SpeedButton1")->click(); });
    w.time.post(3ms, [&] { w.control("SpeedButton2")->click(); });
    w.control("SpeedButton1")->click();
    w.runUntilStopped();
    EXPECT_FALSE(w.model.engine.running());
    EXPECT_TRUE(w.control("SpeedButton2")->isChecked());
    EXPECT_EQ(w.lines.trace(), "open I1 S1 S0 I1 I1 S1 S0 I1 S1 S0 S0 I1");
}

// A close box pressed while the wave runs: the cycle completes, the window closes by itself after
// the shutdown steps, and it says so once.
TEST(WaveWindow, CloseWhileRunningClosesOnceTheWaveHasStopped) {
    Window w;
    w.window.show();
    int closed = 0;
    QObject::connect(&w.window, &pulmark::MainWindow::closed, [&] { ++closed; });
    bool visibleAfterRequest = false;
    w.time.post(1ms, [&] {
        w.window.close();
        visibleAfterRequest = w.window.isVisible();
    });
    w.control("SpeedButton1")->click();
    w.runUntilStopped();
    EXPECT_TRUE(visibleAfterRequest);
    EXPECT_FALSE(w.window.isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(w.lines.trace(), "open I1 I1 S1 S0 I0 S0 close");
}

// While a 495 ms high half plays, the window answers a click when it comes.
TEST(WaveWindow, AnswersDuringALongHalf) {
    Window w;
    w.press("D500%D99");
    Nanos aboutAt{-1};
    QObject::connect(&w.window, &pulmark::MainWindow::aboutRequested, [&] { aboutAt = w.time.now(); });
    w.time.post(100ms, [&] { w.control<QToolButton>("ToolButton9")->click(); });
    w.control("SpeedButton1")->click();
    w.time.advance(101ms);
    EXPECT_EQ(aboutAt, 100ms);
    EXPECT_TRUE(w.lines.signal());
    w.control("SpeedButton2")->click();
    w.runUntilStopped();
    EXPECT_EQ(w.time.now(), 500ms);
    EXPECT_EQ(w.lines.trace(), "open I1 I1 S1 S0 S0 I1");
}

TEST(WaveWindow, ExitButtonClosesAndToolbarAsksForTheOtherWindows) {
    Window w;
    w.window.show();
    int converter = 0, about = 0, help = 0, closed = 0;
    QObject::connect(&w.window, &pulmark::MainWindow::converterRequested, [&] { ++converter; });
    QObject::connect(&w.window, &pulmark::MainWindow::aboutRequested, [&] { ++about; });
    QObject::connect(&w.window, &pulmark::MainWindow::helpRequested, [&] { ++help; });
    QObject::connect(&w.window, &pulmark::MainWindow::closed, [&] { ++closed; });
    w.control<QToolButton>("ToolButton7")->click();
    w.control<QToolButton>("ToolButton9")->click();
    w.control<QToolButton>("ToolButton10")->click();
    EXPECT_EQ(std::make_tuple(converter, about, help), std::make_tuple(1, 1, 1));
    w.control<QToolButton>("ToolButton2")->click();
    EXPECT_FALSE(w.window.isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(w.lines.trace(), "open I1 I0 S0 close");
}
