#include "InstrumentApp.h"
#include "InstrumentWindows.h"
#include "LinePlayer.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "TimingThread.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), true);
        LinePlayer player(lines, seams.clock, seams.timingWaiter, seams.gui);
        // Gone before the player and the lines; the window's close has stopped the player by then.
        TimingThread timing(player, seams.timingWaiter);
        vorlen::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers, player);
        vorlen::TForm2 about(INSTRUMENT_PORT);
        vorlen::TForm4 help(INSTRUMENT_PORT);
        return runMainWindow(mainWindow, about, help);
    });
}
