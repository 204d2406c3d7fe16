// Every decision of libbrenlo.so, on fake system calls and a fake sysfs tree in a temporary folder.
// Nothing here reaches a real port or tty: the fakes only record what would have been called.

#include "RowNames.h"
#include "UartAccess.h"
#include "UartTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using brenlo::portio::PortOps;
using brenlo::portio::SystemPaths;
using brenlo::portio::UartAccess;
using Route = UartAccess::Route;

// What the fake system answers, and every call it received, e.g. "grant 0x2F8 8 1".
struct FakeSystem {
    int grantErrno = 0; // 0: granted
    bool capabilitiesStay = false;
    int openErrno = 0; // 0: opened as fd 7
    int ioctlErrno = 0;
    int modemLines = 0; // what TIOCMGET reports
    std::uint8_t inbValue = 0;
    std::vector<std::string> calls;
};

FakeSystem* fake = nullptr;

std::string hex(unsigned long v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", v);
    return text;
}

int fail(int error) {
    errno = error;
    return -1;
}

const PortOps kFakeOps{
    [](unsigned long from, unsigned long count, int on) {
        fake->calls.push_back("grant " + hex(from) + " " + std::to_string(count) + " " + std::to_string(on));
        return on && fake->grantErrno ? fail(fake->grantErrno) : 0;
    },
    [](std::uint16_t port) {
        fake->calls.push_back("inb " + hex(port));
        return fake->inbValue;
    },
    [](std::uint8_t value, std::uint16_t port) {
        fake->calls.push_back("outb " + hex(port) + " " + hex(value));
    },
    [] {
        fake->calls.push_back("give up capabilities");
        return !fake->capabilitiesStay;
    },
    [](const char* path, int) {
        fake->calls.push_back(std::string("open ") + path);
        return fake->openErrno ? fail(fake->openErrno) : 7;
    },
    [](int fd) {
        fake->calls.push_back("close " + std::to_string(fd));
        return 0;
    },
    [](int fd, unsigned long request, int* bits) {
        if (request == TIOCMGET) {
            fake->calls.push_back("TIOCMGET " + std::to_string(fd));
            if (fake->ioctlErrno)
                return fail(fake->ioctlErrno);
            *bits = fake->modemLines;
            return 0;
        }
        fake->calls.push_back("TIOCMSET " + std::to_string(fd) + " " + hex(static_cast<unsigned>(*bits)));
        return fake->ioctlErrno ? fail(fake->ioctlErrno) : 0;
    },
};

// A sysfs tree as the kernel lays it out for three 16550A UARTs at legacy bases, a fourth legacy
// base where nothing answers (type 0), an unused port, a tty whose I/O base cannot be read, and a
// virtual console, with the active consoles given.
class FakeSysfs {
public:
    FakeSysfs() {
        std::string pattern = (fs::temp_directory_path() / "brenlo-sysfs-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        for (auto [name, port, type] : {std::tuple{"ttyS0", "0x3F8", "4"},
                                        {"ttyS1", "0x2F8", "4"},
                                        {"ttyS2", "0x3E8", "4"},
                                        {"ttyS3", "0x2E8", "0"},
                                        {"ttyS4", "0x0", "0"},
                                        {"ttyS5", "garbage", "4"}})
            addTty(name, port, type);
        fs::create_directories(root_ / "class/tty/tty0");
        fs::create_directories(root_ / "class/tty/console");
    }
    ~FakeSysfs() { fs::remove_all(root_); }

    void addTty(const std::string& name, const std::string& port, const std::string& type) {
        fs::create_directories(root_ / "class/tty" / name);
        std::ofstream(root_ / "class/tty" / name / "port") << port << '\n';
        std::ofstream(root_ / "class/tty" / name / "type") << type << '\n';
    }
    void setConsoles(const std::string& names) {
        std::ofstream(root_ / "class/tty/console/active") << names << '\n';
    }
    SystemPaths paths() const { return {root_, "/fake-dev"}; }

private:
    fs::path root_;
};

class UartAccessTest : public testing::Test {
protected:
    UartAccessTest() { fake = &system; }
    ~UartAccessTest() override { fake = nullptr; }

    FakeSystem system;
    FakeSysfs sysfs;
};

struct DecisionCase {
    const char* name;
    std::uint32_t base;
    const char* consoles; // nullptr: the console list cannot be read
    int grantErrno;
    int openErrno;
    int ioctlErrno;
    bool capabilitiesStay;
    Route route;
    std::vector<std::string> calls;
    const char* diagnostic; // part of the line printed for None
};

