/*
 * Forks a child that opens a port, takes hold of it and sleeps, while the parent learns over a
 * pipe whether that worked. The constructor blocks until the child answers or dies, so held() is
 * settled once it returns, and the destructor kills and reaps the child. Separately, a table of
 * tty operations notes each call in a process-wide list and forwards it to the system's own.
 */
#include "PortHolder.h"

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The order matters: once setuid has given up root, the process may no longer change its groups.
void becomeNobody() {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0)
        ::_exit(120);
}

PortHolder::PortHolder(const std::string& path, Hold how, bool asNobody) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::prctl(PR_SET_NAME, "holder");
        if (asNobody) {
            // Changing user clears the dumpable flag, which leaves the process's /proc entries
            // owned by root, so the flag is set again after the switch.
            becomeNobody();
            ::prctl(PR_SET_DUMPABLE, 1);
        }
        // The descriptor stays open while the child pauses, which keeps the hold in place.
        // O_NONBLOCK keeps open() from waiting for a carrier, and O_NOCTTY keeps the tty from
        // becoming the controlling terminal.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool held =
            fd >= 0 && (how == Hold::Flock ? ::flock(fd, LOCK_EX | LOCK_NB) : ::ioctl(fd, TIOCEXCL)) == 0;
        [[maybe_unused]] const ssize_t written = ::write(ready[1], held ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    // The parent has closed its own write end by now, so a child that dies without answering, for
    // example with status 120, gives end of file here instead of a read that blocks forever.
    char answer = 0;
    held_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

PortHolder::~PortHolder() {
    // pid_ stays -1 when the pipe or the fork failed, and kill(-1) would signal every process the
    // test may reach.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// The list lives as long as the process and is not emptied here, so calls noted by an earlier test
// in the same process remain until a caller clears it.
std::vector<std::string>& recordedTtyCalls() {
    static std::vector<std::string> calls;
    return calls;
}

const serial::TtyOps& recordingTtyOps() {
    static const serial::TtyOps ops{
        .open =
            [](const char* path, int flags) {
                // Noted before the call is made, so a failed open is listed too; the other
                // operations do the same.
                recordedTtyCalls().push_back("open");
                return serial::systemTtyOps().open(path, flags);
            },
        .close =
            [](int fd) {
                recordedTtyCalls().push_back("close");
                return serial::systemTtyOps().close(fd);
            },
        .flock =
            [](int fd, int operation) {
                recordedTtyCalls().push_back("flock");
                return serial::systemTtyOps().flock(fd, operation);
            },
        .ioctl =
            [](int fd, unsigned long request, int* bits) {
                recordedTtyCalls().push_back("ioctl");
                return serial::systemTtyOps().ioctl(fd, request, bits);
            },
        .getSettings =
            [](int fd, termios* settings) {
                recordedTtyCalls().push_back("tcgetattr");
                return serial::systemTtyOps().getSettings(fd, settings);
            },
        .setSettings =
            [](int fd, const termios* settings) {
                recordedTtyCalls().push_back("tcsetattr");
                return serial::systemTtyOps().setSettings(fd, settings);
            },
    };
    return ops;
}
