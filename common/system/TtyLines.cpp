#include "TtyLines.h"

#include "EmergencyStop.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The open ports of this process, for dropLinesNow(): claimed by whichever of the orderly close and
// the emergency steps comes first, so that a descriptor is never used once closed (its number could
// already name another file).
enum SlotState : int { kFree, kFilling, kHeld, kReleasing };
struct OpenPort {
    std::atomic<int> state{kFree};
    int fd = -1;
};
std::array<OpenPort, 4> openPorts;

int keepForEmergency(int fd) {
    for (std::size_t i = 0; i < openPorts.size(); ++i) {
        int expected = kFree;
        if (!openPorts[i].state.compare_exchange_strong(expected, kFilling))
            continue;
        openPorts[i].fd = fd;
        openPorts[i].state.store(kHeld);
        emergency::addStep(emergency::Phase::Lines, TtyLines::dropLinesNow);
        return static_cast<int>(i);
    }
    return -1;
}

} // namespace

void TtyLines::dropLinesNow() noexcept {
    for (OpenPort& port : openPorts) {
        int expected = kHeld;
        if (!port.state.compare_exchange_strong(expected, kReleasing))
            continue;
        for (int line : {TIOCM_DTR, TIOCM_RTS})
            ::ioctl(port.fd, TIOCMBIC, &line);
    }
}

TtyLines::TtyLines(QString device, const QString& lockDirectory, bool dtrOnOpen, QString activeConsoleList)
    : device_(std::move(device)), dtrOnOpen_(dtrOnOpen), activeConsoleList_(std::move(activeConsoleList)),
      lockDirectory_(QFile::encodeName(lockDirectory).toStdString()) {}

TtyLines::~TtyLines() {
    close();
}

TtyLines::Console TtyLines::activeConsole(const QString& device, const QString& activeConsoleList) {
    QFile list(activeConsoleList);
    if (!list.open(QIODevice::ReadOnly))
        return Console::Unknown;
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(canonical.isEmpty() ? device : canonical).fileName();
    if (name == u"console")
        return Console::Yes;
    const auto consoles = QString::fromLocal8Bit(list.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& console : consoles)
        if (console.trimmed() == name)
            return Console::Yes;
    return Console::No;
}

bool TtyLines::open() {
    std::lock_guard guard(mutex_);
    if (fd_ >= 0)
        return true;
    // An absent port leaves no trace, on standard error or in the lock folder.
    if (!QFileInfo::exists(device_))
        return refuse(PortState::Absent);
    const QByteArray device = QFile::encodeName(device_);
    switch (activeConsole(device_, activeConsoleList_)) {
    case Console::Yes:
        std::fprintf(stderr, "%s is the system console; it is left alone and the lines stay unused\n",
                     device.constData());
        return refuse(PortState::Console);
    case Console::Unknown:
        std::fprintf(stderr,
                     "%s: %s cannot be read, so it could be the system console; it is left alone and the "
                     "lines stay unused\n",
                     device.constData(), QFile::encodeName(activeConsoleList_).constData());
        return refuse(PortState::Console);
    case Console::No:
        break;
    }
    lock_.emplace(PortLock::deviceName(device.toStdString()), lockDirectory_);
    switch (lock_->acquire()) {
    case PortLock::Result::Busy:
        std::fprintf(stderr, "%s is busy: %s; the lines stay unused\n", device.constData(),
                     lock_->why().c_str());
        lock_.reset();
        return refuse(PortState::Busy);
    case PortLock::Result::NoLockFolder:
        std::fprintf(
            stderr,
            "%s: %s; the port is taken without one, kept from other programs by exclusive mode alone\n",
            device.constData(), lock_->why().c_str());
        break;
    case PortLock::Result::Taken:
        break;
    }
    fd_ = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        release();
        if (error == EACCES || error == EPERM) {
            std::fprintf(stderr, "%s cannot be opened (%s); the lines stay unused\n", device.constData(),
                         std::strerror(error));
            return refuse(PortState::Denied);
        }
        if (error == EBUSY) {
            std::fprintf(stderr,
                         "%s is busy: another program holds it for exclusive use; the lines stay unused\n",
                         device.constData());
            return refuse(PortState::Busy);
        }
        return refuse(PortState::Absent);
    }
    termios settings{};
    if (::ioctl(fd_, TIOCEXCL) != 0 || ::tcgetattr(fd_, &settings) != 0) {
        release();
        return refuse(PortState::Absent);
    }
    slot_ = keepForEmergency(fd_);
    ::cfmakeraw(&settings);
    // CLOCAL: the carrier line never hangs the port up. HUPCL: both lines drop when the port is let go.
    settings.c_cflag |= CLOCAL | CREAD | HUPCL;
    settings.c_cflag &= ~CRTSCTS;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    ::cfsetospeed(&settings, B0);
    ::cfsetispeed(&settings, B0);
    // Settings first, then the lines: some USB drivers clear both lines on a change of settings.
    ::tcsetattr(fd_, TCSANOW, &settings);
    state_ = PortState::Open;
    setLine(TIOCM_RTS, false);
    setLine(TIOCM_DTR, dtrOnOpen_);
    return fd_ >= 0;
}

bool TtyLines::refuse(PortState state) {
    state_ = state;
    return false;
}

void TtyLines::close() {
    std::lock_guard guard(mutex_);
    if (fd_ < 0)
        return;
    ::ioctl(fd_, TIOCNXCL);
    release();
}

void TtyLines::setSignal(bool high) {
    std::lock_guard guard(mutex_);
    if (fd_ >= 0)
        setLine(TIOCM_RTS, high);
}

void TtyLines::setIndicator(bool high) {
    std::lock_guard guard(mutex_);
    if (fd_ >= 0)
        setLine(TIOCM_DTR, high);
}

void TtyLines::setLine(int line, bool high) {
    int bits = line;
    if (::ioctl(fd_, high ? TIOCMBIS : TIOCMBIC, &bits) == 0)
        return;
    // The device is gone (a USB adapter pulled out, a hung-up terminal): let it go for good.
    if (errno == EIO || errno == ENXIO || errno == ENODEV) {
        state_ = PortState::Gone;
        release();
    }
}

void TtyLines::release() {
    if (slot_ >= 0) {
        int expected = kHeld;
        const bool ours =
            openPorts[static_cast<std::size_t>(slot_)].state.compare_exchange_strong(expected, kReleasing);
        if (!ours) {
            // The emergency steps have the port and its lock, and the process is ending.
            fd_ = -1;
            return;
        }
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (slot_ >= 0)
        openPorts[static_cast<std::size_t>(slot_)].state.store(kFree);
    slot_ = -1;
    if (lock_)
        lock_->release();
}
