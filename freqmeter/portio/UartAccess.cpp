/*
 * Gives the meter its UART's registers, either by port instructions or by the modem-line calls of
 * the kernel's tty. The constructor runs choose(), which checks the base, the console, the UART's
 * type and the lock, then tries tryDirect and after it tryTty; only afterwards are the
 * capabilities given up. The way found is kept in route_ and fd_, which read and write follow. A
 * copy goes into takenWays, where shutDownNow can reach it without the object.
 */
#include "UartAccess.h"

#include "Console.h"
#include "EmergencyStop.h"
#include "TtyPort.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace brenlo::portio {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> readAttribute(const fs::path& file) {
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A sysfs "port" attribute as a number: hexadecimal with 0x, as the kernel writes it.
std::optional<std::uint32_t> portAttribute(const fs::path& ttyDir) {
    const auto text = readAttribute(ttyDir / "port");
    if (!text)
        return std::nullopt;
    const char* begin = text->c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix decide: "0x3F8" gives 1016, and a line feed after it merely ends the
    // number. Text without a number, an overflow or a value beyond 32 bits counts as no attribute.
    const unsigned long value = std::strtoul(begin, &end, 0);
    if (end == begin || errno != 0 || value > 0xFFFFFFFFUL)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The I/O base of a console's tty: 0 when it has none (a virtual terminal, a UART without I/O
// ports); nothing when it cannot be told, for such a console could be any UART.
std::optional<std::uint32_t> consoleBase(const fs::path& ttyDir) {
    std::error_code error;
    if (!fs::is_directory(ttyDir, error))
        return std::nullopt;
    // Only a file known to be absent means a console without I/O ports. One that exists but cannot
    // be read or parsed gives nothing, and choose() then refuses the port.
    if (fs::status(ttyDir / "port", error).type() == fs::file_type::not_found)
        return 0;
    return portAttribute(ttyDir);
}

std::string errnoText(int error) {
    return std::strerror(error);
}

bool deniedError(int error) {
    return error == EACCES || error == EPERM;
}

// The ways this process has taken, for shutDownNow().
struct TakenWay {
    std::uint32_t base = 0;
    bool direct = false;
    int fd = -1;
    void (*outb)(std::uint8_t value, std::uint16_t port) = nullptr;
    int (*ioctl)(int fd, unsigned long request, int* bits) = nullptr;
    // The last values the meter wrote, -1 before any: after its own shut-down there is nothing left
    // to undo.
    std::atomic<int> lineControl{-1};
    std::atomic<int> modemControl{-1};
};
// Shared by the whole process: release() and shutDownNow() both claim a way here before ending it,
// so that only one of them does.
emergency::Claims<TakenWay> takenWays;

} // namespace

void UartAccess::shutDownNow() noexcept {
    // The first test recognises a way already at rest: both registers last written with 0, as
    // MeterEngine::shutDown leaves them. The initial -1 does not match, so a way not yet written
    // to is not taken for one that was shut down.
    takenWays.claimEach(
        [](const TakenWay& way) { return way.lineControl.load() == 0 && way.modemControl.load() == 0; },
        [](TakenWay& way) {
            if (!way.direct) {
                serial::dropLines(way.fd, way.ioctl);
                return;
            }
            way.outb(0, static_cast<std::uint16_t>(way.base + kLineControl));
            way.outb(0, static_cast<std::uint16_t>(way.base + kModemControl));
        });
}

std::string hexPort(std::uint32_t port) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(port));
    return text;
}

std::string ttyAtBase(const fs::path& sysfs, std::uint32_t base) {
    std::vector<std::string> found;
    std::error_code error;
    // The error-code overloads keep a missing or unreadable folder from throwing; the loop just
    // ends with what it has found.
    for (fs::directory_iterator it(sysfs / "class" / "tty", error), end; !error && it != end;
         it.increment(error)) {
        if (portAttribute(it->path()) == base)
            found.push_back(it->path().filename().string());
    }
    if (found.empty())
        return {};
    // Directory order is arbitrary, so the first name in string order is taken: of ttyS0 and ttyS1
    // at one base, ttyS0 on every run.
    return *std::min_element(found.begin(), found.end());
}

