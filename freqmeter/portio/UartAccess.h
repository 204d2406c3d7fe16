#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brenlo::portio {

// Every call into the operating system that reaches a UART, in one table, so that tests can stand
// in for each of them: no decision below ever needs the real ports or a real tty.
struct PortOps {
    // Direct register access; null where the processor has no I/O ports.
    int (*grantPorts)(unsigned long from, unsigned long count, int turnOn);
    std::uint8_t (*inb)(std::uint16_t port);
    void (*outb)(std::uint8_t value, std::uint16_t port);
    // Gives up CAP_SYS_RAWIO once the ports are granted: the grant outlives it. 0 on success.
    int (*dropRawIo)();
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
//  2. the registers themselves, where ioperm grants just these eight ports (then CAP_SYS_RAWIO is
//     dropped; the grant belongs to the thread that asked, so other threads get the None answers);
//  3. the tty whose sysfs "port" attribute is base, through the serial driver: the modem status
//     (base + 6) from TIOCMGET, DTR and RTS of the modem control register (base + 4) by TIOCMSET;
//     other registers read 0 and ignore writes;
//  4. otherwise none: reads give 0, writes do nothing, and diagnostic() says why in one line.
class UartAccess {
public:
    enum class Route { Direct, Tty, None };
    static constexpr std::uint32_t kRegisters = 8;
    static constexpr std::uint32_t kModemControl = 4;
    static constexpr std::uint32_t kModemStatus = 6;

    UartAccess(std::uint32_t base, const PortOps& ops, SystemPaths paths = {});
    ~UartAccess();
    UartAccess(const UartAccess&) = delete;
    UartAccess& operator=(const UartAccess&) = delete;

    Route route() const { return route_; }
    // The tty whose I/O base this UART is ("ttyS1"), empty when there is none.
    const std::string& tty() const { return tty_; }
    // For None, the line to put on standard error; otherwise which way was taken.
    const std::string& diagnostic() const { return diagnostic_; }

    // Ports outside this UART's eight read 0 and ignore writes.
    std::uint8_t read(std::uint32_t port);
    void write(std::uint32_t port, std::uint8_t value);

private:
    void refuse(const std::string& why);
    bool tryDirect(std::string& why);
    bool tryTty(std::string& why);
    bool ownPort(std::uint32_t port) const;
    bool directHere() const { return route_ == Route::Direct && std::this_thread::get_id() == owner_; }

    std::uint32_t base_;
    PortOps ops_;
    SystemPaths paths_;
    Route route_ = Route::None;
    std::string tty_;
    std::string diagnostic_;
    int fd_ = -1;
    std::thread::id owner_;
};

// The tty in class/tty whose "port" attribute (e.g. 0x3F8) equals base; the first by name if several.
std::string ttyAtBase(const std::filesystem::path& sysfs, std::uint32_t base);
// The names in class/tty/console/active ("tty0 ttyS0"); nothing when the file cannot be read.
std::optional<std::vector<std::string>> activeConsoles(const std::filesystem::path& sysfs);
// "0x3F8".
std::string hexPort(std::uint32_t port);

} // namespace brenlo::portio
