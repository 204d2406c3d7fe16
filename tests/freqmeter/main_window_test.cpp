// The meter's main window on the offscreen platform, its port reads and writes going to the
// simulator library (this program links libbrenlo_sim.so in place of libbrenlo.so).

#include "LibraryPortIo.h"
#include "MainWindow.h"
#include "PanelProbe.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "brenlo_sim.h"
#include "sim/VirtualSampling.h"
#include "sim/VirtualTime.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using brenlo::MainWindow;

constexpr Nanos kSamplePeriod = 100us;

// The simulator's UART, sampled every 100 us of virtual time: stepped by as much per read, the
// simulator shows its wave at the same moments as the window's virtual clock.
void resetSimulator() {
    // The simulator is reached through plain functions with no handle, so its state is shared by
    // the whole program. Each test resets it first; otherwise reads and writes of an earlier test
    // would be counted in its own.
    brenlo_sim_reset();
    brenlo_sim_set_step(static_cast<std::uint64_t>(kSamplePeriod.count()));
}

using Writes = std::vector<std::pair<std::uint32_t, int>>;

Writes simulatorWrites() {
    Writes writes;
    std::uint32_t port = 0;
    std::uint8_t value = 0;
    // write_at() fills in port and value and returns false past the last recorded write, which
    // ends the loop. The result keeps the order of the writes, which the tests compare as well.
    for (std::size_t i = 0; brenlo_sim_write_at(i, &port, &value); ++i)
        writes.emplace_back(port, value);
    return writes;
}

// The meter's panel: yellow unit letters H z m s beside the digit cells.
PanelProbe probe(const MainWindow& form) {
    const QColor yellow(255, 255, 0);
    // A probe is made anew for each question, from the form as it is at that moment.
    return PanelProbe(form, form.glyphs())
        .withFixed(dots::H, yellow, u'H')
        .withFixed(dots::z, yellow, u'z')
        .withFixed(dots::m, yellow, u'm')
        .withFixed(dots::s, yellow, u's');
}
// The same panel read against the dimmer digits of a reading not seen whole.
PanelProbe uncertainProbe(const MainWindow& form) {
    // No unit letters are registered here; a caller that also reads the unit cells has to add
    // them.
    return PanelProbe(form, form.uncertainGlyphs());
}
QToolButton* button(const MainWindow& form, const char* name) {
    return probe(form).find<QToolButton>(name);
}
QString frequencyRow(const MainWindow& form) {
    // The image numbers are given in reading order, which is not numeric order: the first digit of
    // the frequency is Image8.
    return probe(form).cells({8, 1, 2, 3});
}
QString periodRow(const MainWindow& form) {
    // The period row starts at Image12 and skips from 7 to 9, since Image8 belongs to the
    // frequency row.
    return probe(form).cells({12, 6, 7, 9});
}

TEST(MeterWindow, StartsUpStoppedWithItsRowsAndUnitLetters) {
    resetSimulator();
    VirtualTime time;
    brenlo::VirtualSampling sampling(time, kSamplePeriod);
    brenlo::LibraryPortIo portIo;
    brenlo::MeterModel model(portIo, brenlo::kCom1Base, time, time, sampling);
    MainWindow form(model);
    // Building the model and the form is enough to cause this one write, to base + 4; nothing has
    // been shown or clicked yet.
    EXPECT_EQ(simulatorWrites(), (Writes{{0x3FC, 1}})) << "DTR on before the window is shown";

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brenlo"));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);

    // Each flag is the expected checked state: at start-up the Stop button, ToolButton5, is the
    // one that is down.
    const std::pair<const char*, bool> tools[] = {{"ToolButton2", false},
                                                  {"ToolButton4", false},
                                                  {"ToolButton5", true},
                                                  {"ToolButton9", false},
                                                  {"ToolButton10", false}};
    for (const auto& [name, checked] : tools) {
        SCOPED_TRACE(name);
        QToolButton* b = button(form, name);
        // Ends the test here if the button is missing, before the pointer is used.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->isChecked(), checked);
        EXPECT_TRUE(b->isEnabled());
    }

    // The unit cells: yellow lit dots, grey (128) unlit dots, on black.
    EXPECT_EQ(probe(form).cells({8, 1, 2, 3, 4, 5}), QStringLiteral("   0Hz"));
    // The period digits are blank, not 0, because no tick has written that row yet.
    EXPECT_EQ(probe(form).cells({12, 6, 7, 9, 10, 11}), QStringLiteral("    ms"));
    const QImage h = probe(form).find<QLabel>("Image4")->pixmap().toImage();
    EXPECT_EQ(h.pixelColor(1, 1), QColor(255, 255, 0)) << "H, top left dot";
    // Dots are 3 pixels apart, so x = 4 is the dot after the one at x = 1. The top row of an H is
    // lit at its ends, which leaves this dot unlit.
    EXPECT_EQ(h.pixelColor(4, 1), QColor(128, 128, 128)) << "H, second dot of the top row";
    EXPECT_EQ(h.pixelColor(0, 0), QColor(Qt::black));

    int about = 0;
    int help = 0;
    QObject::connect(&form, &MainWindow::aboutRequested, [&] { ++about; });
    QObject::connect(&form, &MainWindow::helpRequested, [&] { ++help; });
    button(form, "ToolButton9")->click();
    button(form, "ToolButton10")->click();
    button(form, "ToolButton10")->click();
    // The second button is clicked twice to show that each click gives one signal.
    EXPECT_EQ(std::pair(about, help), std::pair(1, 2));
}