int uartType(const fs::path& sysfs, const std::string& tty) {
    const auto text = readAttribute(sysfs / "class" / "tty" / tty / "type");
    // A missing or unreadable type also gives 0, the kernel's number for an unknown UART, so
    // choose() refuses both alike.
    return text ? std::atoi(text->c_str()) : 0;
}

// Unlike uartType, this keeps "cannot be read" apart from 0, because 0 is the one value that
// choose() accepts.
std::optional<int> ioType(const fs::path& sysfs, const std::string& tty) {
    const auto text = readAttribute(sysfs / "class" / "tty" / tty / "io_type");
    if (!text)
        return std::nullopt;
    const char* begin = text->c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || errno != 0)
        return std::nullopt;
    return static_cast<int>(value);
}

UartAccess::UartAccess(std::uint32_t base, const PortOps& ops, SystemPaths paths)
    : base_(base), ops_(ops), paths_(std::move(paths)) {
    // Must come before the capabilities go: ioperm needs CAP_SYS_RAWIO to grant ports, while a
    // grant already made outlasts it.
    choose();
    unprivileged_ = ops_.giveUpCapabilities();
    if (!unprivileged_) {
        // A way may be open by now; it is let go before the refusal is recorded. The destructor's
        // later release() finds route_ at None and fd_ at -1, so nothing is closed twice.
        release();
        warning_.clear();
        refuse("the capabilities of the process cannot be given up");
    }
}

UartAccess::~UartAccess() {
    release();
}

void UartAccess::choose() {
    // All the registers must fit below 0x10000: with eight of them, 0xFFF8 is the highest base
    // accepted, its last port being 0xFFFF.
    if (base_ > 0x10000 - kRegisterCount) {
        refuse("no such I/O port range");
        return;
    }
    if (base_ == 0) {
        refuse("no UART has its registers at port 0 (a memory-mapped one shows that base)");
        return;
    }
    tty_ = ttyAtBase(paths_.sysfs, base_);

    // The console's UART is never touched, by either way: one stray write to its modem control
    // register drops the lines a terminal on it depends on.
    const std::string consoleList = (paths_.sysfs / "class/tty/console/active").string();
    const auto consoles = serial::activeConsoles(consoleList);
    if (!consoles) {
        refuse("cannot tell whether it is the system console (" + consoleList + " cannot be read)",
               State::Console);
        return;
    }
    for (const std::string& console : *consoles) {
        const auto consolePort = consoleBase(paths_.sysfs / "class" / "tty" / console);
        if (!consolePort) {
            refuse("cannot tell whether it is the system console (the I/O base of " + console +
                       " cannot be read)",
                   State::Console);
            return;
        }
        // Tests whether the two register ranges overlap, not just whether the bases match. For
        // base 0x3F8, a console at 0x3FC is caught (0x3FC < 0x400 and 0x3F8 < 0x404); one at 0x2F8
        // is not, since 0x3F8 < 0x300 fails.
        if (*consolePort != 0 && *consolePort < base_ + kRegisterCount &&
            base_ < *consolePort + kRegisterCount) {
            refuse("it is " + console + ", the system console", State::Console);
            return;
        }
    }

    // Writes to a base where no UART answers would land on whatever else decodes those ports.
    if (tty_.empty()) {
        refuse("the kernel knows no serial port there");
        return;
    }
    if (uartType(paths_.sysfs, tty_) == 0) {
        refuse("no UART answers there (" + tty_ + " is of unknown type)");
        return;
    }
    const auto io = ioType(paths_.sysfs, tty_);
    // An empty optional also compares unequal to 0, so an unreadable io_type is refused here too;
    // the message tells the two cases apart.
    if (io != 0) {
        refuse(io ? tty_ + " is not reached through I/O ports (io_type " + std::to_string(*io) + ")"
                  : "how " + tty_ + " is reached cannot be read");
        return;
    }

    // Before any register or line is touched, on either way.
    lock_.emplace(tty_, paths_.lockDirectory.string());
    switch (lock_->acquire()) {
    case PortLock::Result::Taken:
        break;
    case PortLock::Result::Busy:
        refuse(tty_ + " is busy: " + lock_->why(), State::Busy);
        lock_.reset();
        return;
    case PortLock::Result::NoLockFolder:
        warning_ = "brenlo: " + lock_->why() + "; " + tty_ + " is used without one";
        lock_.reset();
        break;
    }

    std::string directWhy;
    if (tryDirect(directWhy)) {
        keepForEmergency();
        return;
    }
    const int directError = errno;
    std::string ttyWhy;
    bool ttyBusy = false;
    if (tryTty(ttyWhy, ttyBusy)) {
        keepForEmergency();
        return;
    }
    const int ttyError = errno;
    // Neither way was taken, so the lock is freed for others, and a warning about using the port
    // without a lock no longer applies.
    lock_.reset();
    warning_.clear();
    // The tty may not be opened by this user: neither way is theirs.
    const bool denied = deniedError(ttyError) && (deniedError(directError) || !ops_.grantPorts);
    // Busy wins over Denied. A user without rights to the node gets EACCES from both ways, hence
    // Denied; without port instructions the tty's error alone decides.
    refuse(directWhy + "; " + ttyWhy, ttyBusy ? State::Busy : denied ? State::Denied : State::Absent);
}

