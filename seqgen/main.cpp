#include "AboutWindow.h"
#include "BusAdaptor.h"
#include "BusContext.h"
#include "DesktopNotifier.h"
#include "GeneratorAdaptor.h"
#include "HelpWindow.h"
#include "Instrument.h"
#include "InstrumentApp.h"
#include "MainWindow.h"
#include "PortNotice.h"
#include "RealSeams.h"
#include "SequenceEdit.h"
#include "SequenceModel.h"
#include "SystemLinePlayer.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    vorlen::keepLargeTextsOnTheHeap();
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), QStringLiteral(LOCK_DIRECTORY),
                       vorlen::kInstrument.dtrOnOpen);
        SystemLinePlayer timed(lines, seams);
        vorlen::SequenceModel model(lines, seams.clock, seams.timers, timed.player);
        // Its two views: the windows, created in this order, all hidden but the main window, and kept
        // until the program ends; and the bus.
        vorlen::MainWindow mainWindow(INSTRUMENT_PORT, model);
        AboutWindow aboutWindow(INSTRUMENT_PORT, vorlen::kInstrument);
        HelpWindow helpWindow(INSTRUMENT_PORT, vorlen::kInstrument);
        BusContext bus;
        new GeneratorAdaptor(bus, model.engine, vorlen::loadingReason(model.files));
        new vorlen::BusAdaptor(bus, model);
        bus.setPortState([&lines] { return QString::fromLatin1(portStateName(lines.state())); });
        bus.serve(QDBusConnection::sessionBus(), QString::fromUtf8(vorlen::kInstrument.name),
                  INSTRUMENT_PORT);
        // What became of the port, in the window and on the desktop, once the window has opened it.
        PortStatus port([&lines] { return lines.report(); });
        new PortNotice(&mainWindow, port, PortUse::Output);
        DesktopNotifier notifier(port, PortUse::Output, buildName(vorlen::kInstrument, INSTRUMENT_PORT),
                                 QDBusConnection::sessionBus());
        port.watch();
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
