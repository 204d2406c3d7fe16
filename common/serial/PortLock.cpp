#include "PortLock.h"

#include "EmergencyStop.h"

#include <algorithm>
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

// Whether a process has ended: none has its PID, or the kernel keeps it only for its parent to reap
// (a zombie, 'Z', or one being reaped, 'X', in the state field of /proc/<pid>/stat).
bool ended(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ::kill(pid, 0) != 0 && errno == ESRCH;
    // "<pid> (<command>) <state> …", where the command may itself hold ')'.
    char text[512];
    const ssize_t size = ::read(fd, text, sizeof text);
    ::close(fd);
    if (size <= 0)
        return false;
    const auto* close = static_cast<const char*>(::memrchr(text, ')', static_cast<std::size_t>(size)));
    if (!close || close + 2 >= text + size)
        return false;
    return close[2] == 'Z' || close[2] == 'X';
}

// The name minicom gives a device's lock: the path after /dev/ with each '/' made '_'; outside /dev,
// the base name.
std::string minicomName(const std::string& path) {
    if (path.rfind("/dev/", 0) != 0)
        return std::filesystem::path(path).filename().string();
    std::string name = path.substr(5);
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// The lock files this process holds, for releaseAllNow(): their paths kept in static storage, so
// that a signal handler can reach them. Room for every name of a few ports.
struct HeldLock {
    int fd = -1;
    char path[PATH_MAX] = {};
};
emergency::Claims<HeldLock, 16> heldLocks;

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
        Unreadable, // a file we may not read
        NotRegular, // a FIFO, a folder, a link, a device: no lock of any program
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
    // A device planted under a lock's name is never opened; a FIFO swapped in after this look is
    // opened without waiting for a writer, and a link not at all.
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        owner.state = Owner::State::NotRegular;
        return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        owner.state = errno == ENOENT  ? Owner::State::Gone
                      : errno == ELOOP ? Owner::State::NotRegular
                                       : Owner::State::Unreadable;
        owner.error = errno;
        return;
    }
    char text[64];
    ssize_t size = -1;
    if (::fstat(fd, &owner.status) != 0)
        owner.error = errno;
    else if (!S_ISREG(owner.status.st_mode))
        owner.state = Owner::State::NotRegular;
    else if ((size = ::read(fd, text, sizeof text)) < 0)
        owner.error = errno;
    if (size < 0) {
        ::close(fd);
        if (owner.state != Owner::State::NotRegular)
            owner.state = Owner::State::Unreadable;
        return;
    }
    owner.pid = PortLock::parsePid(text, static_cast<std::size_t>(size));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        owner.state = owner.pid > 0 && !ended(owner.pid) ? Owner::State::Live : Owner::State::Held;
        return;
    }
    if (owner.pid > 0) {
        owner.state = ended(owner.pid) ? Owner::State::Dead : Owner::State::Live;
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
    case Owner::State::NotRegular:
        return path + " is not a regular file";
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

std::vector<std::string> PortLock::lockNames(const std::string& devicePath) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(devicePath, error);
    const std::string device = error ? devicePath : resolved.string();
    std::vector<std::string> names;
    for (std::string name : {deviceName(devicePath), std::filesystem::path(devicePath).filename().string(),
                             minicomName(devicePath), minicomName(device)})
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    return names;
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
        bool left = pid > 0 && ended(pid);
        const bool file = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
        if (file && pid <= 0) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            left = std::llabs(static_cast<long long>(now.tv_sec) - status.st_mtim.tv_sec) >= kYoungSeconds;
        }
        if (file && left && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && isAt(fd, path.c_str()))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(folder);
}

PortLock::Result PortLock::acquire() {
    if (held_)
        return Result::Taken;
    why_.clear();
    holder_ = 0;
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
        if (!owner.stale()) {
            holder_ = owner.state == Owner::State::Live ? owner.pid : 0;
            return busy(describe(path_, owner));
        }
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

DeviceLock::DeviceLock(const std::string& devicePath, const std::string& directory) {
    for (const std::string& name : PortLock::lockNames(devicePath))
        locks_.push_back(std::make_unique<PortLock>(name, directory));
}

DeviceLock::~DeviceLock() {
    release();
}

PortLock::Result DeviceLock::acquire() {
    why_.clear();
    holder_ = 0;
    bool taken = false;
    for (const auto& lock : locks_) {
        switch (lock->acquire()) {
        case PortLock::Result::Taken:
            taken = true;
            break;
        case PortLock::Result::Busy:
            why_ = lock->why();
            holder_ = lock->holder();
            release();
            return PortLock::Result::Busy;
        case PortLock::Result::NoLockFolder:
            if (why_.empty())
                why_ = lock->why();
            break;
        }
    }
    if (!taken)
        return PortLock::Result::NoLockFolder;
    why_.clear();
    return PortLock::Result::Taken;
}

void DeviceLock::release() {
    for (auto lock = locks_.rbegin(); lock != locks_.rend(); ++lock)
        (*lock)->release();
}
