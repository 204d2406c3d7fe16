#include "SystemPortOps.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

// Clears CAP_SYS_RAWIO from this thread's effective, permitted and inheritable sets, and from the
// ambient and bounding sets where the process may, so no later code can widen the grant.
int dropRawIo() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return -1;
    const unsigned mask = ~(1U << (CAP_SYS_RAWIO % 32));
    auto& word = data[CAP_SYS_RAWIO / 32];
    word.effective &= mask;
    word.permitted &= mask;
    word.inheritable &= mask;
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_RAWIO, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_SYS_RAWIO, 0, 0, 0);
    return static_cast<int>(::syscall(SYS_capset, &header, data));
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

} // namespace

const PortOps& systemPortOps() {
#ifdef BRENLO_HAS_IO_PORTS
    static const PortOps ops{systemIoperm, systemInb,   systemOutb, dropRawIo,
                             systemOpen,   systemClose, systemIoctl};
#else
    static const PortOps ops{nullptr, nullptr, nullptr, dropRawIo, systemOpen, systemClose, systemIoctl};
#endif
    return ops;
}

} // namespace brenlo::portio
