#include "InstrumentApp.h"
#include "InstrumentWindows.h"
#include "RealSeams.h"
#include "TtyLines.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), true);
        vorlen::TForm1 form1(lines, seams.clock, seams.timers, INSTRUMENT_PORT);
        vorlen::TForm2 form2(INSTRUMENT_PORT);
        vorlen::TForm4 form4(INSTRUMENT_PORT);
        return runMainWindow(form1, form2, form4);
    });
}
