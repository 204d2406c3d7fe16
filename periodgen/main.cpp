#include "InstrumentApp.h"
#include "InstrumentWindows.h"
#include "RealSeams.h"
#include "TForm1.h"
#include "TtyLines.h"

int main(int argc, char** argv) {
    return runInstrument(argc, argv, [] {
        SystemSeams seams;
        // This build's port opens with DTR low; the start-up raises it with the resting levels.
        TtyLines lines(QStringLiteral(SERIAL_DEVICE), false);
        lunnick::TForm1 form1(lines, seams.clock, seams.timers);
        lunnick::TForm3 form3(INSTRUMENT_PORT);
        lunnick::TForm4 form4(INSTRUMENT_PORT);
        return runMainWindow(form1, form3, form4);
    });
}
