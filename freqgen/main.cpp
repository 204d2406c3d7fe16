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
        pulmark::TForm1 form1(INSTRUMENT_PORT, lines, seams.clock, seams.timers, seams.waiter, seams.events);
        pulmark::TForm2 form2;
        pulmark::TForm3 form3(INSTRUMENT_PORT);
        pulmark::TForm4 form4(INSTRUMENT_PORT);
        QObject::connect(&form1, &pulmark::TForm1::converterRequested, &form2,
                         [&form2] { showAndRaise(&form2); });
        return runMainWindow(form1, form3, form4);
    });
}
