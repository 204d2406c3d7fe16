// The machine tier's probe, run inside the emulated PC only (as root, unless it runs a command as a
// user): it watches, reads and drives a UART from outside the program under test.
//
//   machine_probe watch <tty> <ms>               loopback on, then CTS and DSR (RTS and DTR looped
//                                                back) by TIOCMGET every millisecond; one line per
//                                                change: "<monotonic ms> <CTS> <DSR> <realtime s>"
//   machine_probe reg <base> <offset>            ioperm, then one inb: prints the register in hex
//   machine_probe regwatch <base> <ms>           ioperm, then the MCR read without a pause at
//                                                real-time priority (no open, so nothing in the
//                                                driver moves); one line per change:
//                                                "<monotonic ms> <RTS> <DTR>"
//   machine_probe wave-tty <tty> <hz> <edges>    loopback on, then an RI square wave by toggling OUT1
//                                                with TIOCMBIS/TIOCMBIC; loopback and OUT1 off after
//   machine_probe wave-io <base> <hz> <edges>    the same by read-modify-write of the MCR with outb,
//                                                keeping what else the MCR holds
//   machine_probe busy <tty>                     tries to open the tty and prints the errno's name
//   machine_probe as <uid> <gid> <groups|-> <command…>   runs a command as that user
//
// The waves print "rise <realtime s>" at each rising edge of RI, on the realtime clock that the
// bus monitor stamps its messages with.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The modem-control bits of Linux's TIOCMGET/TIOCMSET that glibc's headers leave out.
constexpr int kTiocmOut1 = 0x2000;
constexpr int kTiocmLoop = 0x8000;
constexpr int kMcr = 4;
constexpr int kMcrOut1 = 0x04;
constexpr int kMcrLoop = 0x10;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "machine_probe: %s: %s\n", what, std::strerror(errno));
    std::exit(2);
}

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int openTty(const char* tty) {
    const int fd = ::open(tty, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        fail(tty);
    return fd;
}

void modem(int fd, unsigned long request, int bits) {
    if (::ioctl(fd, request, &bits) != 0)
        fail("modem-control ioctl");
}

unsigned long number(const char* text) {
    return std::strtoul(text, nullptr, 0);
}

void grant(unsigned long base) {
    if (::ioperm(base, 8, 1) != 0)
        fail("ioperm");
}

// Sleeps to an absolute deadline on the monotonic clock.
void sleepUntil(timespec& deadline, long stepNs) {
    deadline.tv_nsec += stepNs;
    while (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void realTime() {
    sched_param priority{};
    priority.sched_priority = 10;
    if (::sched_setscheduler(0, SCHED_FIFO, &priority) != 0)
        fail("SCHED_FIFO");
}

// A square wave of hz with the given number of rising edges, at real-time priority so that the
// emulated PC's other work does not shorten a phase; set(high) drives RI.
template <class Set> void wave(double hz, long edges, Set&& set) {
    realTime();
    const long halfNs = static_cast<long>(5e8 / hz);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    set(false);
    for (long i = 0; i < edges; ++i) {
        sleepUntil(deadline, halfNs);
        set(true);
        std::printf("rise %.6f\n", seconds(CLOCK_REALTIME));
        sleepUntil(deadline, halfNs);
        set(false);
    }
    std::fflush(stdout);
}

int watch(const char* tty, long ms) {
    const int fd = openTty(tty);
    modem(fd, TIOCMBIS, kTiocmLoop);
    const double end = seconds(CLOCK_MONOTONIC) + static_cast<double>(ms) / 1000.0;
    int last = -1;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    std::printf("watching %s\n", tty);
    std::fflush(stdout);
    while (seconds(CLOCK_MONOTONIC) < end) {
        int bits = 0;
        if (::ioctl(fd, TIOCMGET, &bits) != 0)
            fail("TIOCMGET");
        const int levels = ((bits & TIOCM_CTS) ? 2 : 0) | ((bits & TIOCM_DSR) ? 1 : 0);
        if (levels != last) {
            std::printf("%.3f %d %d %.3f\n", seconds(CLOCK_MONOTONIC) * 1000.0, levels >> 1, levels & 1,
                        seconds(CLOCK_REALTIME));
            std::fflush(stdout);
            last = levels;
        }
        sleepUntil(deadline, 1000000L);
    }
    modem(fd, TIOCMBIC, kTiocmLoop);
    return 0;
}

int regWatch(unsigned long base, long ms) {
    grant(base);
    realTime();
    const auto mcr = static_cast<unsigned short>(base + kMcr);
    const double end = seconds(CLOCK_MONOTONIC) + static_cast<double>(ms) / 1000.0;
    int last = -1;
    std::printf("watching MCR at 0x%lX\n", base + kMcr);
    std::fflush(stdout);
    for (long pass = 0;; ++pass) {
        const int levels = inb(mcr) & 0x03;
        if (levels != last) {
            std::printf("%.3f %d %d\n", seconds(CLOCK_MONOTONIC) * 1000.0, (levels >> 1) & 1, levels & 1);
            std::fflush(stdout);
            last = levels;
        }
        // The clock is read every thousandth pass only, so that a pulse of a few microseconds is seen.
        if (pass % 1000 == 0 && seconds(CLOCK_MONOTONIC) > end)
            return 0;
    }
}

int busy(const char* tty) {
    const int fd = ::open(tty, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        std::printf("opened\n");
        return 0;
    }
    std::printf("%s\n", errno == EBUSY ? "EBUSY" : std::strerror(errno));
    return 0;
}

int runAs(char** argv) {
    const auto uid = static_cast<uid_t>(number(argv[0]));
    const auto gid = static_cast<gid_t>(number(argv[1]));
    std::vector<gid_t> groups;
    if (std::strcmp(argv[2], "-") != 0)
        for (std::string list = argv[2]; !list.empty();) {
            const auto comma = list.find(',');
            groups.push_back(static_cast<gid_t>(std::stoul(list.substr(0, comma))));
            list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
        }
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        fail("becoming the user");
    ::execvp(argv[3], argv + 3);
    fail(argv[3]);
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "watch" && argc == 4)
        return watch(argv[2], std::atol(argv[3]));
    if (command == "regwatch" && argc == 4)
        return regWatch(number(argv[2]), std::atol(argv[3]));
    if (command == "busy" && argc == 3)
        return busy(argv[2]);
    if (command == "reg" && argc == 4) {
        const unsigned long base = number(argv[2]);
        grant(base);
        std::printf("0x%02X\n", inb(static_cast<unsigned short>(base + number(argv[3]))));
        return 0;
    }
    if (command == "wave-tty" && argc == 5) {
        const int fd = openTty(argv[2]);
        modem(fd, TIOCMBIS, kTiocmLoop);
        wave(std::atof(argv[3]), std::atol(argv[4]),
             [&](bool high) { modem(fd, high ? TIOCMBIS : TIOCMBIC, kTiocmOut1); });
        modem(fd, TIOCMBIC, kTiocmLoop | kTiocmOut1);
        return 0;
    }
    if (command == "wave-io" && argc == 5) {
        const unsigned long base = number(argv[2]);
        grant(base);
        const auto mcr = static_cast<unsigned short>(base + kMcr);
        outb(static_cast<unsigned char>(inb(mcr) | kMcrLoop), mcr);
        wave(std::atof(argv[3]), std::atol(argv[4]), [&](bool high) {
            const int now = inb(mcr);
            outb(static_cast<unsigned char>(high ? now | kMcrOut1 : now & ~kMcrOut1), mcr);
        });
        outb(static_cast<unsigned char>(inb(mcr) & ~(kMcrLoop | kMcrOut1)), mcr);
        return 0;
    }
    if (command == "as" && argc >= 6)
        return runAs(argv + 2);
    std::fprintf(stderr, "machine_probe: unknown command; see the head of machine_probe.cpp\n");
    return 2;
}
