#include "SystemPortOps.h"

#include "Capabilities.h"

#include <fcntl.h>
#include <sys/ioctl.h>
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

int systemOpen(const char* path, int flags) {
    return ::open(path, flags);
}
int systemClose(int fd) {
    return ::close(fd);
}
int systemIoctl(int fd, unsigned long request, int* bits) {
    return ::ioctl(fd, request, bits);
}

} // namespace

const PortOps& systemPortOps() {
#ifdef BRENLO_HAS_IO_PORTS
    static const PortOps ops{systemIoperm, systemInb,   systemOutb, giveUpCapabilities,
                             systemOpen,   systemClose, systemIoctl};
#else
    static const PortOps ops{nullptr,    nullptr,     nullptr,    giveUpCapabilities,
                             systemOpen, systemClose, systemIoctl};
#endif
    return ops;
}

} // namespace brenlo::portio
