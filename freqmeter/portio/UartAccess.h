#pragma once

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
    // The serial driver's way in (open, close, TIOCMGET/TIOCMSET); -1 and errno on failure.
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    int (*ioctl)(int fd, unsigned long request, int* bits);
};

// Where the kernel's views live: sysfs for the tty lookup and the console list, /dev for the nodes.
struct SystemPaths {
    std::filesystem::path sysfs{"/sys"};
    std::filesystem::path dev{"/dev"};
};

// The way to one UART (its eight registers from base), chosen once when it is made:
//  1. never the UART of the system's active console (nor any range that reaches into its eight
//     ports), nor any UART while the consoles or their I/O bases cannot be read;
//  2. never a base where the kernel knows no working UART: the tty whose sysfs "port" attribute
//     is base must exist and have a "type" other than 0 (unknown: nothing answered there);
//  3. the registers themselves, where ioperm grants just these eight ports. The grant is
//     inherited by the threads the granting thread starts afterwards, so it is made before any;
//  4. the tty, through the serial driver: the modem status (base + 6) from TIOCMGET, DTR and RTS
//     of the modem control register (base + 4) by TIOCMSET; other registers read 0, ignore writes;
//  5. otherwise none: reads give 0, writes do nothing, and diagnostic() says why in one line.
// Whatever way was taken, every capability of the process is then given up. Where that fails the
// way is given back (ports ungranted, tty closed) and the answer is none.
class UartAccess {
public:
    enum class Route { Direct, Tty, None };
    UartAccess(std::uint32_t base, const PortOps& ops, SystemPaths paths = {});
    ~UartAccess();
    UartAccess(const UartAccess&) = delete;
    UartAccess& operator=(const UartAccess&) = delete;

    Route route() const { return route_; }
    // False when the capabilities could not be given up.
    bool unprivileged() const { return unprivileged_; }
    // The tty whose I/O base this UART is ("ttyS1"), empty when there is none.
    const std::string& tty() const { return tty_; }
    // For None, the line to put on standard error; otherwise which way was taken.
    const std::string& diagnostic() const { return diagnostic_; }

    // Ports outside this UART's eight read 0 and ignore writes.
    std::uint8_t read(std::uint32_t port);
    void write(std::uint32_t port, std::uint8_t value);

private:
    void choose();
    void release();
    void refuse(const std::string& why);
    bool tryDirect(std::string& why);
    bool tryTty(std::string& why);
    bool ownPort(std::uint32_t port) const;

    std::uint32_t base_;
    PortOps ops_;
    SystemPaths paths_;
    Route route_ = Route::None;
    std::string tty_;
    std::string diagnostic_;
    int fd_ = -1;
    bool unprivileged_ = false;
};

// The tty in class/tty whose "port" attribute (e.g. 0x3F8) equals base; the first by name if several.
std::string ttyAtBase(const std::filesystem::path& sysfs, std::uint32_t base);
// The serial driver's port type of a tty (class/tty/<tty>/type); 0 (unknown) when unreadable.
int uartType(const std::filesystem::path& sysfs, const std::string& tty);
// The names in class/tty/console/active ("tty0 ttyS0"); nothing when the file cannot be read.
std::optional<std::vector<std::string>> activeConsoles(const std::filesystem::path& sysfs);
// "0x3F8".
std::string hexPort(std::uint32_t port);

} // namespace brenlo::portio
