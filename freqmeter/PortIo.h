#pragma once

#include <cstdint>

namespace brenlo {

// Byte access to the I/O ports of the meter's UART. The programs reach libbrenlo.so through
// LibraryPortIo; engine tests script the registers instead.
class PortIo {
public:
    virtual ~PortIo() = default;
    virtual void write(std::uint32_t port, std::uint8_t value) = 0;
    virtual std::uint8_t read(std::uint32_t port) = 0;
};

// The port functions of whichever libbrenlo.so the loader bound (the real one, or the simulator).
class LibraryPortIo final : public PortIo {
public:
    void write(std::uint32_t port, std::uint8_t value) override;
    std::uint8_t read(std::uint32_t port) override;
};

// The UART registers the meter uses, numbered from the port base.
inline constexpr std::uint32_t kLineControl = 3;
inline constexpr std::uint32_t kModemControl = 4;
inline constexpr std::uint32_t kModemStatus = 6;
// Modem status bit 6: the ring-indicator line, the meter's input.
inline constexpr std::uint8_t kRingIndicator = 0x40;
// Modem control value at start-up: DTR on, RTS, OUT1, OUT2 and loopback off.
inline constexpr std::uint8_t kDtrOnly = 0x01;

inline constexpr std::uint32_t kCom1Base = 0x3F8;
inline constexpr std::uint32_t kCom2Base = 0x2F8;

} // namespace brenlo
