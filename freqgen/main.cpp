#include "ConverterWindow.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "TtyLines.h"
#include "Ui.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (!displayAvailable())
        return 1;
    QApplication app(argc, argv);
    installFontSubstitutions();
    app.setFont(panelFont());
    // The program ends when the main window has closed, whatever secondary window is still shown.
    app.setQuitOnLastWindowClosed(false);

    SystemSeams seams;
    TtyLines lines(QStringLiteral(SERIAL_DEVICE), true);
    pulmark::TForm1 form1(INSTRUMENT_PORT, lines, seams.clock, seams.timers, seams.waiter, seams.events);
    pulmark::TForm2 form2;
    QObject::connect(&form1, &pulmark::TForm1::converterRequested, &form2,
                     [&form2] { showAndRaise(&form2); });
    QObject::connect(&form1, &pulmark::TForm1::closed, &app, &QCoreApplication::quit);
    form1.show();
    return app.exec();
}
