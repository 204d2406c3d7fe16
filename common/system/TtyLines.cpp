#include "TtyLines.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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
        return false;
    const QByteArray device = QFile::encodeName(device_);
    switch (activeConsole(device_, activeConsoleList_)) {
    case Console::Yes:
        std::fprintf(stderr, "%s is the system console; it is left alone and the lines stay unused\n",
                     device.constData());
        return false;
    case Console::Unknown:
        std::fprintf(stderr,
                     "%s: %s cannot be read, so it could be the system console; it is left alone and the "
                     "lines stay unused\n",
                     device.constData(), QFile::encodeName(activeConsoleList_).constData());
        return false;
    case Console::No:
        break;
    }
    lock_.emplace(PortLock::deviceName(device.toStdString()), lockDirectory_);
    switch (lock_->acquire()) {
    case PortLock::Result::Busy:
        std::fprintf(stderr, "%s is busy: %s; the lines stay unused\n", device.constData(),
                     lock_->why().c_str());
        return false;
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
    termios settings{};
    if (fd_ < 0 || ::ioctl(fd_, TIOCEXCL) != 0 || ::tcgetattr(fd_, &settings) != 0) {
        release();
        return false;
    }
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
    setLine(TIOCM_RTS, false);
    setLine(TIOCM_DTR, dtrOnOpen_);
    return fd_ >= 0;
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
    if (errno == EIO || errno == ENXIO || errno == ENODEV)
        release();
}

void TtyLines::release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (lock_)
        lock_->release();
}
