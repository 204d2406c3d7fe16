#include "PortIo.h"
#include "brenlo_port.h"

namespace brenlo {

void LibraryPortIo::write(std::uint32_t port, std::uint8_t value) {
    DlPortWritePortUchar(port, value);
}

std::uint8_t LibraryPortIo::read(std::uint32_t port) {
    return DlPortReadPortUchar(port);
}

} // namespace brenlo
