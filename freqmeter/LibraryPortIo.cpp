#include "LibraryPortIo.h"
#include "Capabilities.h"
#include "EmergencyStop.h"
#include "MeterStart.h"
#include "brenlo_port.h"

// A library standing in for libbrenlo.so may have only the two port functions.
#pragma weak brenlo_prepare
#pragma weak brenlo_port_state
#pragma weak brenlo_emergency_stop

namespace brenlo {

void LibraryPortIo::write(std::uint32_t port, std::uint8_t value) {
    DlPortWritePortUchar(port, value);
}

std::uint8_t LibraryPortIo::read(std::uint32_t port) {
    return DlPortReadPortUchar(port);
}

PortState libraryPortState(std::uint32_t base) {
    // The library's numbers, in its order.
    static constexpr PortState kStates[] = {PortState::Open, PortState::Absent,  PortState::Denied,
                                            PortState::Busy, PortState::Console, PortState::Gone};
    // A library that cannot tell has taken its way, as far as the meter knows.
    const int state = brenlo_port_state ? brenlo_port_state(base) : 0;
    return state >= 0 && state < 6 ? kStates[state] : PortState::Absent;
}

void addLibraryEmergencyStop() {
    if (brenlo_emergency_stop)
        emergency::addStep(emergency::Phase::Lines, []() noexcept { brenlo_emergency_stop(); });
}

PrivilegeSteps systemPrivilegeSteps() {
    PrivilegeSteps steps;
    if (brenlo_prepare)
        steps.preparePort = brenlo_prepare;
    steps.giveUpCapabilities = portio::giveUpCapabilities;
    return steps;
}

} // namespace brenlo
