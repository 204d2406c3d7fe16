#include "InstrumentWindows.h"
#include "PortIo.h"
#include "RealSeams.h"
#include "TForm1.h"
#include "TerminationSignals.h"
#include "Ui.h"

#include <QApplication>

namespace {

// The UART behind this build's port.
constexpr std::uint32_t kPortBase = INSTRUMENT_PORT == 1 ? brenlo::kCom1Base : brenlo::kCom2Base;

} // namespace

int main(int argc, char** argv) {
    if (!displayAvailable())
        return 1;
    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(panelFont());

    SystemSeams seams;
    brenlo::LibraryPortIo port;
    brenlo::TForm1 form(port, kPortBase, seams.timers, seams.events);
    brenlo::TForm3 form3(INSTRUMENT_PORT);
    brenlo::TForm4 form4(INSTRUMENT_PORT);
    QObject::connect(&form, &brenlo::TForm1::aboutRequested, &form3, [&form3] { showAndRaise(&form3); });
    QObject::connect(&form, &brenlo::TForm1::helpRequested, &form4, [&form4] { showAndRaise(&form4); });
    // Closing the main window ends the program, also from inside a measurement and while a
    // secondary window is shown.
    QObject::connect(&form, &brenlo::TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    closeOnTerminationSignals(&form);
    form.show();
    return QApplication::exec();
}
