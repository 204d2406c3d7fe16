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
    QApplication::setApplicationName(QStringLiteral("vorlen-com%1").arg(INSTRUMENT_PORT));
    QApplication::setApplicationDisplayName(QString::fromLatin1(vorlen::kProgramTitle));

    SystemSeams seams;
    TtyLines lines(QStringLiteral(SERIAL_DEVICE), true);
    vorlen::TForm1 form1(lines, seams.clock, seams.timers, INSTRUMENT_PORT);
    QObject::connect(&form1, &vorlen::TForm1::closed, &app, &QApplication::quit);
    form1.show();
    return app.exec();
}
