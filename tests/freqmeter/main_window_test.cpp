// The meter's main window on the offscreen platform, its port reads and writes going to the
// simulator library (this program links libbrenlo_sim.so in place of libbrenlo.so).

#include "MainWindow.h"
#include "PortIo.h"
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

#include "../support/QtPrint.h"

namespace {

using namespace std::chrono_literals;
using brenlo::MainWindow;

constexpr Nanos kSamplePeriod = 100us;

// The simulator's UART, sampled every 100 us of virtual time: stepped by as much per read, the
// simulator shows its wave at the same moments as the window's virtual clock.
void resetSimulator() {
    brenlo_sim_reset();
    brenlo_sim_set_step(static_cast<std::uint64_t>(kSamplePeriod.count()));
}

using Writes = std::vector<std::pair<std::uint32_t, int>>;

Writes simulatorWrites() {
    Writes writes;
    std::uint32_t port = 0;
    std::uint8_t value = 0;
    for (std::size_t i = 0; brenlo_sim_write_at(i, &port, &value); ++i)
        writes.emplace_back(port, value);
    return writes;
}

QToolButton* button(MainWindow& form, const char* name) {
    auto* b = form.findChild<QToolButton*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

// A row as shown: a digit per digit cell, ' ' for the blank glyph, '?' for anything else.
QString row(MainWindow& form, std::initializer_list<int> cells) {
    QString shown;
    for (int n : cells) {
        const auto* cell = form.findChild<QLabel*>(QStringLiteral("Image%1").arg(n));
        const QImage picture = cell ? cell->pixmap().toImage() : QImage();
        QChar c = u'?';
        for (int g = 0; g < form.glyphs().size(); ++g)
            if (picture == form.glyphs().glyph(g).toImage())
                c = g < 10 ? QChar(u'0' + g) : QChar(u' ');
        shown += c;
    }
    return shown;
}
QString frequencyRow(MainWindow& form) {
    return row(form, {8, 1, 2, 3});
}
QString periodRow(MainWindow& form) {
    return row(form, {12, 6, 7, 9});
}

QRect geometryOf(MainWindow& form, const char* name, const char* parent) {
    const auto* w = form.findChild<QWidget*>(QLatin1String(name));
    if (!w)
        return {};
    EXPECT_EQ(w->parentWidget()->objectName(), QLatin1String(parent)) << name;
    return w->geometry();
}

TEST(MeterWindow, StartsUpLaidOutAsTheFrontPanel) {
    resetSimulator();
    VirtualTime time;
    brenlo::VirtualSampling sampling(time, kSamplePeriod);
    brenlo::LibraryPortIo portIo;
    MainWindow form(portIo, brenlo::kCom1Base, time, time, sampling);
    EXPECT_EQ(simulatorWrites(), (Writes{{0x3FC, 1}})) << "DTR on before the window is shown";

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brenlo"));
    EXPECT_EQ(form.size(), QSize(148, 121));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    form.show(); // lays the toolbar out

    struct Tool {
        const char* name;
        const char* hint;
        bool checked;
    };
    const Tool tools[] = {{"ToolButton2", "Wyjscie", false},
                          {"ToolButton4", "Start", false},
                          {"ToolButton5", "Stop", true},
                          {"ToolButton9", "O Progoramie...", false},
                          {"ToolButton10", "Pomoc", false}};
    int left = -1;
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.name);
        QToolButton* b = button(form, t.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(t.hint));
        EXPECT_EQ(b->accessibleName(), QString::fromUtf8(t.hint));
        EXPECT_EQ(b->isChecked(), t.checked);
        EXPECT_TRUE(b->isEnabled());
        EXPECT_TRUE(b->isVisible()) << "on the bar, not in its overflow menu";
        EXPECT_LE(b->mapTo(&form, QPoint(b->width(), 0)).x(), MainWindow::kClientWidth);
        EXPECT_GT(b->mapTo(&form, QPoint()).x(), left) << "left to right in this order";
        left = b->mapTo(&form, QPoint()).x();
    }

    EXPECT_EQ(geometryOf(form, "Panel1", "Form1"), QRect(4, 30, 139, 87));
    EXPECT_EQ(geometryOf(form, "Panel2", "Panel1"), QRect(4, 4, 131, 34));
    EXPECT_EQ(geometryOf(form, "Panel3", "Panel2"), QRect(4, 4, 123, 30));
    EXPECT_EQ(geometryOf(form, "Panel4", "Panel1"), QRect(4, 44, 131, 38));
    EXPECT_EQ(geometryOf(form, "Panel5", "Panel4"), QRect(4, 4, 123, 30));
    const std::pair<const char*, int> rows[] = {{"Panel3", 8}, {"Panel3", 1}, {"Panel3", 2},  {"Panel3", 3},
                                                {"Panel3", 4}, {"Panel3", 5}, {"Panel5", 12}, {"Panel5", 6},
                                                {"Panel5", 7}, {"Panel5", 9}, {"Panel5", 10}, {"Panel5", 11}};
    for (int i = 0; i < 12; ++i) {
        const QByteArray name = "Image" + QByteArray::number(rows[i].second);
        EXPECT_EQ(geometryOf(form, name.constData(), rows[i].first), QRect(4 + 20 * (i % 6), 4, 16, 22))
            << name.constData();
    }

