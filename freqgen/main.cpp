#include "ConverterWindow.h"
#include "InstrumentApp.h"
#include "InstrumentWindows.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), true);
        // Created in this order, all hidden but the main window, and kept until the program ends.
        pulmark::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers, seams.waiter,
                                       seams.events);
        pulmark::ConverterWindow converterWindow;
        pulmark::TForm3 aboutWindow(INSTRUMENT_PORT);
        pulmark::TForm4 helpWindow(INSTRUMENT_PORT);
        QObject::connect(&mainWindow, &pulmark::MainWindow::converterRequested, &converterWindow,
                         [&converterWindow] { showAndRaise(&converterWindow); });
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
