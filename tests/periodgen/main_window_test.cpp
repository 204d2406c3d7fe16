#include "MainWindow.h"
#include "sim/RecordingLines.h"
#include "sim/VirtualTime.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "../support/QtPrint.h"

using namespace std::chrono_literals;
using lunnick::MainWindow;

namespace {

struct LunnickWindow : testing::Test {
    VirtualTime time{10h};
    RecordingLines lines{time};
    LinePlayer player{lines, time, time, time};
    MainWindow window{1, lines, time, time, player};

    LunnickWindow() { time.addTimingLoop(player); }
    ~LunnickWindow() override { time.removeTimingLoop(player); }

    template <class W = QWidget> W* control(const char* name) {
        auto* w = window.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { control<QAbstractButton>(name)->click(); }

    // The four cells read back through their pictures: a digit, ' ' for the blank glyph, '?' else.
    QString shown() {
        QString out;
        for (int i = 1; i <= 4; ++i) {
            const QImage picture =
                control<QLabel>(qPrintable(QStringLiteral("Image%1").arg(i)))->pixmap().toImage();
            QChar c = u'?';
            for (int g = 0; g < window.strip().size(); ++g)
                if (picture == window.strip().glyph(g).toImage())
                    c = g < 10 ? QChar(u'0' + g) : QChar(u' ');
            out += c;
        }
        return out;
    }
    // Where a control sits in the window's client area.
    QRect placed(const char* name) {
        QWidget* w = control(name);
        return {w->mapTo(&window, QPoint(0, 0)), w->size()};
    }
};

} // namespace

TEST_F(LunnickWindow, StartUpLayout) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lunnick COM1"));
    EXPECT_EQ(window.size(), QSize(217, 149));
    EXPECT_EQ(lines.trace(), "open S0 I1");
    EXPECT_EQ(shown(), QStringLiteral("   0"));

    const std::pair<const char*, QRect> panels[] = {
        {"ToolBar1", {0, 0, 217, 26}}, {"Panel1", {0, 28, 217, 121}}, {"Panel2", {8, 36, 87, 39}},
        {"Panel3", {12, 40, 78, 31}},  {"Panel4", {8, 84, 87, 57}},   {"Panel5", {104, 36, 105, 105}},
    };
    for (const auto& [name, rect] : panels)
        EXPECT_EQ(placed(name), rect) << name;
    // Display cells: black panel at 4, 4 in the frame at 8, 8 in the main panel at 0, 28.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(placed(qPrintable(QStringLiteral("Image%1").arg(i + 1))),
                  QRect(12 + 4 + 18 * i, 40 + 4, 16, 22));
    EXPECT_EQ(placed("SpeedButton1"), QRect(16, 92, 72, 17));
    EXPECT_EQ(placed("SpeedButton2"), QRect(16, 117, 72, 17));
    EXPECT_EQ(placed("Button1"), QRect(112, 44, 25, 17));
    EXPECT_EQ(placed("Button9"), QRect(176, 92, 25, 17));
    EXPECT_EQ(placed("Button11"), QRect(144, 116, 57, 17));
    // The lit green of a digit, as drawn into the cell: dot (2, 0) of the zero.
    EXPECT_EQ(control<QLabel>("Image4")->pixmap().toImage().pixelColor(7, 1), QColor(0, 255, 0));

    EXPECT_TRUE(control<QPushButton>("SpeedButton2")->isChecked());
    EXPECT_FALSE(control<QPushButton>("SpeedButton1")->isChecked());
    EXPECT_TRUE(control<QToolButton>("ToolButton7")->isChecked());
    EXPECT_FALSE(control<QToolButton>("ToolButton8")->isChecked());
    const std::pair<const char*, const char*> hints[] = {
        {"ToolButton2", "Wyjście"},
        {"ToolButton4", "Ustaw na wyjściu stan wysoki"},
        {"ToolButton5", "Ustaw na wyjściu stan niski"},
        {"ToolButton7", "sekundy"},
        {"ToolButton8", "minuty"},
        {"ToolButton10", "O Programie..."},
        {"ToolButton11", "Pomoc"},
    };
    window.show(); // the toolbar lays its buttons out when shown
    int left = -1;
    for (const auto& [name, hint] : hints) {
        EXPECT_EQ(control(name)->toolTip(), QString::fromUtf8(hint)) << name;
        EXPECT_EQ(control(name)->accessibleName(), QString::fromUtf8(hint)) << name;
        EXPECT_GT(placed(name).x(), left) << name << " out of its left-to-right place";
        left = placed(name).x();
    }
    EXPECT_EQ(control("SpeedButton1")->accessibleName(), QStringLiteral("ON"));
}

TEST_F(LunnickWindow, EntryAndRun) {
    click("Button1"); // 7
    EXPECT_EQ(shown(), QStringLiteral("  07"));
    click("ToolButton8");
    EXPECT_TRUE(control<QToolButton>("ToolButton8")->isChecked());
    EXPECT_FALSE(control<QToolButton>("ToolButton7")->isChecked());
    click("SpeedButton1");
    EXPECT_TRUE(control<QPushButton>("SpeedButton1")->isChecked());
    EXPECT_FALSE(control<QPushButton>("SpeedButton2")->isChecked());
    EXPECT_EQ(window.engine().runHalfMs(), 210000);

    for (const char* name :
         {"Button1", "Button10", "Button11", "ToolButton4", "ToolButton5", "ToolButton7", "ToolButton8"})
        EXPECT_FALSE(control(name)->isEnabled()) << name;
    for (const char* name : {"ToolButton2", "ToolButton10", "ToolButton11", "SpeedButton1", "SpeedButton2"})
        EXPECT_TRUE(control(name)->isEnabled()) << name;
    click("Button2"); // disabled: no entry under a running timer
    click("ToolButton7");
    EXPECT_EQ(shown(), QStringLiteral("  07"));
    EXPECT_TRUE(control<QToolButton>("ToolButton8")->isChecked());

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
    click("Button11");
    EXPECT_EQ(shown(), QStringLiteral("   0"));
    click("SpeedButton1");
    EXPECT_EQ(shown(), QStringLiteral("   1"));
}

TEST_F(LunnickWindow, AboutAndHelpAreHooksThatLeaveTheRunAlone) {
    int about = 0;
    int help = 0;
    QObject::connect(&window, &MainWindow::aboutRequested, [&] { ++about; });
    QObject::connect(&window, &MainWindow::helpRequested, [&] { ++help; });
    click("SpeedButton1");
    click("ToolButton10");
    click("ToolButton11");
    EXPECT_EQ(about, 1);
    EXPECT_EQ(help, 1);
    EXPECT_TRUE(window.engine().running());
}

TEST_F(LunnickWindow, ExitWhileRunningShutsDownAndCloses) {
    int closed = 0;
    QObject::connect(&window, &MainWindow::closed, [&] { ++closed; });
    window.show();
    click("SpeedButton1");
    time.advance(700ms);
    lines.clear();
    click("ToolButton2");
    EXPECT_EQ(lines.trace(), "I0 S0 close");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed, 1);
}
