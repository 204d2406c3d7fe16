#include "AboutWindow.h"
#include "HelpWindow.h"
#include "Instrument.h"
#include "InstrumentApp.h"
#include "LinePlayer.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "TimingThread.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), vorlen::kInstrument.dtrOnOpen);
        LinePlayer player(lines, seams.clock, seams.timingWaiter, seams.gui);
        // Gone before the player and the lines; the window's close has stopped the player by then.
        TimingThread timing(player, seams.timingWaiter);
        vorlen::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers, player);
        AboutWindow aboutWindow(INSTRUMENT_PORT, vorlen::kInstrument);
        HelpWindow helpWindow(INSTRUMENT_PORT, vorlen::kInstrument);
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
