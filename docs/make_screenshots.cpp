// Draws the README's pictures from the real main windows on the offscreen platform, each shown as at
// start and then driven a little through its own controls on simulated lines and virtual time, so
// nothing touches a port.
// Usage: make_screenshots <output-folder>

#include "../freqgen/MainWindow.h"
#include "../freqmeter/MainWindow.h"
#include "../periodgen/MainWindow.h"
#include "../seqgen/Instrument.h"
#include "../seqgen/MainWindow.h"
#include "AboutWindow.h"
#include "ConverterWindow.h"
#include "HelpWindow.h"
#include "MemoryStatus.h"
#include "PanelWidgets.h"
#include "PortNotice.h"
#include "sim/FakePortIo.h"
#include "sim/VirtualRig.h"
#include "sim/VirtualSampling.h"

#include "SequenceEdit.h"
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QToolButton>
#include <cstdio>

namespace {

void click(QWidget& window, const char* objectName) {
    if (auto* b = window.findChild<QAbstractButton*>(QString::fromLatin1(objectName)))
        b->click();
}

bool save(QWidget& window, const QDir& dir, const char* name) {
    window.show();
    QApplication::processEvents();
    const QString path = dir.filePath(QString::fromLatin1(name));
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(panelFont());
    if (argc != 2) {
        std::fputs("usage: make_screenshots <output-folder>\n", stderr);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    bool ok = true;

    {
        VirtualRig rig;
        vorlen::SequenceModel model(rig.lines, rig.time, rig.time, rig.player);
        vorlen::MainWindow form(1, model);
        form.show();
        model.document.setPlainText(QStringLiteral("0011010111\n0110"));
        for (const char* key : {"Button11", "Button8", "Button10", "Button10"})
            click(form, key);
        click(form, "SpeedButton1");
        rig.time.advance(std::chrono::milliseconds(200 * 6));
        ok &= save(form, dir, "vorlen.png");
        click(form, "SpeedButton2");
    }
    {
        VirtualRig rig;
        pulmark::WaveModel model(rig.lines, rig.time, rig.time, rig.player);
        pulmark::MainWindow window(1, model);
        window.show();
        for (const char* key : {"Button8", "Button5", "Button6"}) // 2 5 6
            click(window, key);
        ok &= save(window, dir, "pulmark.png");
        // The same window on a port another program holds.
        PortStatus port([] {
            return PortReport{PortState::Busy, QStringLiteral("/dev/ttyUSB0"),
                              QStringLiteral("minicom, PID 4242")};
        });
        new PortNotice(&window, port, PortUse::Output);
        ok &= save(window, dir, "pulmark-busy-port.png");
        pulmark::ConverterWindow converter;
        for (const char* key : {"Button7", "Button5"}) // 1 6
            click(converter, key);
        click(converter, "Button11");
        ok &= save(converter, dir, "pulmark-converter.png");
    }
    {
        VirtualRig rig;
        lunnick::PeriodModel model(rig.lines, rig.time, rig.time, rig.player);
        lunnick::MainWindow window(1, model);
        window.show();
        click(window, "Button10");                      // 0 on "0" stays 0
        for (const char* key : {"Button4", "Button10"}) // 4 0
            click(window, key);
        ok &= save(window, dir, "lunnick.png");
    }
    {
        using namespace std::chrono_literals;
        VirtualTime time;
        brenlo::VirtualSampling sampling(time, 500us);
        // A 500 Hz square wave on the ring-indicator input, sampled every half millisecond.
        FakePortIo input([&time](std::uint32_t) -> std::uint8_t {
            return time.now() / 1ms % 2 == 0 ? brenlo::kRingIndicator : 0;
        });
        brenlo::MeterModel model(input, brenlo::kCom1Base, time, time, sampling);
        brenlo::MainWindow form(model);
        form.show();
        click(form, "ToolButton4");
        time.post(1500ms, [&] { click(form, "ToolButton5"); });
        time.advance(1500ms);
        ok &= save(form, dir, "brenlo.png");
        // Measuring again, the machine holds the sampling up for 5 ms: that second's reading misses
        // edges and is marked.
        click(form, "ToolButton4");
        time.post(2200ms, [&] { sampling.stall(5ms); });
        time.post(3500ms, [&] { click(form, "ToolButton5"); });
        time.advance(2000ms);
        ok &= save(form, dir, "brenlo-uncertain.png");
    }
    {
        // A fixed machine, so that the picture does not change with the memory of the one drawing it.
        constexpr std::uint64_t kTotalBytes = 24'683'496ull * 1024;
        AboutWindow about(1, vorlen::kInstrument, MemoryStatus{kTotalBytes, kTotalBytes / 100 * 96});
        ok &= save(about, dir, "vorlen-about.png");
        HelpWindow help(1, vorlen::kInstrument);
        ok &= save(help, dir, "vorlen-help.png");
    }
    return ok ? 0 : 1;
}
