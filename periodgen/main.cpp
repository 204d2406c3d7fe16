/*
 * Puts the long-period generator together and runs it. The serial lines and the player come first,
 * then the model that drives them, then the window and the bus adaptors as two views of that
 * model. Creating the main window opens the port, so the port's status is reported only after
 * that.
 */
#include "AboutWindow.h"
#include "BusAdaptor.h"
#include "BusContext.h"
#include "DesktopNotifier.h"
#include "GeneratorAdaptor.h"
#include "HelpWindow.h"
#include "Instrument.h"
#include "InstrumentApp.h"
#include "MainWindow.h"
#include "PeriodModel.h"
#include "PortNotice.h"
#include "RealSeams.h"
#include "SystemLinePlayer.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), QStringLiteral(LOCK_DIRECTORY),
                       lunnick::kInstrument.dtrOnOpen);
        SystemLinePlayer timed(lines, seams);
        // Locals are destroyed in reverse order, so the engine in the model goes before the player
        // and the lines it refers to. Keep the declarations in this order.
        lunnick::PeriodModel model(lines, seams.clock, seams.timers, timed.player);
        // Its two views: the main window (then About and Help) and the bus.
        lunnick::MainWindow mainWindow(INSTRUMENT_PORT, model);
        AboutWindow aboutWindow(INSTRUMENT_PORT, lunnick::kInstrument);
        HelpWindow helpWindow(INSTRUMENT_PORT, lunnick::kInstrument);
        BusContext bus;
        // Both adaptors become children of bus, which deletes them, so no pointer is kept. They
        // are created before serve puts the bus object to use.
        new GeneratorAdaptor(bus, model.engine);
        new lunnick::BusAdaptor(bus, model);
        // The function holds lines by reference, which is sound because lines is declared before
        // bus and so outlives it.
        bus.setPortState([&lines] { return QString::fromLatin1(portStateName(lines.state())); });
        bus.serve(QDBusConnection::sessionBus(), QString::fromUtf8(lunnick::kInstrument.name),
                  INSTRUMENT_PORT);
        // What became of the port, in the window and on the desktop, once the window has opened it.
        PortStatus port([&lines] { return lines.report(); });
        new PortNotice(&mainWindow, port, PortUse::Output);
        DesktopNotifier notifier(port, PortUse::Output, buildName(lunnick::kInstrument, INSTRUMENT_PORT),
                                 QDBusConnection::sessionBus());
        port.watch();
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
