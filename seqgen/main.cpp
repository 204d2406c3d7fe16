#include "InstrumentWindows.h"
#include "RealSeams.h"
#include "TtyLines.h"
#include "Ui.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (!displayAvailable())
        return 1;
    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(panelFont());

    SystemSeams seams;
    TtyLines lines(QStringLiteral(SERIAL_DEVICE), true);
    vorlen::TForm1 form1(lines, seams.clock, seams.timers, INSTRUMENT_PORT);
    vorlen::TForm2 form2(INSTRUMENT_PORT);
    vorlen::TForm4 form4(INSTRUMENT_PORT);
    QObject::connect(&form1, &vorlen::TForm1::aboutRequested, &form2, [&form2] { showAndRaise(&form2); });
    QObject::connect(&form1, &vorlen::TForm1::helpRequested, &form4, [&form4] { showAndRaise(&form4); });
    // Closing the main window ends the program even while a secondary window is shown.
    QObject::connect(&form1, &vorlen::TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form1.show();
    return QApplication::exec();
}
