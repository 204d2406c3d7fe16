#include "AboutWindow.h"
#include "ConverterWindow.h"
#include "HelpWindow.h"
#include "Instrument.h"
#include "InstrumentApp.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), pulmark::kInstrument.dtrOnOpen);
        // Created in this order, all hidden but the main window, and kept until the program ends.
        pulmark::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers, seams.waiter,
                                       seams.events);
        pulmark::ConverterWindow converterWindow;
        AboutWindow aboutWindow(INSTRUMENT_PORT, pulmark::kInstrument);
        HelpWindow helpWindow(INSTRUMENT_PORT, pulmark::kInstrument);
        QObject::connect(&mainWindow, &pulmark::MainWindow::converterRequested, &converterWindow,
                         [&converterWindow] { showAndRaise(&converterWindow); });
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
