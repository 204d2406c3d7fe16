#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>

// A serial port taken for its modem-control lines alone: no byte is ever sent or read. The
// generators and the meter's way through the serial driver take it the same way, through these
// calls (a table, so that tests can stand in for the system):
//  - opened without becoming the controlling terminal and without waiting for a carrier;
//  - locked at once with flock(LOCK_EX | LOCK_NB) on the port itself, held until it is closed: the
//    lock serial terminals such as picocom and tio take, with no lock file, and that root takes as
//    well. A port another program has so locked is closed again untouched, before any ioctl or
//    setting;
//  - held for exclusive use (TIOCEXCL), so that only root can open it beside us;
//  - raw, speed 0, the carrier ignored (CLOCAL: it never hangs the port up), no handshaking on RTS
//    or by XON/XOFF, both lines dropped when the port is let go (HUPCL). Speed 0 is kept: the serial
//    driver raises RTS and DTR on open while the kept speed is not 0, so from the second start on
//    the port opens without a pulse. The settings come before any line is touched: some USB drivers
//    clear both lines on a change of settings.
// How each then drives the lines stays its own: the generators set one line at a time
// (TIOCMBIS/TIOCMBIC), the meter writes its modem control register whole (TIOCMSET).
namespace serial {

struct TtyOps {
    // -1 and errno on failure, as the system calls.
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    // flock(2), LOCK_EX | LOCK_NB on the port.
    int (*flock)(int fd, int operation);
    // ioctl(2) with an int argument: TIOCEXCL and TIOCNXCL (null), TIOCMGET, TIOCMSET, TIOCMBIS,
    // TIOCMBIC.
    int (*ioctl)(int fd, unsigned long request, int* bits);
    int (*getSettings)(int fd, termios* settings);
    int (*setSettings)(int fd, const termios* settings);
};

const TtyOps& systemTtyOps();

// The settings above, made from what the port had.
void setUpForLines(termios& settings);

struct OpenedTty {
    // -1 when the port could not be taken; then error is errno and step what failed: nullptr for
    // the open itself, else a few words ("cannot be held for exclusive use").
    int fd = -1;
    int error = 0;
    const char* step = nullptr;
    // Another program holds the port: its flock (the port closed again, untouched), or exclusive
    // use (the open refused with EBUSY).
    bool busy() const;
};
// Opens, locks, holds and sets up the port as above; a port that fails after its open is closed
// again.
OpenedTty openForLines(const char* path, const TtyOps& ops);

// For a busy port, who holds it, as far as the system tells this process: the holder of the
// device's flock in /proc/locks, or for exclusive use a process with the device open among those
// whose /proc/<pid>/fd it may read. "process 1234 (picocom) has it locked", "process 1234 (picocom)
// holds it for exclusive use"; "another program …" when none is found.
std::string busyWhy(const char* path, const OpenedTty& opened);
// The process that busyWhy() names; 0 when none is found.
pid_t busyHolder(const char* path, const OpenedTty& opened);
// A process as the busy lines name it: "process 1234 (picocom)", or "process 1234" without a name.
std::string processName(pid_t pid);
// Its command's name alone ("picocom"); empty when the system does not tell it.
std::string commandName(pid_t pid);

// DTR, then RTS, dropped on an open port (by the system's ioctl, or the one given); async-signal-safe.
// Its descriptor stays open: the kernel closes it at exit, dropping both lines again through HUPCL.
void dropLines(int fd) noexcept;
void dropLines(int fd, int (*ioctl)(int fd, unsigned long request, int* bits)) noexcept;

} // namespace serial