void UartAccess::keepForEmergency() {
    state_ = State::Open;
    slot_ = takenWays.hold([&](TakenWay& way) {
        way.base = base_;
        way.direct = route_ == Route::Direct;
        way.fd = fd_;
        way.outb = ops_.outb;
        way.ioctl = ops_.tty.ioctl;
        // Forgets what an earlier holder of this entry may have written; two leftover zeros would
        // make the new way look already shut down.
        way.lineControl.store(-1);
        way.modemControl.store(-1);
    });
    if (slot_ >= 0)
        emergency::addStep(emergency::Phase::Lines, shutDownNow);
}

// The lock file goes last, once nothing of the port is ours any more.
void UartAccess::release() {
    const int slot = std::exchange(slot_, -1);
    if (!takenWays.claim(slot)) {
        // The emergency steps have the way and its lock, and the process is ending.
        fd_ = -1;
        route_ = Route::None;
        return;
    }
    // Linux asks for no capability to withdraw a grant, so this works after they have been given
    // up.
    if (route_ == Route::Direct && ops_.grantPorts)
        ops_.grantPorts(base_, kRegisterCount, 0);
    if (fd_ >= 0)
        ops_.tty.close(fd_);
    fd_ = -1;
    route_ = Route::None;
    takenWays.free(slot);
    lock_.reset();
}

void UartAccess::refuse(const std::string& why, State state) {
    route_ = Route::None;
    state_ = state;
    diagnostic_ = "brenlo: no access to the UART at " + hexPort(base_) + ": " + why +
                  "; its reads give 0 and its writes do nothing";
}

bool UartAccess::tryDirect(std::string& why) {
    if (!ops_.grantPorts || !ops_.inb || !ops_.outb) {
        why = "no I/O port instructions on this processor";
        return false;
    }
    const std::string node = (paths_.dev / tty_).string();
    // access() judges by the real user id and, for an ordinary user, leaves the process's
    // capabilities out. The program's own capability therefore cannot open a port whose tty this
    // user may not use.
    if (ops_.access(node.c_str(), R_OK | W_OK) != 0) {
        why = "direct port access needs the right to use " + node + " (" + errnoText(errno) + ")";
        return false;
    }
    if (ops_.grantPorts(base_, kRegisterCount, 1) != 0) {
        why = "direct port access: " + errnoText(errno);
        return false;
    }
    route_ = Route::Direct;
    diagnostic_ = "registers at " + hexPort(base_) + ", directly";
    return true;
}

