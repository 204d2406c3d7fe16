// libbrenlo.so: the two port functions over one UartAccess per UART, made at the first call that
// names one of its ports. Nothing here ever faults or throws into the caller.

#include "SystemPortOps.h"
#include "UartAccess.h"
#include "brenlo_port.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace {

using brenlo::portio::UartAccess;

std::mutex uartsMutex;
std::map<std::uint32_t, std::unique_ptr<UartAccess>> uarts;

// Null when not even the decision could be made (out of memory); the call then does nothing.
UartAccess* uartFor(std::uint32_t port) {
    const std::uint32_t base = port & ~(UartAccess::kRegisters - 1);
    try {
        auto& uart = uarts[base];
        if (!uart) {
            uart = std::make_unique<UartAccess>(base, brenlo::portio::systemPortOps());
            if (uart->route() == UartAccess::Route::None)
                std::fprintf(stderr, "%s\n", uart->diagnostic().c_str());
        }
        return uart.get();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) void DlPortWritePortUchar(uint32_t port, uint8_t value) {
    const std::lock_guard lock(uartsMutex);
    if (UartAccess* uart = uartFor(port))
        uart->write(port, value);
}

extern "C" __attribute__((visibility("default"))) uint8_t DlPortReadPortUchar(uint32_t port) {
    const std::lock_guard lock(uartsMutex);
    UartAccess* uart = uartFor(port);
    return uart ? uart->read(port) : 0;
}
