#include "AboutWindow.h"
#include "BusAdaptor.h"
#include "BusContext.h"
#include "HelpWindow.h"
#include "Instrument.h"
#include "InstrumentApp.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "SystemLinePlayer.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), QStringLiteral(LOCK_DIRECTORY),
                       lunnick::kInstrument.dtrOnOpen);
        SystemLinePlayer timed(lines, seams);
        lunnick::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers, timed.player);
        AboutWindow aboutWindow(INSTRUMENT_PORT, lunnick::kInstrument);
        HelpWindow helpWindow(INSTRUMENT_PORT, lunnick::kInstrument);
        BusContext bus;
        new lunnick::BusAdaptor(bus, mainWindow.engine());
        bus.setPortState([&lines] { return QString::fromLatin1(portStateName(lines.state())); });
        bus.serve(QDBusConnection::sessionBus(), QString::fromUtf8(lunnick::kInstrument.name),
                  INSTRUMENT_PORT);
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
