#include "AboutWindow.h"
#include "BusAdaptor.h"
#include "BusContext.h"
#include "GeneratorAdaptor.h"
#include "HelpWindow.h"
#include "Instrument.h"
#include "InstrumentApp.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "SequenceEdit.h"
#include "SystemLinePlayer.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    vorlen::keepLargeTextsOnTheHeap();
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), QStringLiteral(LOCK_DIRECTORY),
                       vorlen::kInstrument.dtrOnOpen);
        SystemLinePlayer timed(lines, seams);
        vorlen::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers, timed.player);
        AboutWindow aboutWindow(INSTRUMENT_PORT, vorlen::kInstrument);
        HelpWindow helpWindow(INSTRUMENT_PORT, vorlen::kInstrument);
        BusContext bus;
        new GeneratorAdaptor(bus, mainWindow.engine(), vorlen::loadingReason(mainWindow.fileCommands()));
        new vorlen::BusAdaptor(bus, mainWindow.engine(), mainWindow.fileCommands(),
                               mainWindow.sequenceEditor());
        bus.setPortState([&lines] { return QString::fromLatin1(portStateName(lines.state())); });
        bus.serve(QDBusConnection::sessionBus(), QString::fromUtf8(vorlen::kInstrument.name),
                  INSTRUMENT_PORT);
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
