#include "TtyPort.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <sys/ioctl.h>
#include <unistd.h>

namespace serial {

namespace {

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

const TtyOps& systemTtyOps() {
    static const TtyOps ops{
        .open = systemOpen,
        .close = systemClose,
        .ioctl = systemIoctl,
        .getSettings = systemGetSettings,
        .setSettings = systemSetSettings,
    };
    return ops;
}

void setUpForLines(termios& settings) {
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD | HUPCL;
    settings.c_cflag &= ~CRTSCTS;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    ::cfsetospeed(&settings, B0);
    ::cfsetispeed(&settings, B0);
}

OpenedTty openForLines(const char* path, const TtyOps& ops) {
    OpenedTty opened;
    const int fd = ops.open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        opened.error = errno;
        return opened;
    }
    const auto fail = [&](const char* step) {
        opened.error = errno;
        opened.step = step;
        ops.close(fd);
        return opened;
    };
    if (ops.ioctl(fd, TIOCEXCL, nullptr) != 0)
        return fail("cannot be held for exclusive use");
    termios settings{};
    if (ops.getSettings(fd, &settings) != 0)
        return fail("is no terminal");
    setUpForLines(settings);
    if (ops.setSettings(fd, &settings) != 0)
        return fail("cannot be set up");
    opened.fd = fd;
    return opened;
}

void dropLines(int fd) noexcept {
    dropLines(fd, systemIoctl);
}

void dropLines(int fd, int (*ioctl)(int fd, unsigned long request, int* bits)) noexcept {
    for (int line : {TIOCM_DTR, TIOCM_RTS})
        ioctl(fd, TIOCMBIC, &line);
}

} // namespace serial
