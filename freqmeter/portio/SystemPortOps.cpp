#include "SystemPortOps.h"

#include "Capabilities.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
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
int systemOpen(const char* path, int flags) {
    return ::open(path, flags);
}
int systemClose(int fd) {
    return ::close(fd);
}
int systemIoctl(int fd, unsigned long request, int* bits) {
    return ::ioctl(fd, request, bits);
}
int systemGetSettings(int fd, termios* settings) {
    return ::tcgetattr(fd, settings);
}
int systemSetSettings(int fd, const termios* settings) {
    return ::tcsetattr(fd, TCSANOW, settings);
}

} // namespace

const PortOps& systemPortOps() {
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
        .open = systemOpen,
        .close = systemClose,
        .ioctl = systemIoctl,
        .getSettings = systemGetSettings,
        .setSettings = systemSetSettings,
    };
    return ops;
}

} // namespace brenlo::portio