bool UartAccess::tryTty(std::string& why, bool& busy) {
    const std::string node = (paths_.dev / tty_).string();
    const serial::OpenedTty opened = serial::openForLines(node.c_str(), ops_.tty);
    if (opened.fd < 0) {
        busy = opened.busy();
        why = busy ? node + " is busy: " + serial::busyWhy(node.c_str(), opened)
                   : node + (opened.step ? std::string(" ") + opened.step : std::string()) + ": " +
                         errnoText(opened.error);
        // choose() reads errno after a failure to tell Denied from Absent, so the cause is put
        // back after the calls made for the message.
        errno = opened.error;
        return false;
    }
    int lines = 0;
    // Doubles as the test that the tty has modem lines at all, without which neither the ring
    // indicator nor DTR could be reached.
    if (ops_.tty.ioctl(opened.fd, TIOCMGET, &lines) != 0) {
        const int error = errno;
        why = node + " has no modem lines: " + errnoText(error);
        ops_.tty.close(opened.fd);
        errno = error;
        return false;
    }
    fd_ = opened.fd;
    route_ = Route::Tty;
    diagnostic_ = "registers at " + hexPort(base_) + " through " + node;
    return true;
}

bool UartAccess::ownPort(std::uint32_t port) const {
    // The first test keeps the unsigned subtraction from wrapping, and subtracting avoids a sum
    // that could overflow.
    return port >= base_ && port - base_ < kRegisterCount;
}

std::uint8_t UartAccess::read(std::uint32_t port) {
    // Ports beyond the eight granted would fault on the direct way; they belong to no UART here.
    if (!ownPort(port))
        return 0;
    if (route_ == Route::Direct)
        return ops_.inb(static_cast<std::uint16_t>(port));
    // A tty offers only the modem lines, so every register but modem status reads as 0 this way.
    if (route_ != Route::Tty || port != base_ + kModemStatus)
        return 0;
    int lines = 0;
    // A failed call gives 0, which the sampler takes for a low input; only the errors of a
    // vanished device also change the state.
    if (ops_.tty.ioctl(fd_, TIOCMGET, &lines) != 0) {
        // A USB adapter pulled out, a hung-up terminal.
        if (errno == EIO || errno == ENXIO || errno == ENODEV)
            state_ = State::Gone;
        return 0;
    }
    // Rebuilds the register's layout from the kernel's flags, so the sampler finds the ring
    // indicator at the same bit on both ways.
    std::uint8_t status = 0;
    if (lines & TIOCM_CTS)
        status |= kClearToSend;
    if (lines & TIOCM_DSR)
        status |= kDataSetReady;
    if (lines & TIOCM_RNG)
        status |= kRingIndicator;
    if (lines & TIOCM_CAR)
        status |= kCarrierDetect;
    return status;
}

void UartAccess::write(std::uint32_t port, std::uint8_t value) {
    if (!ownPort(port))
        return;
    if (slot_ >= 0 && (port == base_ + kLineControl || port == base_ + kModemControl)) {
        // Line control is noted on the tty way too, although it goes no further there: shutDownNow
        // looks for 0 in both values.
        TakenWay& way = takenWays.entry(slot_);
        (port == base_ + kLineControl ? way.lineControl : way.modemControl).store(value);
    }
    if (route_ == Route::Direct) {
        ops_.outb(value, static_cast<std::uint16_t>(port));
        return;
    }
    if (route_ != Route::Tty || port != base_ + kModemControl)
        return;
    // TIOCMSET sets the lines as a whole, so one whose bit is missing from value is dropped, as in
    // the register: 0 drops both DTR and RTS.
    int lines = 0;
    if (value & kDataTerminalReady)
        lines |= TIOCM_DTR;
    if (value & kRequestToSend)
        lines |= TIOCM_RTS;
    ops_.tty.ioctl(fd_, TIOCMSET, &lines);
}

} // namespace brenlo::portio