struct BuildCase {
    const char* name;
    std::uint32_t base;
};

PRINT_ROW_BY_NAME(BuildCase)

class MeterWindowBuilds : public testing::TestWithParam<BuildCase> {};

TEST_P(MeterWindowBuilds, MeasuresAHundredHertzThroughTheSimulator) {
    const std::uint32_t base = GetParam().base;
    resetSimulator();
    brenlo_sim_set_wave(100, 50);
    VirtualTime time;
    brenlo::VirtualSampling sampling(time, kSamplePeriod);
    brenlo::LibraryPortIo portIo;
    brenlo::MeterModel model(portIo, base, time, time, sampling);
    MainWindow form(model);
    int closed = 0;
    QObject::connect(&form, &MainWindow::closed, [&] { ++closed; });

    std::vector<bool> duringMeasurement;
    // Posted for the middle of the first second, as the buttons' state during a measurement can be
    // seen only from within the advancing time.
    time.post(500ms, [&] {
        for (const char* name : {"ToolButton2", "ToolButton9", "ToolButton10", "ToolButton4", "ToolButton5"})
            duringMeasurement.push_back(button(form, name)->isEnabled());
        duringMeasurement.push_back(button(form, "ToolButton4")->isChecked());
        duringMeasurement.push_back(button(form, "ToolButton5")->isChecked());
    });
    time.post(2500ms, [&] { button(form, "ToolButton5")->click(); });
    button(form, "ToolButton4")->click();
    time.advance(2500ms);

    // In the order of collection: the exit and the two request buttons are disabled, Start and
    // Stop stay enabled, Start is down and Stop is up.
    EXPECT_EQ(duringMeasurement, (std::vector<bool>{false, false, false, true, true, true, false}));
    EXPECT_EQ(brenlo_sim_reads(), 25000u) << "one read per 100 us until Stop at 2.5 s";
    EXPECT_EQ(brenlo_sim_last_read_port(), base + 6);
    // At 2.5 s the rows still show the tick at 2 s, a whole second of 100 edges with a period of
    // 1000 / 100 = 10 ms.
    EXPECT_EQ(frequencyRow(form), QStringLiteral(" 100"));
    EXPECT_EQ(periodRow(form), QStringLiteral("  10"));
    for (const char* name : {"ToolButton2", "ToolButton9", "ToolButton10"})
        EXPECT_TRUE(button(form, name)->isEnabled()) << name;
    EXPECT_FALSE(button(form, "ToolButton4")->isChecked());
    EXPECT_TRUE(button(form, "ToolButton5")->isChecked());

    time.advance(1s);
    // The tick at 3 s covers only the half second from 2 s to Stop, so it shows 50 edges and 1000
    // / 50 = 20 ms.
    EXPECT_EQ(frequencyRow(form), QStringLiteral("  50")) << "the tick after Stop: what came before it";
    EXPECT_EQ(periodRow(form), QStringLiteral("  20"));

    button(form, "ToolButton2")->click();
    EXPECT_EQ(closed, 1);
    // The first write is from start-up, the other two from closing: base + 3 is cleared before
    // base + 4.
    EXPECT_EQ(simulatorWrites(), (Writes{{base + 4, 1}, {base + 3, 0}, {base + 4, 0}}));
}

INSTANTIATE_TEST_SUITE_P(Ports, MeterWindowBuilds,
                         testing::Values(BuildCase{"com1", brenlo::kCom1Base},
                                         BuildCase{"com2", brenlo::kCom2Base}),
                         RowName());

