/*
 * Sends each port access to the UartAccess that owns the port's block of eight. The public calls
 * take the one mutex and then ask uartFor(), which finds the entry or makes it, so even a plain
 * read can be what chooses the way. Entries are never removed, so a refused UART stays refused for
 * the table's lifetime.
 */
#include "UartTable.h"

namespace brenlo::portio {

UartTable::UartTable(const PortOps& ops, SystemPaths paths, std::function<void(const std::string&)> tell)
    : ops_(ops), paths_(std::move(paths)), tell_(std::move(tell)) {}

bool UartTable::prepare(std::uint32_t base) {
    const std::lock_guard lock(mutex_);
    const UartAccess* uart = uartFor(base);
    // Without a UART of its own nothing was granted; the capabilities go all the same.
    return uart ? uart->unprivileged() : ops_.giveUpCapabilities();
}

std::uint8_t UartTable::read(std::uint32_t port) {
    const std::lock_guard lock(mutex_);
    UartAccess* uart = uartFor(port);
    return uart ? uart->read(port) : 0;
}

void UartTable::write(std::uint32_t port, std::uint8_t value) {
    const std::lock_guard lock(mutex_);
    if (UartAccess* uart = uartFor(port))
        uart->write(port, value);
}

int UartTable::state(std::uint32_t base) {
    const std::lock_guard lock(mutex_);
    const UartAccess* uart = uartFor(base);
    return static_cast<int>(uart ? uart->state() : UartAccess::State::Absent);
}

void UartTable::tellOnce(bool& told, const std::string& what) {
    if (told)
        return;
    told = true;
    tell_("brenlo: " + what + "; its reads give 0 and its writes do nothing");
}

// Null for a port no UART can have, or when the decision cannot be made (a full table, no memory).
UartAccess* UartTable::uartFor(std::uint32_t port) {
    if (port > kLastPort) {
        tellOnce(toldOutOfRange_, "port " + hexPort(port) + " is beyond 0xFFFF and names no UART");
        return nullptr;
    }
    // Clearing the low three bits gives the block's first port: 0x3FE becomes 0x3F8.
    const std::uint32_t base = port & ~(kRegisterCount - 1);
    for (Entry& entry : entries_) {
        if (entry.uart && entry.base == base)
            return entry.uart.get();
        // Slots fill from the front, so the first empty one proves that base has no entry further
        // on.
        if (entry.uart)
            continue;
        try {
            entry.uart = std::make_unique<UartAccess>(base, ops_, paths_);
        } catch (...) {
            // The slot stays empty, so the next call for this UART tries again.
            return nullptr;
        }
        entry.base = base;
        // Reached only for a new entry, so its line is told once.
        if (entry.uart->route() == UartAccess::Route::None)
            tell_(entry.uart->diagnostic());
        else if (!entry.uart->warning().empty())
            tell_(entry.uart->warning());
        return entry.uart.get();
    }
    // Refused UARTs hold slots too, so a fifth distinct base ends here.
    tellOnce(toldTableFull_, "port " + hexPort(port) + " belongs to one UART more than a PC has");
    return nullptr;
}

} // namespace brenlo::portio
