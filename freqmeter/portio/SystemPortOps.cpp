/*
 * Supplies the table of system calls through which UartAccess reaches the UART. Thin wrappers give
 * ioperm, inb, outb and access the form of plain function pointers. On processors other than x86
 * the three port entries are null, which makes UartAccess::tryDirect fail and leaves the tty.
 */
#include "SystemPortOps.h"

#include "Capabilities.h"
#include "TtyPort.h"

#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define BRENLO_HAS_IO_PORTS 1
#endif

namespace brenlo::portio {

namespace {

#ifdef BRENLO_HAS_IO_PORTS
int systemIoperm(unsigned long from, unsigned long count, int turnOn) {
    return ::ioperm(from, count, turnOn);
}
std::uint8_t systemInb(std::uint16_t port) {
    return ::inb(port);
}
void systemOutb(std::uint8_t value, std::uint16_t port) {
    ::outb(value, port);
}
#endif

int systemAccess(const char* path, int mode) {
    return ::access(path, mode);
}

} // namespace

const PortOps& systemPortOps() {
    // Built once, at the first call; every caller gets the same table.
    static const PortOps ops{
#ifdef BRENLO_HAS_IO_PORTS
        .grantPorts = systemIoperm,
        .inb = systemInb,
        .outb = systemOutb,
#else
        .grantPorts = nullptr,
        .inb = nullptr,
        .outb = nullptr,
#endif
        .giveUpCapabilities = giveUpCapabilities,
        .access = systemAccess,
        .tty = serial::systemTtyOps(),
    };
    return ops;
}

} // namespace brenlo::portio
