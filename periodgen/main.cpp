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
        // This build's port opens with DTR low; the start-up raises it with the resting levels.
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), false);
        // Made in this order so they go in reverse: the windows (whose close stops the player before
        // the lines go low), then the timing thread, before the player and the lines it drives.
        LinePlayer player(lines, seams.clock, seams.timingWaiter, seams.gui);
        TimingThread timing(player, seams.timingWaiter);
        lunnick::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers, player);
        lunnick::TForm3 aboutWindow(INSTRUMENT_PORT);
        lunnick::TForm4 helpWindow(INSTRUMENT_PORT);
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
