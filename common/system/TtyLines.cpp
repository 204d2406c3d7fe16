#include "TtyLines.h"

#include "EmergencyStop.h"
#include "TtyPort.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace {

// The open ports of this process, for dropLinesNow().
emergency::Claims<int> openPorts;

// How often, and how many times, a port that is back but refuses is tried again: a few seconds.
constexpr int kRetryIntervalMs = 250;
constexpr int kRetries = 20;

// What the device says once it has gone away.
bool goneError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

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
    lock_ = std::make_unique<DeviceLock>(device.toStdString(), lockDirectory_);
    lockNames_ = PortLock::lockNames(device.toStdString());
    switch (lock_->acquire()) {
    case PortLock::Result::Busy:
        std::fprintf(stderr, "%s is busy: %s; the lines stay unused. %s\n", device.constData(),
                     lock_->why().c_str(), kCloseTheHolder);
        holder_ = holderName(lock_->holder());
        lock_.reset();
        lockNames_.clear();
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
    signalWanted_ = false;
    indicatorWanted_ = dtrOnOpen_;
    hold(opened.fd);
    watch();
    return fd_ >= 0;
}

void TtyLines::hold(int fd) {
    fd_ = fd;
    slot_ = openPorts.hold([&](int& kept) { kept = fd_; });
    if (slot_ >= 0)
        emergency::addStep(emergency::Phase::Lines, dropLinesNow);
    state_ = PortState::Open;
    setLine(TIOCM_RTS, signalWanted_);
    setLine(TIOCM_DTR, indicatorWanted_);
}

// The steps of a first open, quietly, under the lock still held; false while the port cannot be
// had (the caller tries again).
bool TtyLines::reopen() {
    if (!QFileInfo::exists(device_))
        return false;
    const QByteArray device = QFile::encodeName(device_);
    if (serial::consoleByName(device.toStdString(), QFile::encodeName(activeConsoleList_).toStdString()) !=
        serial::Console::No) {
        std::fprintf(stderr, "%s came back as what could be the system console; it is left alone\n",
                     device.constData());
        release();
        state_ = PortState::Console;
        return false;
    }
    // A link may now lead to another device, whose lock files have other names.
    if (const auto names = PortLock::lockNames(device.toStdString()); names != lockNames_) {
        if (lock_)
            lock_->release();
        lock_ = std::make_unique<DeviceLock>(device.toStdString(), lockDirectory_);
        lockNames_ = names;
        if (lock_->acquire() == PortLock::Result::Busy) {
            lock_.reset();
            lockNames_.clear();
            return false;
        }
    }
    const serial::OpenedTty opened = serial::openForLines(device.constData(), ops_);
    if (opened.fd < 0)
        return false;
    hold(opened.fd);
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
    unwatch();
    std::lock_guard guard(mutex_);
    if (fd_ >= 0)
        ops_.ioctl(fd_, TIOCNXCL, nullptr);
    release();
}

void TtyLines::setSignal(bool high) {
    std::lock_guard guard(mutex_);
    signalWanted_ = high;
    if (fd_ >= 0)
        setLine(TIOCM_RTS, high);
}

void TtyLines::setIndicator(bool high) {
    std::lock_guard guard(mutex_);
    indicatorWanted_ = high;
    if (fd_ >= 0)
        setLine(TIOCM_DTR, high);
}

void TtyLines::setLine(int line, bool high) {
    modemCall(high ? TIOCMBIS : TIOCMBIC, line);
}

void TtyLines::modemCall(unsigned long request, int bits) {
    // Once the emergency steps have dropped the lines (the process is ending), a timing thread that
    // still plays must not raise one again.
    if (!openPorts.beginUse(slot_))
        return;
    const int result = ops_.ioctl(fd_, request, &bits);
    const int error = errno;
    openPorts.endUse(slot_);
    // The device is gone (a USB adapter pulled out, a hung-up terminal).
    if (result != 0 && goneError(error))
        markGone();
}

// Any thread: neither blocks nor allocates. The lock files stay; the GUI thread's watch takes the
// port again once it is back.
void TtyLines::markGone() {
    state_ = PortState::Gone;
    closeDescriptor();
}

bool TtyLines::closeDescriptor() {
    const int slot = std::exchange(slot_, -1);
    const int fd = std::exchange(fd_, -1);
    // Once the emergency steps have claimed it, the process is ending and the descriptor is theirs.
    if (!openPorts.claim(slot))
        return false;
    if (fd >= 0)
        ops_.close(fd);
    openPorts.free(slot);
    return true;
}

void TtyLines::release() {
    // The emergency steps have the lock files as well when they have the port.
    if (!closeDescriptor())
        return;
    if (lock_)
        lock_->release();
    lock_.reset();
    lockNames_.clear();
}

void TtyLines::watch() {
    if (inotify_ >= 0 || !QAbstractEventDispatcher::instance())
        return;
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { folderChanged(); });
    retry_ = std::make_unique<QTimer>();
    retry_->setInterval(kRetryIntervalMs);
    QObject::connect(retry_.get(), &QTimer::timeout, retry_.get(), [this] { attemptReopen(); });
    rewatch();
}

void TtyLines::unwatch() {
    notifier_.reset();
    retry_.reset();
    if (inotify_ >= 0)
        ::close(std::exchange(inotify_, -1));
    watched_ = -1;
    watchedFolder_.clear();
}

// Watches the device's own folder, or while that is gone (udev removes an empty by-id folder) the
// nearest one above it that is left.
void TtyLines::rewatch() {
    const QString path = QFileInfo(device_).absoluteFilePath();
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    if (watched_ >= 0 && folder == watchedFolder_)
        return;
    if (watched_ >= 0)
        inotify_rm_watch(inotify_, watched_);
    watched_ = inotify_add_watch(inotify_, QFile::encodeName(folder).constData(),
                                 IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM);
    watchedFolder_ = folder;
    const QString below = QDir(folder).relativeFilePath(path);
    watchedName_ = QFile::encodeName(below.section(u'/', 0, 0));
}

// Reads every event waiting; whether one concerns the entry that leads to the device, or the
// watched folder itself went away.
bool TtyLines::eventsAboutDevice() {
    alignas(inotify_event) char buffer[4096];
    bool about = false;
    for (;;) {
        const ssize_t size = ::read(inotify_, buffer, sizeof buffer);
        if (size <= 0)
            return about;
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_IGNORED) {
                watched_ = -1;
                about = true;
            } else if (event->len > 0 && watchedName_ == event->name) {
                about = true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void TtyLines::folderChanged() {
    if (!eventsAboutDevice())
        return;
    rewatch();
    {
        // The name went away: an idle port may have vanished without a line operation to tell.
        std::lock_guard guard(mutex_);
        if (fd_ >= 0)
            modemCall(TIOCMGET, 0);
    }
    retriesLeft_ = kRetries;
    attemptReopen();
}

void TtyLines::attemptReopen() {
    bool again = false;
    {
        std::lock_guard guard(mutex_);
        // A path that is not back yet waits for the next event; one that is back but refuses is
        // tried again shortly.
        if (state_ == PortState::Gone && !reopen())
            again = state_ == PortState::Gone && QFileInfo::exists(device_) && retriesLeft_-- > 0;
    }
    if (!again)
        retry_->stop();
    else if (!retry_->isActive())
        retry_->start();
}
