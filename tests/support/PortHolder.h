#pragma once

#include "TtyPort.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Another program that holds a serial port, for the tests of how ours take one: a process of its own
// named "holder" that holds a tty (a pseudo-terminal) as serial terminals do, until it is dropped:
// the device's flock (picocom, tio), or exclusive use (TIOCEXCL). Plain POSIX.
class PortHolder {
public:
    enum class Hold { Flock, Exclusive };
    // asNobody: the holder runs as the user nobody (the test must be root), as a program that user
    // started would (its /proc entries its own).
    PortHolder(const std::string& path, Hold how, bool asNobody = false);
    ~PortHolder();
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    pid_t pid() const { return pid_; }
    // Whether it holds the port as asked.
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// Makes the calling process nobody, or ends it with status 120.
void becomeNobody();

// The system's tty calls, each first noted by its name in recordedTtyCalls() ("open", "flock",
// "close", "ioctl", "tcgetattr", "tcsetattr"), so that a test sees what was asked of a port.
const serial::TtyOps& recordingTtyOps();
std::vector<std::string>& recordedTtyCalls();
