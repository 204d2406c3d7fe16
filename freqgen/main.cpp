#include "AboutWindow.h"
#include "BusAdaptor.h"
#include "BusContext.h"
#include "ConverterWindow.h"
#include "DesktopNotifier.h"
#include "GeneratorAdaptor.h"
#include "HelpWindow.h"
#include "Instrument.h"
#include "InstrumentApp.h"
#include "MainWindow.h"
#include "PortNotice.h"
#include "RealSeams.h"
#include "SystemLinePlayer.h"
#include "TtyLines.h"
#include "WaveModel.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), QStringLiteral(LOCK_DIRECTORY),
                       pulmark::kInstrument.dtrOnOpen);
        SystemLinePlayer timed(lines, seams);
        pulmark::WaveModel model(lines, seams.clock, seams.timers, timed.player);
        // Its two views: the windows, created in this order, all hidden but the main window, and kept
        // until the program ends; and the bus.
        pulmark::MainWindow mainWindow(INSTRUMENT_PORT, model);
        pulmark::ConverterWindow converterWindow;
        AboutWindow aboutWindow(INSTRUMENT_PORT, pulmark::kInstrument);
        HelpWindow helpWindow(INSTRUMENT_PORT, pulmark::kInstrument);
        BusContext bus;
        new GeneratorAdaptor(bus, model.engine);
        new pulmark::BusAdaptor(bus, model);
        bus.setPortState([&lines] { return QString::fromLatin1(portStateName(lines.state())); });
        bus.serve(QDBusConnection::sessionBus(), QString::fromUtf8(pulmark::kInstrument.name),
                  INSTRUMENT_PORT);
        // What became of the port, in the window and on the desktop, once the window has opened it.
        PortStatus port([&lines] { return lines.report(); });
        new PortNotice(&mainWindow, port, PortUse::Output);
        DesktopNotifier notifier(port, PortUse::Output, buildName(pulmark::kInstrument, INSTRUMENT_PORT),
                                 QDBusConnection::sessionBus());
        port.watch();
        QObject::connect(&mainWindow, &pulmark::MainWindow::converterRequested, &converterWindow,
                         [&converterWindow] { showAndRaise(&converterWindow); });
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