    EXPECT_EQ(frequencyRow(form), QStringLiteral("   0"));
    EXPECT_EQ(periodRow(form), QStringLiteral("    "));

    // The unit cells: yellow lit dots, grey (128) unlit dots, on black.
    const std::pair<int, DotRows> units[] = {{4, dots::H}, {5, dots::z}, {10, dots::m}, {11, dots::s}};
    for (const auto& [cell, pattern] : units) {
        const QImage shown = form.findChild<QLabel*>(QStringLiteral("Image%1").arg(cell))->pixmap().toImage();
        EXPECT_EQ(shown, drawGlyph(pattern, QColor(255, 255, 0), QColor(128, 128, 128))) << "Image" << cell;
    }
    const QImage h = form.findChild<QLabel*>(QStringLiteral("Image4"))->pixmap().toImage();
    EXPECT_EQ(h.pixelColor(1, 1), QColor(255, 255, 0)) << "H, top left dot";
    EXPECT_EQ(h.pixelColor(4, 1), QColor(128, 128, 128)) << "H, second dot of the top row";
    EXPECT_EQ(h.pixelColor(0, 0), QColor(Qt::black));

    int about = 0;
    int help = 0;
    QObject::connect(&form, &MainWindow::aboutRequested, [&] { ++about; });
    QObject::connect(&form, &MainWindow::helpRequested, [&] { ++help; });
    button(form, "ToolButton9")->click();
    button(form, "ToolButton10")->click();
    button(form, "ToolButton10")->click();
    EXPECT_EQ(std::pair(about, help), std::pair(1, 2));
}

struct BuildCase {
    const char* name;
    std::uint32_t base;
};

void PrintTo(const BuildCase& b, std::ostream* os) {
    *os << b.name;
}

class MeterWindowBuilds : public testing::TestWithParam<BuildCase> {};

TEST_P(MeterWindowBuilds, MeasuresAHundredHertzThroughTheSimulator) {
    const std::uint32_t base = GetParam().base;
    resetSimulator();
    brenlo_sim_set_wave(100, 50);
    VirtualTime time;
    brenlo::VirtualSampling sampling(time, kSamplePeriod);
    brenlo::LibraryPortIo portIo;
    MainWindow form(portIo, base, time, time, sampling);
    int closed = 0;
    QObject::connect(&form, &MainWindow::closed, [&] { ++closed; });

    std::vector<bool> duringMeasurement;
    time.post(500ms, [&] {
        for (const char* name : {"ToolButton2", "ToolButton9", "ToolButton10", "ToolButton4", "ToolButton5"})
            duringMeasurement.push_back(button(form, name)->isEnabled());
        duringMeasurement.push_back(button(form, "ToolButton4")->isChecked());
        duringMeasurement.push_back(button(form, "ToolButton5")->isChecked());
    });
    time.post(2500ms, [&] { button(form, "ToolButton5")->click(); });
    button(form, "ToolButton4")->click();
    time.advance(2500ms);

    EXPECT_EQ(duringMeasurement, (std::vector<bool>{false, false, false, true, true, true, false}));
    EXPECT_EQ(brenlo_sim_reads(), 25000u) << "one read per 100 us until Stop at 2.5 s";
    EXPECT_EQ(brenlo_sim_last_read_port(), base + 6);
    EXPECT_EQ(frequencyRow(form), QStringLiteral(" 100"));
    EXPECT_EQ(periodRow(form), QStringLiteral("  10"));
    for (const char* name : {"ToolButton2", "ToolButton9", "ToolButton10"})
        EXPECT_TRUE(button(form, name)->isEnabled()) << name;
    EXPECT_FALSE(button(form, "ToolButton4")->isChecked());
    EXPECT_TRUE(button(form, "ToolButton5")->isChecked());

    time.advance(1s);
    EXPECT_EQ(frequencyRow(form), QStringLiteral("  50")) << "the tick after Stop: what came before it";
    EXPECT_EQ(periodRow(form), QStringLiteral("  20"));

    button(form, "ToolButton2")->click();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(simulatorWrites(), (Writes{{base + 4, 1}, {base + 3, 0}, {base + 4, 0}}));
}

INSTANTIATE_TEST_SUITE_P(Ports, MeterWindowBuilds,
                         testing::Values(BuildCase{"com1", brenlo::kCom1Base},
                                         BuildCase{"com2", brenlo::kCom2Base}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeterWindow, CloseWhileMeasuringEndsTheProgram) {
    resetSimulator();
    brenlo_sim_set_wave(1000, 50);
    VirtualTime time;
    brenlo::VirtualSampling sampling(time, kSamplePeriod);
    brenlo::LibraryPortIo portIo;
    MainWindow form(portIo, brenlo::kCom2Base, time, time, sampling);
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
    guard.start(60s);

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form.isVisible());
    time.advance(1s);
    EXPECT_EQ(brenlo_sim_reads(), 12000u) << "sampling ended with the close";
    EXPECT_EQ(simulatorWrites(), (Writes{{0x2FC, 1}, {0x2FB, 0}, {0x2FC, 0}}));
}

} // namespace
