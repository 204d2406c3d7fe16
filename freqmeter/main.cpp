#include "AboutWindow.h"
#include "BusAdaptor.h"
#include "BusContext.h"
#include "DesktopNotifier.h"
#include "HelpWindow.h"
#include "Instrument.h"
#include "InstrumentApp.h"
#include "LibraryPortIo.h"
#include "MainWindow.h"
#include "MeterModel.h"
#include "MeterStart.h"
#include "PortNotice.h"
#include "RealSeams.h"
#include "SystemSamplingThread.h"

namespace {

// The UART behind this build's port.
constexpr std::uint32_t kPortBase = INSTRUMENT_PORT == 1 ? brenlo::kCom1Base : brenlo::kCom2Base;

} // namespace

int main(int argc, char** argv) {
    // Before anything reads them: a setcap'd meter keeps its port's grant while Qt loads its plugins.
    brenlo::forgetWhatLoadsCode(brenlo::secureExecution(), argc, argv);
    // Before the port library takes the port and its lock file, which the way out lets go.
    catchTerminationSignals();
    brenlo::addLibraryEmergencyStop();
    return brenlo::startMeter(kPortBase, brenlo::systemPrivilegeSteps(), [&] {
        // Once the library has taken its way, so that at exit() the emergency steps that
        // runInstrument installs run before the library lets go of it on its own, which would leave
        // the registers as they were.
        return runInstrument(argc, argv, [] {
            SystemSeams seams;
            brenlo::LibraryPortIo portIo;
            // Made before the model, so that it outlives the model's engine.
            brenlo::SystemSamplingThread samplingThread;
            brenlo::MeterModel model(portIo, kPortBase, seams.clock, seams.timers, samplingThread);
            // Its two views: the main window (then About and Help) and the bus.
            brenlo::MainWindow mainWindow(model);
            AboutWindow aboutWindow(INSTRUMENT_PORT, brenlo::kInstrument);
            HelpWindow helpWindow(INSTRUMENT_PORT, brenlo::kInstrument);
            BusContext bus;
            new brenlo::BusAdaptor(bus, model);
            bus.setPortState(
                [] { return QString::fromLatin1(portStateName(brenlo::libraryPortState(kPortBase))); });
            bus.serve(QDBusConnection::sessionBus(), QString::fromUtf8(brenlo::kInstrument.name),
                      INSTRUMENT_PORT);
            // What became of the way to the UART, in the window and on the desktop.
            PortStatus port([] {
                return PortReport{
                    brenlo::libraryPortState(kPortBase), QStringLiteral("COM%1").arg(INSTRUMENT_PORT), {}};
            });
            new PortNotice(&mainWindow, port, PortUse::Input);
            DesktopNotifier notifier(port, PortUse::Input, buildName(brenlo::kInstrument, INSTRUMENT_PORT),
                                     QDBusConnection::sessionBus());
            port.watch();
            return runMainWindow(mainWindow, aboutWindow, helpWindow);
        });
    });
}
