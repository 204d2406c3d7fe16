#include "TtyLines.h"

#include "EmergencyStop.h"
#include "TtyPort.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace {

// The open ports of this process, for dropLinesNow().
emergency::Claims<int> openPorts;

// What a user does about a busy port.
constexpr const char* kCloseTheHolder = "Close the program that holds it and start this one again";

// "picocom, PID 1234", or "PID 1234" where the system does not tell the command.
QString holderName(pid_t pid) {
    if (pid <= 0)
        return {};
    const std::string command = serial::commandName(pid);
    const QString id = QStringLiteral("PID %1").arg(pid);
    return command.empty() ? id : QString::fromStdString(command) + QStringLiteral(", ") + id;
}

} // namespace

void TtyLines::dropLinesNow() noexcept {
    openPorts.claimEach([](int fd) { serial::dropLines(fd); });
}

TtyLines::TtyLines(QString device, const QString& lockDirectory, bool dtrOnOpen, QString activeConsoleList,
                   const serial::TtyOps& ops)
    : device_(std::move(device)), dtrOnOpen_(dtrOnOpen), activeConsoleList_(std::move(activeConsoleList)),
      lockDirectory_(QFile::encodeName(lockDirectory).toStdString()), ops_(ops) {}

TtyLines::~TtyLines() {
    close();
}

bool TtyLines::open() {
    std::lock_guard guard(mutex_);
    if (fd_ >= 0)
        return true;
    holder_.clear();
    // An absent port leaves no trace in the lock folder.
    if (!QFileInfo::exists(device_)) {
        std::fprintf(stderr,
                     "%s does not exist; the lines stay unused. Plug in the adapter or check the device, "
                     "then start the program again\n",
                     QFile::encodeName(device_).constData());
        return refuse(PortState::Absent);
    }
    const QByteArray device = QFile::encodeName(device_);
    const QByteArray consoleList = QFile::encodeName(activeConsoleList_);
    switch (serial::consoleByName(device.toStdString(), consoleList.toStdString())) {
    case serial::Console::Yes:
        std::fprintf(stderr, "%s is the system console; it is left alone and the lines stay unused\n",
                     device.constData());
        return refuse(PortState::Console);
    case serial::Console::Unknown:
        std::fprintf(stderr,
                     "%s: %s cannot be read, so it could be the system console; it is left alone and the "
                     "lines stay unused\n",
                     device.constData(), consoleList.constData());
        return refuse(PortState::Console);
    case serial::Console::No:
        break;
    }
    lock_.emplace(device.toStdString(), lockDirectory_);
    switch (lock_->acquire()) {
    case PortLock::Result::Busy:
        std::fprintf(stderr, "%s is busy: %s; the lines stay unused. %s\n", device.constData(),
                     lock_->why().c_str(), kCloseTheHolder);
        holder_ = holderName(lock_->holder());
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
    const serial::OpenedTty opened = serial::openForLines(device.constData(), ops_);
    if (opened.fd < 0) {
        release();
        if (opened.busy()) {
            std::fprintf(stderr, "%s is busy: %s; the lines stay unused. %s\n", device.constData(),
                         serial::busyWhy(device.constData(), opened).c_str(), kCloseTheHolder);
            holder_ = holderName(serial::busyHolder(device.constData(), opened));
            return refuse(PortState::Busy);
        }
        if (opened.step)
            return refuse(PortState::Absent);
        if (opened.error == EACCES || opened.error == EPERM) {
            std::fprintf(stderr,
                         "%s cannot be opened (%s); the lines stay unused. Join the dialout group "
                         "(sudo usermod -aG dialout $USER), log in again and start the program again\n",
                         device.constData(), std::strerror(opened.error));
            return refuse(PortState::Denied);
        }
        return refuse(PortState::Absent);
    }
    fd_ = opened.fd;
    slot_ = openPorts.hold([&](int& fd) { fd = fd_; });
    if (slot_ >= 0)
        emergency::addStep(emergency::Phase::Lines, dropLinesNow);
    state_ = PortState::Open;
    setLine(TIOCM_RTS, false);
    setLine(TIOCM_DTR, dtrOnOpen_);
    return fd_ >= 0;
}

PortReport TtyLines::report() const {
    return {state_.load(), device_, holder_};
}

bool TtyLines::refuse(PortState state) {
    state_ = state;
    return false;
}

void TtyLines::close() {
    std::lock_guard guard(mutex_);
    if (fd_ < 0)
        return;
    ops_.ioctl(fd_, TIOCNXCL, nullptr);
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
    // Once the emergency steps have dropped the lines (the process is ending), a timing thread that
    // still plays must not raise one again.
    if (!openPorts.beginUse(slot_))
        return;
    int bits = line;
    const int result = ops_.ioctl(fd_, high ? TIOCMBIS : TIOCMBIC, &bits);
    const int error = errno;
    openPorts.endUse(slot_);
    if (result == 0)
        return;
    // The device is gone (a USB adapter pulled out, a hung-up terminal): let it go for good.
    if (error == EIO || error == ENXIO || error == ENODEV) {
        state_ = PortState::Gone;
        release();
    }
}

void TtyLines::release() {
    const int slot = std::exchange(slot_, -1);
    if (!openPorts.claim(slot)) {
        // The emergency steps have the port and its lock, and the process is ending.
        fd_ = -1;
        return;
    }
    if (fd_ >= 0)
        ops_.close(fd_);
    fd_ = -1;
    openPorts.free(slot);
    if (lock_)
        lock_->release();
}
