#include "InstrumentApp.h"
#include "InstrumentWindows.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), true);
        vorlen::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers);
        vorlen::TForm2 about(INSTRUMENT_PORT);
        vorlen::TForm4 help(INSTRUMENT_PORT);
        return runMainWindow(mainWindow, about, help);
    });
}
