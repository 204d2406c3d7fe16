#include "RealSeams.h"
#include "TForm1.h"
#include "TtyLines.h"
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
    lunnick::TForm1 form(lines, seams.clock, seams.timers);
    // Closing the main window ends the program even while a secondary window is shown.
    QObject::connect(&form, &lunnick::TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form.show();
    return QApplication::exec();
}
