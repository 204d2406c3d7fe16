#include "PortLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The PID a lock file names, 0 when it names none (unreadable, empty, garbage).
pid_t ownerOf(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const long long pid = file.read(32).split('\n').constFirst().trimmed().toLongLong(&ok);
    return ok && pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

bool alive(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

PortLock::PortLock(const QString& device, const QString& directory) {
    const QString resolved = QFileInfo(device).canonicalFilePath();
    path_ =
        directory + QStringLiteral("/LCK..") + QFileInfo(resolved.isEmpty() ? device : resolved).fileName();
}

PortLock::~PortLock() {
    release();
}

PortLock::Result PortLock::acquire() {
    if (held_)
        return Result::Taken;
    const QByteArray path = QFile::encodeName(path_);
    const QByteArray content = QByteArray::number(::getpid()).rightJustified(10, ' ') + '\n';
    // The file is written whole under a name of its own and then linked into place, so no other
    // program ever reads a half-written lock.
    const QByteArray draft = path + '.' + QByteArray::number(::getpid());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(draft.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return Result::NoLockFolder;
        const bool written = ::write(fd, content.constData(), content.size()) == content.size();
        ::close(fd);
        const int linked = written ? ::link(draft.constData(), path.constData()) : -1;
        const int error = errno;
        ::unlink(draft.constData());
        if (linked == 0) {
            held_ = true;
            return Result::Taken;
        }
        if (!written || error != EEXIST)
            return Result::NoLockFolder;
        const pid_t owner = ownerOf(path);
        if (owner > 0 && alive(owner))
            return Result::Busy;
        ::unlink(path.constData());
    }
    return Result::Busy;
}

void PortLock::release() {
    if (!held_)
        return;
    held_ = false;
    const QByteArray path = QFile::encodeName(path_);
    if (ownerOf(path) == ::getpid())
        ::unlink(path.constData());
}
