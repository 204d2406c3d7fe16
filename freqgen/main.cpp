#include "ConverterWindow.h"
#include "InstrumentWindows.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "TimerSlack.h"
#include "TtyLines.h"
#include "TerminationSignals.h"
#include "Ui.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (!displayAvailable())
        return 1;
    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(panelFont());

    SystemSeams seams;
    pulmark::tightenTimerSlack();
    TtyLines lines(QStringLiteral(SERIAL_DEVICE), true);
    // Created in this order, all hidden but the main window, and kept until the program ends.
    pulmark::TForm1 form1(INSTRUMENT_PORT, lines, seams.clock, seams.timers, seams.waiter, seams.events);
    pulmark::TForm2 form2;
    pulmark::TForm3 form3(INSTRUMENT_PORT);
    pulmark::TForm4 form4(INSTRUMENT_PORT);
    QObject::connect(&form1, &pulmark::TForm1::converterRequested, &form2,
                     [&form2] { showAndRaise(&form2); });
    QObject::connect(&form1, &pulmark::TForm1::aboutRequested, &form3, [&form3] { showAndRaise(&form3); });
    QObject::connect(&form1, &pulmark::TForm1::helpRequested, &form4, [&form4] { showAndRaise(&form4); });
    // Closing the main window ends the program even while a secondary window is shown.
    QObject::connect(&form1, &pulmark::TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    closeOnTerminationSignals(&form1);
    form1.show();
    return QApplication::exec();
}
