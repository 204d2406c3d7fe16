#pragma once

#include "UartRegisters.h"

#include <cstdint>

namespace brenlo {

// Byte access to the I/O ports of the meter's UART. The programs reach libbrenlo.so through
// LibraryPortIo (LibraryPortIo.h); engine tests script the registers instead.
class PortIo {
public:
    virtual ~PortIo() = default;
    virtual void write(std::uint32_t port, std::uint8_t value) = 0;
    virtual std::uint8_t read(std::uint32_t port) = 0;
};

} // namespace brenlo