void PrintTo(const DecisionCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<DecisionCase> decisionCases() {
    const std::string giveUp = "give up capabilities";
    return {
        {"console's UART, though direct access would be granted",
         0x3F8,
         "tty0 ttyS0",
         0,
         0,
         0,
         false,
         Route::None,
         {giveUp},
         "no access to the UART at 0x3F8: it is ttyS0, the system console"},
        {"console list unreadable",
         0x2F8,
         nullptr,
         0,
         0,
         0,
         false,
         Route::None,
         {giveUp},
         "cannot tell whether it is the system console"},
        {"console on COM2",
         0x2F8,
         "ttyS1",
         0,
         0,
         0,
         false,
         Route::None,
         {giveUp},
         "ttyS1, the system console"},
        {"a range that reaches into the console's UART",
         0x3FC,
         "tty0 ttyS0",
         0,
         0,
         0,
         false,
         Route::None,
         {giveUp},
         "it is ttyS0, the system console"},
        {"a console whose I/O base cannot be read could be any UART",
         0x2F8,
         "tty0 ttyS5",
         0,
         0,
         0,
         false,
         Route::None,
         {giveUp},
         "the I/O base of ttyS5 cannot be read"},
        {"a console unknown to sysfs could be any UART",
         0x2F8,
         "ttyS9",
         0,
         0,
         0,
         false,
         Route::None,
         {giveUp},
         "the I/O base of ttyS9 cannot be read"},
        {"direct where granted",
         0x2F8,
         "tty0 ttyS0",
         0,
         0,
         0,
         false,
         Route::Direct,
         {"grant 0x2F8 8 1", giveUp},
         ""},
        {"a virtual console leaves COM1 free",
         0x3F8,
         "tty0",
         0,
         0,
         0,
         false,
         Route::Direct,
         {"grant 0x3F8 8 1", giveUp},
         ""},
        {"the tty of that base when direct access is denied",
         0x2F8,
         "ttyS0",
         EPERM,
         0,
         0,
         false,
         Route::Tty,
         {"grant 0x2F8 8 1", "open /fake-dev/ttyS1", "TIOCMGET 7", giveUp},
         ""},
        {"no serial port at that base",
         0x2E0,
         "ttyS0",
         0,
         0,
         0,
         false,
         Route::None,
         {giveUp},
         "the kernel knows no serial port there"},
        {"a legacy base where no UART answers is never granted",
         0x2E8,
         "ttyS0",
         0,
         0,
         0,
         false,
         Route::None,
         {giveUp},
         "no UART answers there (ttyS3 is of unknown type)"},
        {"tty not openable",
         0x2F8,
         "ttyS0",
         EPERM,
         EACCES,
         0,
         false,
         Route::None,
         {"grant 0x2F8 8 1", "open /fake-dev/ttyS1", giveUp},
         "direct port access: Operation not permitted; /fake-dev/ttyS1: Permission denied"},
        {"tty without modem lines",
         0x3E8,
         "ttyS0",
         EPERM,
         0,
         EINVAL,
         false,
         Route::None,
         {"grant 0x3E8 8 1", "open /fake-dev/ttyS2", "TIOCMGET 7", "close 7", giveUp},
         "/fake-dev/ttyS2 has no modem lines"},
        {"no such port range",
         0xFFFF8,
         "ttyS0",
         0,
         0,
         0,
         false,
         Route::None,
         {giveUp},
         "no such I/O port range"},
        {"granted, but the capabilities stay: the ports are given back",
         0x2F8,
         "ttyS0",
         0,
         0,
         0,
         true,
         Route::None,
         {"grant 0x2F8 8 1", giveUp, "grant 0x2F8 8 0"},
         "the capabilities of the process cannot be given up"},
        {"tty open, but the capabilities stay: it is closed",
         0x2F8,
         "ttyS0",
         EPERM,
         0,
         0,
         true,
         Route::None,
         {"grant 0x2F8 8 1", "open /fake-dev/ttyS1", "TIOCMGET 7", giveUp, "close 7"},
         "the capabilities of the process cannot be given up"},
        {"refused, and the capabilities stay",
         0x3F8,
         "ttyS0",
         0,
         0,
         0,
         true,
         Route::None,
         {giveUp},
         "the capabilities of the process cannot be given up"},
    };
}

class UartAccessDecision : public UartAccessTest, public testing::WithParamInterface<DecisionCase> {};

// Every way ends with the capabilities given up; where they stay, nothing stays granted or open.
TEST_P(UartAccessDecision, ChoosesTheWayInThenGivesUpEveryCapability) {
    const DecisionCase& c = GetParam();
    FakeSysfs tree;
    if (c.consoles)
        tree.setConsoles(c.consoles);
    system = FakeSystem{};
    system.grantErrno = c.grantErrno;
    system.openErrno = c.openErrno;
    system.ioctlErrno = c.ioctlErrno;
    system.capabilitiesStay = c.capabilitiesStay;
    {
        UartAccess uart(c.base, kFakeOps, tree.paths());
        EXPECT_EQ(uart.route(), c.route);
        EXPECT_EQ(uart.unprivileged(), !c.capabilitiesStay);
        EXPECT_EQ(system.calls, c.calls);
        if (c.route == Route::None) {
            EXPECT_NE(uart.diagnostic().find(c.diagnostic), std::string::npos) << uart.diagnostic();
            EXPECT_EQ(uart.diagnostic().find('\n'), std::string::npos);
            // Without a way in, reads give 0 and writes do nothing, even when the object goes.
            system.calls.clear();
            uart.write(c.base + 4, 1);
            EXPECT_EQ(uart.read(c.base + 6), 0);
        }
    }
    if (c.route == Route::None) {
        EXPECT_TRUE(system.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, UartAccessDecision, testing::ValuesIn(decisionCases()), RowName());

TEST_F(UartAccessTest, DirectRouteServesEveryThreadStartedAfterTheGrant) {
    sysfs.setConsoles("ttyS0");
    system.inbValue = 0x5A;
    {
        UartAccess uart(0x2F8, kFakeOps, sysfs.paths());
        ASSERT_EQ(uart.route(), Route::Direct);
        system.calls.clear();
        EXPECT_EQ(uart.read(0x2FE), 0x5A);
        uart.write(0x2FC, 0x01);
        uart.write(0x2FB, 0x00);
        EXPECT_EQ(system.calls, (std::vector<std::string>{"inb 0x2FE", "outb 0x2FC 0x1", "outb 0x2FB 0x0"}));

        // Ports beyond the eight granted would fault: they are left alone.
        system.calls.clear();
        EXPECT_EQ(uart.read(0x2F7), 0);
        EXPECT_EQ(uart.read(0x300), 0);
        uart.write(0x3FC, 0);
        EXPECT_TRUE(system.calls.empty());

        // A thread started after the grant inherits it: the sampling thread reads the registers.
        system.calls.clear();
        std::uint8_t otherThreadRead = 0;
        std::thread([&] { otherThreadRead = uart.read(0x2FE); }).join();
        EXPECT_EQ(otherThreadRead, 0x5A);
        EXPECT_EQ(system.calls, (std::vector<std::string>{"inb 0x2FE"}));
        system.calls.clear();
    }
    EXPECT_EQ(system.calls, (std::vector<std::string>{"grant 0x2F8 8 0"}));
}

TEST_F(UartAccessTest, TtyRouteMapsTheModemLinesOntoTheRegisters) {
    sysfs.setConsoles("tty0 ttyS0");
    system.grantErrno = EPERM;
    {
        UartAccess uart(0x2F8, kFakeOps, sysfs.paths());
        ASSERT_EQ(uart.route(), Route::Tty);
        EXPECT_EQ(uart.tty(), "ttyS1");

        const std::pair<int, std::uint8_t> status[] = {
            {TIOCM_CTS, 0x10},
            {TIOCM_DSR, 0x20},
            {TIOCM_RNG, 0x40},
            {TIOCM_CAR, 0x80},
            {TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CAR | TIOCM_DTR | TIOCM_RTS, 0xF0},
            {TIOCM_DTR | TIOCM_RTS, 0x00},
        };
        for (auto [lines, msr] : status) {
            system.modemLines = lines;
            EXPECT_EQ(uart.read(0x2FE), msr) << "modem lines " << hex(static_cast<unsigned>(lines));
        }

        system.calls.clear();
        uart.write(0x2FC, 0x01); // DTR
        uart.write(0x2FC, 0x02); // RTS
        uart.write(0x2FC, 0xFD); // DTR, OUT1, OUT2, loopback: only DTR and RTS reach the line
        uart.write(0x2FC, 0x00);
        uart.write(0x2FB, 0x00); // line control: nothing to do through the driver
        EXPECT_EQ(uart.read(0x2FD), 0);
        EXPECT_EQ(system.calls,
                  (std::vector<std::string>{"TIOCMSET 7 " + hex(TIOCM_DTR), "TIOCMSET 7 " + hex(TIOCM_RTS),
                                            "TIOCMSET 7 " + hex(TIOCM_DTR), "TIOCMSET 7 0x0"}));

        system.ioctlErrno = EIO;
        system.modemLines = TIOCM_RNG;
        EXPECT_EQ(uart.read(0x2FE), 0) << "a failed TIOCMGET reads as 0";
        system.calls.clear();
    }
    EXPECT_EQ(system.calls, (std::vector<std::string>{"close 7"}));
}

TEST_F(UartAccessTest, WithoutPortInstructionsTheTtyIsTheWayIn) {
    sysfs.setConsoles("ttyS0");
    PortOps ops = kFakeOps;
    ops.grantPorts = nullptr;
    ops.inb = nullptr;
    ops.outb = nullptr;
    UartAccess uart(0x3E8, ops, sysfs.paths());
    EXPECT_EQ(uart.route(), Route::Tty);
    EXPECT_EQ(system.calls,
              (std::vector<std::string>{"open /fake-dev/ttyS2", "TIOCMGET 7", "give up capabilities"}));
}

TEST_F(UartAccessTest, TableMakesOneWayPerUartAndTellsEachBadPortOnce) {
    sysfs.setConsoles("ttyS0");
    std::vector<std::string> told;
    brenlo::portio::UartTable table(kFakeOps, sysfs.paths(),
                                    [&](const std::string& line) { told.push_back(line); });

    EXPECT_TRUE(table.prepare(0x2F8));
    EXPECT_EQ(system.calls, (std::vector<std::string>{"grant 0x2F8 8 1", "give up capabilities"}));
    system.calls.clear();
    table.write(0x2FC, 1);
    EXPECT_EQ(system.calls, (std::vector<std::string>{"outb 0x2FC 0x1"})) << "the prepared way is used";

    // Beyond 0xFFFF: no UART, no system call, one line however many such ports are named.
    system.calls.clear();
    for (std::uint32_t port = 0x10000; port < 0x10000 + 64 * 8; port += 8)
        EXPECT_EQ(table.read(port), 0);
    EXPECT_TRUE(system.calls.empty());
    ASSERT_EQ(told.size(), 1U);
    EXPECT_NE(told[0].find("0x10000 is beyond 0xFFFF"), std::string::npos) << told[0];

    // Three more UARTs fill the table (each refused base tells its reason once); the next ones are
    // told once in all.
    for (std::uint32_t base : {0x3F8U, 0x100U, 0x108U, 0x110U, 0x118U, 0x3F8U, 0x100U})
        table.write(base + 4, 1);
    ASSERT_EQ(told.size(), 5U);
    EXPECT_NE(told[1].find("ttyS0, the system console"), std::string::npos) << told[1];
    EXPECT_NE(told[4].find("0x114 belongs to one UART more than a PC has"), std::string::npos) << told[4];

    // A failed giving up, with no way of its own made, is still reported.
    system.capabilitiesStay = true;
    EXPECT_FALSE(table.prepare(0x200));
}

TEST_F(UartAccessTest, FindsTheTtyByItsSysfsPortAttribute) {
    sysfs.addTty("ttyUSB0", "0x0", "0");
    EXPECT_EQ(brenlo::portio::uartType(sysfs.paths().sysfs, "ttyS1"), 4);
    EXPECT_EQ(brenlo::portio::uartType(sysfs.paths().sysfs, "ttyS3"), 0);
    EXPECT_EQ(brenlo::portio::uartType(sysfs.paths().sysfs, "ttyS9"), 0);
    EXPECT_EQ(brenlo::portio::ttyAtBase(sysfs.paths().sysfs, 0x3F8), "ttyS0");
    EXPECT_EQ(brenlo::portio::ttyAtBase(sysfs.paths().sysfs, 0x2E8), "ttyS3");
    EXPECT_EQ(brenlo::portio::ttyAtBase(sysfs.paths().sysfs, 0x2E0), "");
    EXPECT_EQ(brenlo::portio::ttyAtBase("/nonexistent/sysfs", 0x3F8), "");
}

} // namespace
