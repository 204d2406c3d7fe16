#include "InstrumentApp.h"
#include "InstrumentWindows.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        // This build's port opens with DTR low; the start-up raises it with the resting levels.
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), false);
        lunnick::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers);
        lunnick::TForm3 aboutWindow(INSTRUMENT_PORT);
        lunnick::TForm4 helpWindow(INSTRUMENT_PORT);
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
