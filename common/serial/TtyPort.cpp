/*
 * Takes a serial port for its control lines and, when another program has it, finds out which.
 * openForLines() goes through open, flock, exclusive use and settings in that order, using the
 * caller's TtyOps table, and returns a descriptor or errno with the failed step. busyHolder()
 * picks its search by that step: /proc/locks for a flock, other processes' open descriptors
 * otherwise. The search runs after the failure, so the holder may be gone by then.
 */
#include "TtyPort.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace serial {

namespace {

// open() and ioctl() are variadic, so the TtyOps pointers cannot take them directly; these
// wrappers give them fixed parameters.
int systemOpen(const char* path, int flags) {
    return ::open(path, flags);
}
int systemClose(int fd) {
    return ::close(fd);
}
int systemFlock(int fd, int operation) {
    return ::flock(fd, operation);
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

// Stored as the failed step and compared by address in busy(), busyHolder() and busyWhy(), so an
// equal text written elsewhere would not match.
constexpr const char* kLocked = "is locked by another program";

// The PID of the process /proc/locks names as the holder of a flock on the file, 0 for none. Its
// lines read "1: FLOCK  ADVISORY  WRITE 1234 00:05:3 0 EOF" (the file system's major and minor in
// hexadecimal, then the inode); a waiter's lines carry "->" after the number.
pid_t flockHolder(const struct stat& device) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, type, mode, access, file;
        long pid = 0;
        // A waiter's line has "->" where the type is read, so it is skipped like locks of other
        // types.
        if (!(fields >> number >> type >> mode >> access >> pid >> file) || type != "FLOCK" || pid <= 0 ||
            pid == ::getpid())
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // st_dev and st_ino identify the device's node in its file system: "00:05:3" matches major
        // 0, minor 5, inode 3.
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) == 3 &&
            major == ::major(device.st_dev) && minor == ::minor(device.st_dev) && inode == device.st_ino)
            return static_cast<pid_t>(pid);
    }
    return 0;
}

// The first other process with the device open, among those whose descriptors this one may see.
pid_t openedBy(const struct stat& device) {
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return 0;
    pid_t found = 0;
    while (const dirent* process = ::readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        // For an entry such as "self" strtol stops at the first letter, so *end is not the
        // terminator and the entry is skipped.
        if (*end != '\0' || pid <= 0 || pid == ::getpid())
            continue;
        const std::string folder = std::string("/proc/") + process->d_name + "/fd";
        DIR* descriptors = ::opendir(folder.c_str());
        if (!descriptors)
            continue;
        while (const dirent* descriptor = ::readdir(descriptors)) {
            struct stat open {};
            // stat() follows the descriptor's link, and st_rdev compares the device itself, so a
            // process that opened it through another node is found too.
            if (descriptor->d_name[0] != '.' &&
                ::stat((folder + '/' + descriptor->d_name).c_str(), &open) == 0 && S_ISCHR(open.st_mode) &&
                open.st_rdev == device.st_rdev) {
                found = static_cast<pid_t>(pid);
                break;
            }
        }
        ::closedir(descriptors);
        if (found)
            break;
    }
    ::closedir(processes);
    return found;
}

} // namespace

std::string commandName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string command;
    std::getline(comm, command);
    return command;
}

std::string processName(pid_t pid) {
    std::string name = "process " + std::to_string(pid);
    if (const std::string command = commandName(pid); !command.empty())
        name += " (" + command + ")";
    return name;
}

const TtyOps& systemTtyOps() {
    static const TtyOps ops{
        .open = systemOpen,
        .close = systemClose,
        .flock = systemFlock,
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
    // Set after cfmakeraw(), which can set VMIN itself; with both at 0 a read returns at once even
    // when no byte waits.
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
    // Keeps errno before close() can change it; opened.fd is still -1 here, which busy() relies
    // on.
    const auto fail = [&](const char* step) {
        opened.error = errno;
        opened.step = step;
        ops.close(fd);
        return opened;
    };
    // Before anything else: a port another program holds is left exactly as it is.
    if (ops.flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? kLocked : "cannot be locked");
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

bool OpenedTty::busy() const {
    // EBUSY counts only from the open, where step is null; the same error from a later step does
    // not make the port busy.
    return fd < 0 && ((step == nullptr && error == EBUSY) || step == kLocked);
}

pid_t busyHolder(const char* path, const OpenedTty& opened) {
    struct stat device {};
    if (::stat(path, &device) != 0)
        return 0;
    // st_rdev has a meaning only for device files, so for any other path the search is skipped and
    // the answer is 0.
    return opened.step == kLocked ? flockHolder(device) : S_ISCHR(device.st_mode) ? openedBy(device) : 0;
}

std::string busyWhy(const char* path, const OpenedTty& opened) {
    const pid_t holder = busyHolder(path, opened);
    return (holder ? processName(holder) : std::string("another program")) +
           (opened.step == kLocked ? " has it locked" : " holds it for exclusive use");
}

void dropLines(int fd) noexcept {
    dropLines(fd, systemIoctl);
}

void dropLines(int fd, int (*ioctl)(int fd, unsigned long request, int* bits)) noexcept {
    // One call for each line, so DTR falls first, and RTS is still tried when the first call
    // fails.
    for (int line : {TIOCM_DTR, TIOCM_RTS})
        ioctl(fd, TIOCMBIC, &line);
}

} // namespace serial
