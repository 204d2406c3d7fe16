#include "InstrumentApp.h"
#include "InstrumentWindows.h"
#include "MeterStart.h"
#include "PortIo.h"
#include "RealSeams.h"
#include "TForm1.h"

namespace {

// The UART behind this build's port.
constexpr std::uint32_t kPortBase = INSTRUMENT_PORT == 1 ? brenlo::kCom1Base : brenlo::kCom2Base;

} // namespace

int main(int argc, char** argv) {
    return brenlo::startMeter(kPortBase, brenlo::systemPrivilegeSteps(), [&] {
        return runInstrument(argc, argv, [] {
            SystemSeams seams;
            brenlo::LibraryPortIo port;
            brenlo::TForm1 form1(port, kPortBase, seams.timers, seams.events);
            brenlo::TForm3 form3(INSTRUMENT_PORT);
            brenlo::TForm4 form4(INSTRUMENT_PORT);
            return runMainWindow(form1, form3, form4);
        });
    });
}
