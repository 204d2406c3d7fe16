#pragma once

#include "PortIo.h"
#include "Seams.h"

namespace brenlo {

// The port functions of whichever libbrenlo.so the loader bound (the real one, or the simulator).
class LibraryPortIo final : public PortIo {
public:
    void write(std::uint32_t port, std::uint8_t value) override;
    std::uint8_t read(std::uint32_t port) override;
};

// What became of the library's way to the UART at base.
PortState libraryPortState(std::uint32_t base);

// However the program ends, the library's emergency stop (LCR = 0, then MCR = 0, its lock files
// removed) is among the emergency steps, where the library offers one.
void addLibraryEmergencyStop();

} // namespace brenlo