// 100 Hz, then for most of the second second 5 kHz, whose 100 us phases the 100 us sampling
// cannot be sure of, then 100 Hz again.
TEST(MeterWindow, OnlyAReadingNotSeenWholeIsDrawnDimmer) {
    resetSimulator();
    brenlo_sim_set_wave(100, 50);
    VirtualTime time;
    brenlo::VirtualSampling sampling(time, kSamplePeriod);
    brenlo::LibraryPortIo portIo;
    brenlo::MeterModel model(portIo, brenlo::kCom1Base, time, time, sampling);
    MainWindow form(model);
    form.show();
    QWidget* display = probe(form).find("Panel1");

    // What one tick looked like, kept because the next tick draws over the same cells.
    struct Tick {
        bool certain;
        bool drawnLit;    // every cell as the lit strip draws the model's rows
        bool drawnDimmer; // every cell as the dimmer strip draws them
        QImage display;
    };
    std::vector<Tick> ticks;
    // Connected after the form was built. Qt calls directly connected slots in the order of
    // connection, so whatever the form connected in its constructor has already run when the cells
    // are read.
    QObject::connect(&model.engine, &brenlo::MeterEngine::secondTicked, [&] {
        const QString rows = model.frequencyRow.shown() + model.periodRow.shown() + QStringLiteral("Hzms");
        // In the order of the string above: four frequency cells, four period cells, then H, z, m
        // and s.
        const std::initializer_list<int> cells{8, 1, 2, 3, 12, 6, 7, 9, 4, 5, 10, 11};
        ticks.push_back({model.engine.secondCertain(), probe(form).cells(cells) == rows,
                         uncertainProbe(form)
                                 .withFixed(dots::H, MainWindow::kLit, u'H')
                                 .withFixed(dots::z, MainWindow::kLit, u'z')
                                 .withFixed(dots::m, MainWindow::kLit, u'm')
                                 .withFixed(dots::s, MainWindow::kLit, u's')
                                 .cells(cells) == rows,
                         display->grab().toImage()});
    });
    // The fast wave lies wholly inside the second between 1 s and 2 s, with 50 ms to spare at each
    // end, so the seconds on either side see 100 Hz alone.
    time.post(1050ms, [] { brenlo_sim_set_wave(5000, 50); });
    time.post(1950ms, [] { brenlo_sim_set_wave(100, 50); });
    button(form, "ToolButton4")->click();
    // Half a second past the third tick, so that exactly the ticks at 1 s, 2 s and 3 s are
    // recorded.
    time.advance(3500ms);

    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(model.frequencyRow.shown(), QStringLiteral(" 100"));
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // Index 1 is the tick at 2 s, the one that covers the 5 kHz stretch.
        const bool certain = i != 1;
        EXPECT_EQ(ticks[i].certain, certain);
        EXPECT_EQ(ticks[i].drawnLit, certain);
        EXPECT_EQ(ticks[i].drawnDimmer, !certain) << "the unit letters stay lit";
    }
    // Compares the whole panel pixel by pixel, which would also show a dimmed cell left over from
    // the second tick.
    EXPECT_EQ(ticks[2].display, ticks[0].display)
        << "a certain reading after an uncertain one looks as before";
}

TEST(MeterWindow, CloseWhileMeasuringEndsTheProgram) {
    resetSimulator();
    brenlo_sim_set_wave(1000, 50);
    VirtualTime time;
    brenlo::VirtualSampling sampling(time, kSamplePeriod);
    brenlo::LibraryPortIo portIo;
    brenlo::MeterModel model(portIo, brenlo::kCom2Base, time, time, sampling);
    MainWindow form(model);
    // As the program's main() wires it.
    QObject::connect(&form, &MainWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    form.show();

    button(form, "ToolButton4")->click();
    time.post(1200ms, [&] { form.close(); });
    time.advance(1200ms);
    // Only a guard against a hang: the event loop should have ended long before.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    // This timer runs on real time, not on the virtual clock, and ends the loop with code 2, so a
    // hang fails the check for 0 below.
    guard.start(60s);

    // The window closed during the advance above, before any event loop was running. The queued
    // connection kept the quit as a pending event for this loop to deliver; a direct call at that
    // time would have had no loop to end.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form.isVisible());
    // If sampling went on after the close, this second would add 10000 reads to the 12000 made in
    // the first 1.2 s.
    time.advance(1s);
    EXPECT_EQ(brenlo_sim_reads(), 12000u) << "sampling ended with the close";
    EXPECT_EQ(simulatorWrites(), (Writes{{0x2FC, 1}, {0x2FB, 0}, {0x2FC, 0}}));
}

} // namespace
