#pragma once

#include <cstdint>

namespace brenlo {

// The registers of a PC UART the meter and its port libraries use, numbered from the UART's
// first port (its base), and the bits in them.
inline constexpr std::uint32_t kRegisterCount = 8;
inline constexpr std::uint32_t kLineControl = 3;
inline constexpr std::uint32_t kModemControl = 4;
inline constexpr std::uint32_t kModemStatus = 6;

// Modem status: the four input lines. The ring indicator is the meter's input.
inline constexpr std::uint8_t kClearToSend = 0x10;
inline constexpr std::uint8_t kDataSetReady = 0x20;
inline constexpr std::uint8_t kRingIndicator = 0x40;
inline constexpr std::uint8_t kCarrierDetect = 0x80;

// Modem control: the two output lines.
inline constexpr std::uint8_t kDataTerminalReady = 0x01;
inline constexpr std::uint8_t kRequestToSend = 0x02;
// The meter's modem control value at start-up: DTR on, RTS, OUT1, OUT2 and loopback off.
inline constexpr std::uint8_t kDtrOnly = kDataTerminalReady;

inline constexpr std::uint32_t kCom1Base = 0x3F8;
inline constexpr std::uint32_t kCom2Base = 0x2F8;

} // namespace brenlo
