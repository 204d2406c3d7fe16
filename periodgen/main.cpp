#include "InstrumentWindows.h"
#include "RealSeams.h"
#include "TForm1.h"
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
    // This build's port opens with DTR low; the start-up raises it with the resting levels.
    TtyLines lines(QStringLiteral(SERIAL_DEVICE), false);
    lunnick::TForm1 form1(lines, seams.clock, seams.timers);
    lunnick::TForm3 form3(INSTRUMENT_PORT);
    lunnick::TForm4 form4(INSTRUMENT_PORT);
    QObject::connect(&form1, &lunnick::TForm1::aboutRequested, &form3, [&form3] { showAndRaise(&form3); });
    QObject::connect(&form1, &lunnick::TForm1::helpRequested, &form4, [&form4] { showAndRaise(&form4); });
    // Closing the main window ends the program even while a secondary window is shown.
    QObject::connect(&form1, &lunnick::TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    closeOnTerminationSignals(&form1);
    form1.show();
    return QApplication::exec();
}
