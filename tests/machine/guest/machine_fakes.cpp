// The tests' serial fake (RecordingLines) against the real serial driver, in the emulated PC only:
// one series of operations runs on the generators' own tty backend on a real UART and on the fake,
// and after each step the levels of RTS and DTR are compared: on the UART as its modem control
// register holds them (read with inb, which changes nothing), on the fake as it reports them. The
// series starts on a port whose kept speed is not 0, as after a terminal has used it.
//
//   machine_fakes <tty> <base>
//
// Prints one line per step, "<step> real=<RTS><DTR> fake=<RTS><DTR> same|DIFFERS", and exits 1 when
// any step differs.
#include "TtyLines.h"
#include "sim/RecordingLines.h"
#include "sim/VirtualTime.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/io.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char* kLockDirectory = "/run/lock";

// Another program's use of the port: opened, given a speed of its own, closed.
bool keepASpeed(const char* tty) {
    const int fd = ::open(tty, O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios settings{};
    if (fd < 0 || ::tcgetattr(fd, &settings) != 0)
        return false;
    ::cfsetospeed(&settings, B9600);
    ::cfsetispeed(&settings, B9600);
    const bool set = ::tcsetattr(fd, TCSANOW, &settings) == 0;
    ::close(fd);
    return set;
}

class Comparison {
public:
    explicit Comparison(unsigned short mcr) : mcr_(mcr) {}

    void step(const char* name, const RecordingLines& fake) {
        const int mcr = inb(mcr_);
        const std::string real{(mcr & 0x02) ? '1' : '0', (mcr & 0x01) ? '1' : '0'};
        const std::string faked{fake.signal() ? '1' : '0', fake.indicator() ? '1' : '0'};
        const bool same = real == faked;
        differs_ = differs_ || !same;
        std::printf("%s real=%s fake=%s %s\n", name, real.c_str(), faked.c_str(), same ? "same" : "DIFFERS");
    }
    bool differs() const { return differs_; }

private:
    unsigned short mcr_;
    bool differs_ = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: machine_fakes <tty> <base>\n");
        return 2;
    }
    const unsigned long base = std::strtoul(argv[2], nullptr, 0);
    if (::ioperm(base, 8, 1) != 0) {
        std::perror("ioperm");
        return 2;
    }
    Comparison compare(static_cast<unsigned short>(base + 4));
    VirtualTime time;
    const QString device = QString::fromLocal8Bit(argv[1]);
    const QString locks = QString::fromLatin1(kLockDirectory);
    for (const bool dtrOnOpen : {true, false}) {
        const std::string build = dtrOnOpen ? "dtr_on_open" : "no_dtr_on_open";
        auto name = [&](const char* step) { return build + "/" + step; };
        if (!keepASpeed(argv[1])) {
            std::perror(argv[1]);
            return 2;
        }
        RecordingLines fake(time, 0, dtrOnOpen);
        compare.step(name("closed").c_str(), fake);
        TtyLines real(device, locks, dtrOnOpen);
        real.open();
        fake.open();
        compare.step(name("open").c_str(), fake);
        for (const auto& [step, signal, high] :
             {std::tuple{"rts_high", true, true}, std::tuple{"dtr_low", false, false},
              std::tuple{"dtr_high", false, true}}) {
            for (SerialLines* lines : {static_cast<SerialLines*>(&real), static_cast<SerialLines*>(&fake)})
                signal ? lines->setSignal(high) : lines->setIndicator(high);
            compare.step(name(step).c_str(), fake);
        }
        // Both lines high when the port is let go.
        real.close();
        fake.close();
        compare.step(name("closed_high").c_str(), fake);
        real.open();
        fake.open();
        compare.step(name("open_again").c_str(), fake);
        real.setSignal(true);
        fake.setSignal(true);
        real.close();
        fake.close();
        compare.step(name("closed_again").c_str(), fake);
    }
    return compare.differs() ? 1 : 0;
}
