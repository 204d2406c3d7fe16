#include "PortLock.h"

#include "EmergencyStop.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A takeover that keeps losing to other programs gives up after this many rounds.
constexpr int kAttempts = 5;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether path names the very file open as fd.
bool isAt(int fd, const char* path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path, &named) == 0 && sameFile(open, named);
}

// Whether path names our lock file, open as fd, and it still names this process. Async-signal-safe.
bool ours(int fd, const char* path) {
    char text[64];
    const ssize_t size = ::pread(fd, text, sizeof text, 0);
    return isAt(fd, path) && size > 0 &&
           PortLock::parsePid(text, static_cast<std::size_t>(size)) == ::getpid();
}

// The lock files this process holds, for releaseAllNow(): their paths kept in static storage, so
// that a signal handler can reach them.
struct HeldLock {
    int fd = -1;
    char path[PATH_MAX] = {};
};
emergency::Claims<HeldLock> heldLocks;

int keepForEmergency(int fd, const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    const int slot = heldLocks.hold([&](HeldLock& lock) {
        lock.fd = fd;
        std::memcpy(lock.path, path.c_str(), path.size() + 1);
    });
    if (slot >= 0)
        emergency::addStep(emergency::Phase::Locks, PortLock::releaseAllNow);
    return slot;
}

struct Owner {
    enum class State {
        Gone,       // no such file (any more)
        Unreadable, // not a regular file we may read
        Held,       // another program of this protocol holds it, or is taking it over
        Live,       // names a running process
        Dead,       // names a process that has ended
        Young,      // names no process, and was written less than kYoungSeconds ago
        Old,        // names no process, and is older
    };
    State state = State::Gone;
    pid_t pid = 0;
    int error = 0;
    // Dead or Old: the stale lock, open and flocked, so that no other taker judges it meanwhile.
    int fd = -1;
    struct stat status {};

    Owner() = default;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() {
        if (fd >= 0)
            ::close(fd);
    }
    bool stale() const { return state == State::Dead || state == State::Old; }
};

void inspect(const std::string& path, Owner& owner) {
    // Never a link, and never waiting on a FIFO planted under a lock's name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        owner.state = errno == ENOENT ? Owner::State::Gone : Owner::State::Unreadable;
        owner.error = errno;
        return;
    }
    char text[64];
    ssize_t size = -1;
    if (::fstat(fd, &owner.status) != 0)
        owner.error = errno;
    else if (!S_ISREG(owner.status.st_mode))
        owner.error = EINVAL;
    else if ((size = ::read(fd, text, sizeof text)) < 0)
        owner.error = errno;
    if (size < 0) {
        ::close(fd);
        owner.state = Owner::State::Unreadable;
        return;
    }
    owner.pid = PortLock::parsePid(text, static_cast<std::size_t>(size));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        owner.state = owner.pid > 0 && !(::kill(owner.pid, 0) != 0 && errno == ESRCH) ? Owner::State::Live
                                                                                      : Owner::State::Held;
        return;
    }
    if (owner.pid > 0) {
        const bool gone = ::kill(owner.pid, 0) != 0 && errno == ESRCH;
        owner.state = gone ? Owner::State::Dead : Owner::State::Live;
    } else {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // A clock set back counts as old once it is that far off, too.
        const bool young = std::llabs(static_cast<long long>(now.tv_sec) - owner.status.st_mtim.tv_sec) <
                           PortLock::kYoungSeconds;
        owner.state = young ? Owner::State::Young : Owner::State::Old;
    }
    if (owner.stale())
        owner.fd = fd;
    else
        ::close(fd);
}

std::string describe(const std::string& path, const Owner& owner) {
    const std::string process = "process " + std::to_string(owner.pid);
    switch (owner.state) {
    case Owner::State::Live:
        return path + " names " + process + ", which is running";
    case Owner::State::Held:
        return path + " is held by another program taking the port over";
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
    discardDraft();
}

std::string PortLock::deviceName(const std::string& devicePath) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(devicePath, error);
    return (error ? std::filesystem::path(devicePath) : resolved).filename().string();
}

pid_t PortLock::parsePid(const char* text, std::size_t size) {
    std::size_t at = 0;
    while (at < size && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    long long pid = 0;
    const std::size_t digits = at;
    for (; at < size && text[at] >= '0' && text[at] <= '9'; ++at) {
        pid = pid * 10 + (text[at] - '0');
        if (pid > INT_MAX)
            return 0;
    }
    return at == digits ? 0 : static_cast<pid_t>(pid);
}

PortLock::Result PortLock::busy(std::string why) {
    why_ = std::move(why);
    discardDraft();
    return Result::Busy;
}

PortLock::Result PortLock::taken() {
    // The draft's name goes; the lock's stays, on the same file, whose flock we hold.
    if (isAt(fd_, draft_.c_str()))
        ::unlink(draft_.c_str());
    draft_.clear();
    held_ = true;
    slot_ = keepForEmergency(fd_, path_);
    return Result::Taken;
}

// Hidden from whoever lists the LCK..* files, and named by chance, so that nobody can plant a file
// under the name before us.
bool PortLock::makeDraft() {
    if (fd_ >= 0)
        return true;
    char content[16];
    std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
    const auto length = static_cast<ssize_t>(std::strlen(content));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = directory_ + "/." + name_ + ".XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            draftError_ = errno;
            return false;
        }
        // Readable by every program that checks it, whatever our umask; flocked before anyone could
        // find it under the lock's name.
        if (::fchmod(fd, 0644) != 0 || ::write(fd, content, static_cast<std::size_t>(length)) != length) {
            draftError_ = errno;
            ::unlink(name.c_str());
            ::close(fd);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isAt(fd, name.c_str())) {
            fd_ = fd;
            draft_ = std::move(name);
            return true;
        }
        // A taker cleaning up leftovers is looking at it, or has removed it: made again.
        draftError_ = errno;
        if (isAt(fd, name.c_str()))
            ::unlink(name.c_str());
        ::close(fd);
    }
    return false;
}

