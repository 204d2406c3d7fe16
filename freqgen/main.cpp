#include "AboutWindow.h"
#include "ConverterWindow.h"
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
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), pulmark::kInstrument.dtrOnOpen);
        // The wave's edges come from a timing thread of their own; it goes before the player and the
        // player before the lines, and the window's shutdown stops the player before the lines go low.
        LinePlayer player(lines, seams.clock, seams.timingWaiter, seams.gui);
        TimingThread timingThread(player, seams.timingWaiter);
        // Created in this order, all hidden but the main window, and kept until the program ends.
        pulmark::MainWindow mainWindow(INSTRUMENT_PORT, lines, seams.clock, seams.timers, player);
        pulmark::ConverterWindow converterWindow;
        AboutWindow aboutWindow(INSTRUMENT_PORT, pulmark::kInstrument);
        HelpWindow helpWindow(INSTRUMENT_PORT, pulmark::kInstrument);
        QObject::connect(&mainWindow, &pulmark::MainWindow::converterRequested, &converterWindow,
                         [&converterWindow] { showAndRaise(&converterWindow); });
        return runMainWindow(mainWindow, aboutWindow, helpWindow);
    });
}
