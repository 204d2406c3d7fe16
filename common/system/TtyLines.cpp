#include "TtyLines.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

TtyLines::TtyLines(QString device, bool dtrOnOpen, QString activeConsoleList, const QString& lockDirectory)
    : device_(std::move(device)), dtrOnOpen_(dtrOnOpen), activeConsoleList_(std::move(activeConsoleList)),
      lock_(device_, lockDirectory) {}

TtyLines::~TtyLines() {
    close();
}

bool TtyLines::isActiveConsole(const QString& device, const QString& activeConsoleList) {
    QFile list(activeConsoleList);
    if (!list.open(QIODevice::ReadOnly))
        return false;
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(canonical.isEmpty() ? device : canonical).fileName();
    if (name == u"console")
        return true;
    const auto consoles = QString::fromLocal8Bit(list.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& console : consoles)
        if (console.trimmed() == name)
            return true;
    return false;
}

bool TtyLines::open() {
    std::lock_guard guard(mutex_);
    if (fd_ >= 0)
        return true;
    if (isActiveConsole(device_, activeConsoleList_)) {
        std::fprintf(stderr, "%s is the system console; it is left alone and the lines stay unused\n",
                     qPrintable(device_));
        return false;
    }
    // An absent port leaves no trace in the lock folder. Where no lock file can be written the port
    // is still taken; TIOCEXCL keeps it ours.
    if (!QFileInfo::exists(device_) || lock_.acquire() == PortLock::Result::Busy)
        return false;
    fd_ = ::open(QFile::encodeName(device_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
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
    lock_.release();
}