void PortLock::discardDraft() {
    if (held_ || fd_ < 0)
        return;
    if (isAt(fd_, draft_.c_str()))
        ::unlink(draft_.c_str());
    ::close(fd_);
    fd_ = -1;
    draft_.clear();
}

// Drafts, and stale locks an exchange brought out, of takers killed before they removed them: no
// flock on them, and they name a process that has ended, or none for kYoungSeconds. A lock that names a
// running process stays, even under a draft's name: a taker may be about to give it back.
void PortLock::removeLeftoverDrafts() const {
    DIR* folder = ::opendir(directory_.c_str());
    if (!folder)
        return;
    const std::string prefix = "." + name_ + ".";
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const std::string path = directory_ + '/' + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status {};
        char text[64];
        const ssize_t size = ::read(fd, text, sizeof text);
        const pid_t pid = size > 0 ? parsePid(text, static_cast<std::size_t>(size)) : 0;
        // A draft that names no process yet may be one being written this very moment.
        bool ended = pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
        const bool file = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
        if (file && pid <= 0) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            ended = std::llabs(static_cast<long long>(now.tv_sec) - status.st_mtim.tv_sec) >= kYoungSeconds;
        }
        if (file && ended && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && isAt(fd, path.c_str()))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(folder);
}

PortLock::Result PortLock::acquire() {
    if (held_)
        return Result::Taken;
    why_.clear();
    removeLeftoverDrafts();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const bool drafted = makeDraft();
        if (drafted) {
            if (::link(draft_.c_str(), path_.c_str()) == 0)
                return taken();
            if (errno != EEXIST) {
                draftError_ = errno;
                discardDraft();
            }
        }
        Owner owner;
        inspect(path_, owner);
        // A folder we may not even search shows no lock, as a missing one does.
        const bool unseen = owner.state == Owner::State::Unreadable && owner.error == EACCES && fd_ < 0 &&
                            ::access(directory_.c_str(), X_OK) != 0;
        if (owner.state == Owner::State::Gone || unseen) {
            if (fd_ >= 0)
                continue;
            why_ = directory_ + " cannot hold a lock file (" + std::strerror(draftError_) + ")";
            return Result::NoLockFolder;
        }
        if (!owner.stale())
            return busy(describe(path_, owner));
        if (fd_ < 0)
            return busy(describe(path_, owner) +
                        ", and it cannot be replaced (no lock file can be written: " +
                        std::strerror(draftError_) + ")");

        // The stale lock, flocked by us, goes to the draft's name and our lock to the lock's: the
        // name is never empty. Whatever came out is checked to be the file judged stale.
        if (::renameat2(AT_FDCWD, draft_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) != 0) {
            if (errno == ENOENT)
                continue;
            // Another user's file in a sticky folder, or a file system without exchange.
            return busy(describe(path_, owner) + ", and it cannot be replaced (" + std::strerror(errno) +
                        ")");
        }
        struct stat out {};
        if (::lstat(draft_.c_str(), &out) == 0 && sameFile(out, owner.status)) {
            ::unlink(draft_.c_str());
            return taken();
        }
        // Another program put its own lock in place meanwhile: it goes back.
        ::renameat2(AT_FDCWD, draft_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE);
        if (!isAt(fd_, draft_.c_str())) {
            // Ours did not come back: leave it where it is, named, and let go of it.
            ::close(fd_);
            fd_ = -1;
            draft_.clear();
        }
    }
    return busy(path_ + " keeps changing hands");
}

void PortLock::release() {
    if (!held_)
        return;
    held_ = false;
    const int slot = std::exchange(slot_, -1);
    if (!heldLocks.claim(slot)) {
        // The emergency release has it, and the process is ending.
        fd_ = -1;
        return;
    }
    if (ours(fd_, path_.c_str()))
        ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    heldLocks.free(slot);
}

void PortLock::releaseAllNow() noexcept {
    // Removed while its flock is held; the descriptor stays for the kernel to close at exit.
    heldLocks.claimEach([](const HeldLock& lock) {
        if (ours(lock.fd, lock.path))
            ::unlink(lock.path);
    });
}
