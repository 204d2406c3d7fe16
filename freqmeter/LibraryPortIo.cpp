#include "Capabilities.h"
#include "MeterStart.h"
#include "LibraryPortIo.h"
#include "brenlo_port.h"

// A library standing in for libbrenlo.so may have only the two port functions.
#pragma weak brenlo_prepare

namespace brenlo {

void LibraryPortIo::write(std::uint32_t port, std::uint8_t value) {
    DlPortWritePortUchar(port, value);
}

std::uint8_t LibraryPortIo::read(std::uint32_t port) {
    return DlPortReadPortUchar(port);
}

PrivilegeSteps systemPrivilegeSteps() {
    PrivilegeSteps steps;
    if (brenlo_prepare)
        steps.preparePort = brenlo_prepare;
    steps.giveUpCapabilities = portio::giveUpCapabilities;
    return steps;
}

} // namespace brenlo
