#include "PortLock.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A takeover that keeps losing to other programs gives up after this many rounds.
constexpr int kAttempts = 5;

struct Owner {
    enum class State {
        Gone,       // no such file (any more)
        Unreadable, // not a regular file we may read
        Live,       // names a running process
        Dead,       // names a process that has ended
        Young,      // names no process, and was written less than kYoungSeconds ago
        Old,        // names no process, and is older
    };
    State state = State::Gone;
    pid_t pid = 0;
    int error = 0;

    bool sameAs(const Owner& other) const { return state == other.state && pid == other.pid; }
};

// The PID of a lock's content: optional blanks, digits, optional blanks and newline; 0 otherwise.
pid_t parsePid(const char* text, std::size_t size) {
    std::size_t at = 0;
    while (at < size && text[at] == ' ')
        ++at;
    long long pid = 0;
    const std::size_t digits = at;
    for (; at < size && text[at] >= '0' && text[at] <= '9'; ++at) {
        pid = pid * 10 + (text[at] - '0');
        if (pid > INT_MAX)
            return 0;
    }
    if (at == digits)
        return 0;
    for (; at < size; ++at)
        if (text[at] != ' ' && text[at] != '\n' && text[at] != '\r')
            return 0;
    return static_cast<pid_t>(pid);
}

Owner ownerOf(const std::string& path) {
    Owner owner;
    // Never a link, and never waiting on a FIFO planted under a lock's name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        owner.state = errno == ENOENT ? Owner::State::Gone : Owner::State::Unreadable;
        owner.error = errno;
        return owner;
    }
    struct stat status {};
    char text[64];
    ssize_t size = -1;
    if (::fstat(fd, &status) != 0)
        owner.error = errno;
    else if (!S_ISREG(status.st_mode))
        owner.error = EINVAL;
    else if ((size = ::read(fd, text, sizeof text)) < 0)
        owner.error = errno;
    ::close(fd);
    if (size < 0) {
        owner.state = Owner::State::Unreadable;
        return owner;
    }
    owner.pid = parsePid(text, static_cast<std::size_t>(size));
    if (owner.pid > 0) {
        const bool gone = ::kill(owner.pid, 0) != 0 && errno == ESRCH;
        owner.state = gone ? Owner::State::Dead : Owner::State::Live;
        return owner;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A clock set back counts as old once it is that far off, too.
    const bool young =
        std::llabs(static_cast<long long>(now.tv_sec) - status.st_mtim.tv_sec) < PortLock::kYoungSeconds;
    owner.state = young ? Owner::State::Young : Owner::State::Old;
    return owner;
}

std::string describe(const std::string& path, const Owner& owner) {
    const std::string process = "process " + std::to_string(owner.pid);
    switch (owner.state) {
    case Owner::State::Live:
        return path + " names " + process + ", which is running";
    case Owner::State::Dead:
        return path + " names " + process + ", which has ended";
    case Owner::State::Young:
        return path + " names no process yet (another program is writing it)";
    case Owner::State::Old:
        return path + " names no process";
    case Owner::State::Unreadable:
        return path + " cannot be read (" + std::strerror(owner.error) + ")";
    case Owner::State::Gone:
        break;
    }
    return path + " is gone";
}

} // namespace

PortLock::PortLock(const std::string& deviceName, const std::string& directory)
    : directory_(directory), name_("LCK.." + deviceName), path_(directory_ + '/' + name_) {}

PortLock::~PortLock() {
    release();
}

std::string PortLock::deviceName(const std::string& devicePath) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(devicePath, error);
    return (error ? std::filesystem::path(devicePath) : resolved).filename().string();
}

PortLock::Result PortLock::busy(std::string why) {
    why_ = std::move(why);
    return Result::Busy;
}

// Hidden from whoever lists the LCK..* files, and this process's own.
std::string PortLock::besideLock(const std::string& kind) const {
    return directory_ + "/." + name_ + kind + '.' + std::to_string(::getpid());
}

PortLock::Link PortLock::linkDraft(const std::string& content) {
    const std::string draft = besideLock("");
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(draft.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier process that had our PID and did not finish.
        ::unlink(draft.c_str());
        fd = ::open(draft.c_str(), flags, 0644);
    }
    if (fd < 0) {
        why_ = directory_ + " cannot hold a lock file (" + std::strerror(errno) + ")";
        return Link::Failed;
    }
    // Readable by every program that checks it, whatever our umask.
    ::fchmod(fd, 0644);
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    int error = errno;
    ::close(fd);
    const bool linked = written && ::link(draft.c_str(), path_.c_str()) == 0;
    if (written && !linked)
        error = errno;
    ::unlink(draft.c_str());
    if (linked)
        return Link::Done;
    if (written && error == EEXIST)
        return Link::Exists;
    why_ = directory_ + " cannot hold a lock file (" + std::strerror(error) + ")";
    return Link::Failed;
}

PortLock::Result PortLock::acquire() {
    if (held_)
        return Result::Taken;
    why_.clear();
    char content[16];
    std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
    const std::string aside = besideLock(".stale");
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Link linked = linkDraft(content);
        if (linked == Link::Done) {
            held_ = true;
            return Result::Taken;
        }
        if (linked == Link::Failed)
            return Result::NoLockFolder;

        const Owner owner = ownerOf(path_);
        if (owner.state == Owner::State::Gone)
            continue;
        if (owner.state != Owner::State::Dead && owner.state != Owner::State::Old)
            return busy(describe(path_, owner));

        // Stale. Another program may be taking it over at this very moment, so it is moved aside
        // (only one of us can) and read again: between our two reads it may have become that
        // program's fresh lock.
        if (::rename(path_.c_str(), aside.c_str()) != 0) {
            if (errno == ENOENT)
                continue;
            // Another user's file in a sticky folder.
            return busy(describe(path_, owner) + ", and it cannot be removed (" + std::strerror(errno) + ")");
        }
        const Owner moved = ownerOf(aside);
        if (moved.sameAs(owner)) {
            ::unlink(aside.c_str());
            continue;
        }
        ::link(aside.c_str(), path_.c_str());
        ::unlink(aside.c_str());
        return busy(describe(path_, moved));
    }
    return busy(path_ + " keeps changing hands");
}

void PortLock::release() {
    if (!held_)
        return;
    held_ = false;
    if (ownerOf(path_).pid == ::getpid())
        ::unlink(path_.c_str());
}
