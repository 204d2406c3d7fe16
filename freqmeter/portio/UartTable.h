#pragma once

#include "UartAccess.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace brenlo::portio {

// The UARTs a process reaches, each made by prepare() or at the first call that names one of its
// ports, in a table of fixed size: a PC has at most a handful and the meter uses one. A port that
// no UART can have (beyond 0xFFFF), or one more UART than the table holds, reads 0 and ignores
// writes, and is told once. Safe to call from several threads.
class UartTable {
public:
    static constexpr std::size_t kMaxUarts = 4;
    static constexpr std::uint32_t kLastPort = 0xFFFF;

    // tell: one line for standard error (no newline).
    UartTable(const PortOps& ops, SystemPaths paths, std::function<void(const std::string&)> tell);

    // Chooses the way to the UART at base now; false when the capabilities of the process could
    // not be given up (nothing then stays granted).
    bool prepare(std::uint32_t base);
    std::uint8_t read(std::uint32_t port);
    void write(std::uint32_t port, std::uint8_t value);
    // What became of the way to the UART at base, as brenlo_port_state() tells it.
    int state(std::uint32_t base);

private:
    struct Entry {
        std::uint32_t base = 0;
        std::unique_ptr<UartAccess> uart;
    };
    UartAccess* uartFor(std::uint32_t port);
    void tellOnce(bool& told, const std::string& what);

    PortOps ops_;
    SystemPaths paths_;
    std::function<void(const std::string&)> tell_;
    std::mutex mutex_;
    std::array<Entry, kMaxUarts> entries_;
    bool toldOutOfRange_ = false;
    bool toldTableFull_ = false;
};

} // namespace brenlo::portio
