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
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), lunnick::kInstrument.dtrOnOpen);
        // Made in this order so they go in reverse: the windows (whose close stops the player before
        // the lines go low), then the timing thread, before the player and the lines it drives.
        LinePlayer player(lines, seams.clock, seams.timingWaiter, seams.gui);
        TimingThread timing(player, seams.timingWaiter);
        lunnick::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers, player);
        AboutWindow aboutWindow(INSTRUMENT_PORT, lunnick::kInstrument);
        HelpWindow helpWindow(INSTRUMENT_PORT, lunnick::kInstrument);
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
