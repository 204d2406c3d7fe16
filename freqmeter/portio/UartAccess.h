#pragma once

#include "PortLock.h"
#include "TtyPort.h"
#include "UartRegisters.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brenlo::portio {

// Every call into the operating system that reaches a UART, in one table, so that tests can stand
// in for each of them: no decision below ever needs the real ports or a real tty.
struct PortOps {
    // Direct register access; null where the processor has no I/O ports.
    int (*grantPorts)(unsigned long from, unsigned long count, int turnOn);
    std::uint8_t (*inb)(std::uint16_t port);
    void (*outb)(std::uint8_t value, std::uint16_t port);
    // Gives up every capability of the process once the way in is chosen: a grant outlives it.
    // True when none is left.
    bool (*giveUpCapabilities)();
    // access(2): whether the real user, not the privileges of the program, may use a file.
    int (*access)(const char* path, int mode);
    // The serial driver's way in: open, close, flock, the ioctls (TIOCEXCL, TIOCMGET, TIOCMSET,
    // TIOCMBIC) and the termios settings.
    serial::TtyOps tty;
};

// Where the kernel's views live: sysfs for the tty lookup and the console list, /dev for the nodes;
// and the folder of the ports' lock files.
struct SystemPaths {
    std::filesystem::path sysfs{"/sys"};
    std::filesystem::path dev{"/dev"};
    std::filesystem::path lockDirectory{PortLock::kLockDirectory};
};

// The way to one UART (its eight registers from base), chosen once when it is made:
//  1. never the UART of the system's active console (nor any range that reaches into its eight
//     ports), nor any UART while the consoles or their I/O bases cannot be read;
//  2. never a base where the kernel knows no working UART reached through I/O ports: the tty whose
//     sysfs "port" attribute is base must exist, have a "type" other than 0 (unknown: nothing
//     answered there) and an "io_type" of 0 (port I/O); base 0 is no UART's (a memory-mapped UART
//     shows it);
//  3. the tty's lock file, the one every serial program takes, held from here until the way is
//     given back: a port another program holds is left alone. Where the lock folder can hold no
//     lock, the way is still taken and warning() says so;
//  4. the registers themselves, where the real user may read and write the tty (access(), so that
//     a privileged meter gives nobody a port they could not open themselves) and ioperm grants just
//     these eight ports. The tty is never opened on this way: the serial driver would write the
//     registers at open, at each change of settings and at close. The grant is inherited by the
//     threads the granting thread starts afterwards, so it is made before any;
//  5. the tty, through the serial driver, taken as the generators take theirs (TtyPort.h: locked
//     with flock at once, so that a tty another program has locked is closed again untouched and
//     the way counts as busy; held for exclusive use, raw, speed 0, the carrier ignored, no
//     handshaking, both lines dropped at the last close); then the modem status (base + 6) from TIOCMGET, DTR
//     and RTS of the modem control register (base + 4) written whole by TIOCMSET; other registers read 0 and
//     ignore writes;
//  6. otherwise none: reads give 0, writes do nothing, and diagnostic() says why in one line.
// Whatever way was taken, every capability of the process is then given up. Where that fails the
// way is given back (ports ungranted, tty closed, lock file removed) and the answer is none.
class UartAccess {
public:
    enum class Route { Direct, Tty, None };
    // What became of the way, in the numbers of brenlo_port_state().
    enum class State { Open = 0, Absent = 1, Denied = 2, Busy = 3, Console = 4, Gone = 5 };
    UartAccess(std::uint32_t base, const PortOps& ops, SystemPaths paths = {});
    ~UartAccess();
    UartAccess(const UartAccess&) = delete;
    UartAccess& operator=(const UartAccess&) = delete;

    Route route() const { return route_; }
    State state() const { return state_; }
    // False when the capabilities could not be given up.
    bool unprivileged() const { return unprivileged_; }
    // The tty whose I/O base this UART is ("ttyS1"), empty when there is none.
    const std::string& tty() const { return tty_; }
    // For None, the line to put on standard error; otherwise which way was taken.
    const std::string& diagnostic() const { return diagnostic_; }
    // A line for standard error although a way was taken (no lock file); empty when all is well.
    const std::string& warning() const { return warning_; }

    // Ports outside this UART's eight read 0 and ignore writes.
    std::uint8_t read(std::uint32_t port);
    void write(std::uint32_t port, std::uint8_t value);

    // On every UART this process reaches, unless the orderly release has claimed it or the meter's
    // own shut-down has written LCR = 0 and MCR = 0 last: LCR = 0 then MCR = 0 on the direct way, DTR
    // then RTS dropped on the tty way (its descriptor stays open).
    // Async-signal-safe; the first way taken adds it to the emergency steps (EmergencyStop.h).
    static void shutDownNow() noexcept;

private:
    void choose();
    void release();
    void refuse(const std::string& why, State state = State::Absent);
    bool tryDirect(std::string& why);
    // busy: another program holds the tty (its flock, or exclusive use).
    bool tryTty(std::string& why, bool& busy);
    bool ownPort(std::uint32_t port) const;
    void keepForEmergency();

    std::uint32_t base_;
    PortOps ops_;
    SystemPaths paths_;
    Route route_ = Route::None;
    std::string tty_;
    std::string diagnostic_;
    std::string warning_;
    std::optional<PortLock> lock_;
    int fd_ = -1;
    bool unprivileged_ = false;
    State state_ = State::Absent;
    // Where this way is kept for shutDownNow(); -1 when none is.
    int slot_ = -1;
};

// The tty in class/tty whose "port" attribute (e.g. 0x3F8) equals base; the first by name if several.
std::string ttyAtBase(const std::filesystem::path& sysfs, std::uint32_t base);
// The serial driver's port type of a tty (class/tty/<tty>/type); 0 (unknown) when unreadable.
int uartType(const std::filesystem::path& sysfs, const std::string& tty);
// How the serial driver reaches a tty's registers (class/tty/<tty>/io_type): 0 for I/O ports, others
// for memory-mapped ones; nothing when it cannot be read.
std::optional<int> ioType(const std::filesystem::path& sysfs, const std::string& tty);
// "0x3F8".
std::string hexPort(std::uint32_t port);

} // namespace brenlo::portio
