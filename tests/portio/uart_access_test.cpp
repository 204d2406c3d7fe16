// Every decision of libbrenlo.so, on fake system calls and a fake sysfs tree in a temporary folder.
// Nothing here reaches a real port or tty: the fakes only record what would have been called.

#include "UartAccess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using brenlo::portio::PortOps;
using brenlo::portio::SystemPaths;
using brenlo::portio::UartAccess;
using Route = UartAccess::Route;

// What the fake system answers, and every call it received, e.g. "grant 0x2F8 8 1".
struct FakeSystem {
    // Applies to requests that switch access on; a release (on = 0) succeeds whatever stands here.
    int grantErrno = 0; // 0: granted
    int openErrno = 0;  // 0: opened as fd 7
    // Fails TIOCMGET and TIOCMSET alike. It is read at each call, so a test can let a UartAccess
    // come up on the tty and break the ioctls afterwards.
    int ioctlErrno = 0;
    int modemLines = 0; // what TIOCMGET reports
    std::uint8_t inbValue = 0;
    std::vector<std::string> calls;
};

// The lambdas in kFakeOps capture nothing, so this pointer is their way to the running test's
// FakeSystem. It is null outside a UartAccessTest, and an op called then would dereference null.
FakeSystem* fake = nullptr;

// Upper-case digits without padding, the form the expected call strings use: 0x2FE gives "0x2FE"
// and 0 gives "0x0".
std::string hex(unsigned long v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", v);
    return text;
}

// Answers as a failing system call does, with -1 and the reason in errno, from which texts such as
// "Permission denied" in the diagnostics come.
int fail(int error) {
    errno = error;
    return -1;
}

// The entries are matched to the members of PortOps by position, so their order must follow its
// declaration. Each one records the call before it answers, which is why refused calls appear in
// the expected lists too.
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
        fake->calls.push_back("drop CAP_SYS_RAWIO");
        return 0;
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
        // Whatever is not TIOCMGET is recorded as TIOCMSET with the bits asked for. Setting does
        // not change modemLines, so a later TIOCMGET still answers what the test put there.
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

// A sysfs tree as the kernel lays it out for four legacy UARTs and an unused one, plus a virtual
// console and a tty whose I/O base cannot be read, with the active consoles given.
class FakeSysfs {
public:
    FakeSysfs() {
        // mkdtemp writes the unique name over the X's, so it needs a modifiable string. The unique
        // name lets the fixture's tree and the trees built inside a test exist side by side.
        std::string pattern = (fs::temp_directory_path() / "brenlo-sysfs-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        for (auto [name, port] : {std::pair{"ttyS0", "0x3F8"},
                                  {"ttyS1", "0x2F8"},
                                  {"ttyS2", "0x3E8"},
                                  {"ttyS3", "0x2E8"},
                                  {"ttyS4", "0x0"},
                                  {"ttyS5", "garbage"}})
            addTty(name, port);
        // These two get no port file, so tty0 is a console without an I/O base. The active file is
        // not written either: until setConsoles is called, the console list cannot be read.
        fs::create_directories(root_ / "class/tty/tty0");
        fs::create_directories(root_ / "class/tty/console");
    }
    ~FakeSysfs() { fs::remove_all(root_); }

    void addTty(const std::string& name, const std::string& port) {
        fs::create_directories(root_ / "class/tty" / name);
        std::ofstream(root_ / "class/tty" / name / "port") << port << '\n';
    }
    // Replaces the whole list; several names are separated by spaces, as in "tty0 ttyS0".
    void setConsoles(const std::string& names) {
        std::ofstream(root_ / "class/tty/console/active") << names << '\n';
    }
    // /fake-dev need not exist: the fake open just records the path, which then shows up in call
    // lists and diagnostics.
    SystemPaths paths() const { return {root_, "/fake-dev"}; }

private:
    fs::path root_;
};

// Points fake at its own system for the length of one test. A UartAccess built in a test body is
// destroyed before the fixture, so the calls its destructor makes still find a live FakeSystem.
class UartAccessTest : public testing::Test {
protected:
    UartAccessTest() { fake = &system; }
    ~UartAccessTest() override { fake = nullptr; }

    FakeSystem system;
    FakeSysfs sysfs;
};

// One row: the base asked for, what the fake system answers, and the outcome expected. The calls
// are those of the constructor alone, in order; what the destructor does comes after the
// comparison.
struct DecisionCase {
    const char* name;
    std::uint32_t base;
    const char* consoles; // nullptr: the console list cannot be read
    int grantErrno;
    int openErrno;
    int ioctlErrno;
    Route route;
    std::vector<std::string> calls;
    const char* diagnostic; // part of the line printed for None
};

TEST_F(UartAccessTest, ChoosesTheWayInAndNeverTouchesTheConsole) {
    // The console rows expect no calls at all, since the refusal must come before the first system
    // call. Base 0x3FC covers 0x3FC to 0x403 and so shares 0x3FC to 0x3FF with ttyS0 at 0x3F8;
    // base 0xFFFF8 lies above 0xFFFF, the last I/O port.
    const DecisionCase cases[] = {
        {"console's UART, though direct access would be granted",
         0x3F8,
         "tty0 ttyS0",
         0,
         0,
         0,
         Route::None,
         {},
         "no access to the UART at 0x3F8: it is ttyS0, the system console"},
        {"console list unreadable",
         0x2F8,
         nullptr,
         0,
         0,
         0,
         Route::None,
         {},
         "cannot tell whether it is the system console"},
        {"console on COM2", 0x2F8, "ttyS1", 0, 0, 0, Route::None, {}, "ttyS1, the system console"},
        {"a range that reaches into the console's UART",
         0x3FC,
         "tty0 ttyS0",
         0,
         0,
         0,
         Route::None,
         {},
         "it is ttyS0, the system console"},
        {"a console whose I/O base cannot be read could be any UART",
         0x2F8,
         "tty0 ttyS5",
         0,
         0,
         0,
         Route::None,
         {},
         "the I/O base of ttyS5 cannot be read"},
        {"a console unknown to sysfs could be any UART",
         0x2F8,
         "ttyS9",
         0,
         0,
         0,
         Route::None,
         {},
         "the I/O base of ttyS9 cannot be read"},
        {"direct where granted, then the capability goes",
         0x2F8,
         "tty0 ttyS0",
         0,
         0,
         0,
         Route::Direct,
         {"grant 0x2F8 8 1", "drop CAP_SYS_RAWIO"},
         ""},
        {"a virtual console leaves COM1 free",
         0x3F8,
         "tty0",
         0,
         0,
         0,
         Route::Direct,
         {"grant 0x3F8 8 1", "drop CAP_SYS_RAWIO"},
         ""},
        {"the tty of that base when direct access is denied",
         0x2F8,
         "ttyS0",
         EPERM,
         0,
         0,
         Route::Tty,
         {"grant 0x2F8 8 1", "open /fake-dev/ttyS1", "TIOCMGET 7"},
         ""},
        {"no tty at that base",
         0x2E0,
         "ttyS0",
         EPERM,
         0,
         0,
         Route::None,
         {"grant 0x2E0 8 1"},
         "direct port access: Operation not permitted; no tty has its I/O base at 0x2E0"},
        {"tty not openable",
         0x2F8,
         "ttyS0",
         EPERM,
         EACCES,
         0,
         Route::None,
         {"grant 0x2F8 8 1", "open /fake-dev/ttyS1"},
         "direct port access: Operation not permitted; /fake-dev/ttyS1: Permission denied"},
        {"tty without modem lines",
         0x3E8,
         "ttyS0",
         EPERM,
         0,
         EINVAL,
         Route::None,
         {"grant 0x3E8 8 1", "open /fake-dev/ttyS2", "TIOCMGET 7", "close 7"},
         "/fake-dev/ttyS2 has no modem lines"},
        {"no such port range", 0xFFFF8, "ttyS0", 0, 0, 0, Route::None, {}, "no such I/O port range"},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh tree: an active file left by an earlier row would make the list
        // readable in the row where consoles is nullptr.
        FakeSysfs tree;
        if (c.consoles)
            tree.setConsoles(c.consoles);
        // Assigned in place, so fake stays valid while the answers and calls of the previous row,
        // its destructor's included, are wiped.
        system = FakeSystem{};
        system.grantErrno = c.grantErrno;
        system.openErrno = c.openErrno;
        system.ioctlErrno = c.ioctlErrno;
        {
            UartAccess uart(c.base, kFakeOps, tree.paths());
            EXPECT_EQ(uart.route(), c.route);
            EXPECT_EQ(system.calls, c.calls);
            if (c.route == Route::None) {
                EXPECT_NE(uart.diagnostic().find(c.diagnostic), std::string::npos) << uart.diagnostic();
                EXPECT_EQ(uart.diagnostic().find('\n'), std::string::npos);
                // Without a way in, reads give 0 and writes do nothing.
                system.calls.clear();
                // Offsets 4 and 6 lie within the eight ports of the base, so it is the lack of a
                // route, not the range check, that has to stop these two.
                uart.write(c.base + 4, 1);
                EXPECT_EQ(uart.read(c.base + 6), 0);
                EXPECT_TRUE(system.calls.empty());
            }
        }
    }
}

TEST_F(UartAccessTest, DirectRouteUsesTheRegistersFromTheGrantingThreadOnly) {
    sysfs.setConsoles("ttyS0");
    system.inbValue = 0x5A;
    {
        UartAccess uart(0x2F8, kFakeOps, sysfs.paths());
        ASSERT_EQ(uart.route(), Route::Direct);
        // Drops the grant and the capability call of the constructor, leaving the register
        // accesses alone to compare.
        system.calls.clear();
        EXPECT_EQ(uart.read(0x2FE), 0x5A);
        uart.write(0x2FC, 0x01);
        uart.write(0x2FB, 0x00);
        EXPECT_EQ(system.calls, (std::vector<std::string>{"inb 0x2FE", "outb 0x2FC 0x1", "outb 0x2FB 0x0"}));

        // Ports beyond the eight granted would fault: they are left alone.
        system.calls.clear();
        // The grant covers 0x2F8 to 0x2FF: 0x2F7 is one below and 0x300 one above. 0x3FC is the
        // same register of the UART at 0x3F8, which is the console here.
        EXPECT_EQ(uart.read(0x2F7), 0);
        EXPECT_EQ(uart.read(0x300), 0);
        uart.write(0x3FC, 0);
        EXPECT_TRUE(system.calls.empty());

        // Another thread has no grant of its own: an in or out there would fault.
        system.calls.clear();
        // Starts at 0xFF so that the 0 expected below must come from the read itself; a read that
        // reached the port would give 0x5A. The join comes before the checks, so calls is not used
        // by two threads at once.
        std::uint8_t otherThreadRead = 0xFF;
        std::thread([&] {
            otherThreadRead = uart.read(0x2FE);
            uart.write(0x2FC, 0);
        }).join();
        EXPECT_EQ(otherThreadRead, 0);
        EXPECT_TRUE(system.calls.empty());
    }
    // The list was empty when the block ended, so this is the destructor's work: it gives the
    // eight ports back, with 0 for off.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"grant 0x2F8 8 0"}));
}

TEST_F(UartAccessTest, TtyRouteMapsTheModemLinesOntoTheRegisters) {
    sysfs.setConsoles("tty0 ttyS0");
    system.grantErrno = EPERM;
    {
        UartAccess uart(0x2F8, kFakeOps, sysfs.paths());
        ASSERT_EQ(uart.route(), Route::Tty);
        EXPECT_EQ(uart.tty(), "ttyS1");

        // Each input line has its own bit in the upper half of the status register, and together
        // they give 0x10 + 0x20 + 0x40 + 0x80 = 0xF0. The last two rows show that the outputs DTR
        // and RTS add nothing.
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
        // 0xFD is 1111 1101 in binary: bit 0 (DTR) is set and bit 1 (RTS) is clear, so TIOCM_DTR
        // alone is expected.
        uart.write(0x2FC, 0xFD); // DTR, OUT1, OUT2, loopback: only DTR and RTS reach the line
        uart.write(0x2FC, 0x00);
        uart.write(0x2FB, 0x00); // line control: nothing to do through the driver
        EXPECT_EQ(uart.read(0x2FD), 0);
        // Four writes to 0x2FC make four TIOCMSETs. Each carries the full state of both lines, so
        // writing 0x02 after 0x01 also drops DTR. The write to 0x2FB and the read of 0x2FD leave
        // no entry.
        EXPECT_EQ(system.calls,
                  (std::vector<std::string>{"TIOCMSET 7 " + hex(TIOCM_DTR), "TIOCMSET 7 " + hex(TIOCM_RTS),
                                            "TIOCMSET 7 " + hex(TIOCM_DTR), "TIOCMSET 7 0x0"}));

        system.ioctlErrno = EIO;
        // The ring line is on, so a read that ignored the error would have a line to report as
        // 0x40.
        system.modemLines = TIOCM_RNG;
        EXPECT_EQ(uart.read(0x2FE), 0) << "a failed TIOCMGET reads as 0";
        system.calls.clear();
    }
    // The tty is closed, and no ports are released because none were granted.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"close 7"}));
}

TEST_F(UartAccessTest, WithoutPortInstructionsTheTtyIsTheWayIn) {
    sysfs.setConsoles("ttyS0");
    // A copy, as kFakeOps is const and shared by the other tests. With grantPorts null no grant is
    // attempted, so the expected calls begin with the open.
    PortOps ops = kFakeOps;
    ops.grantPorts = nullptr;
    ops.inb = nullptr;
    ops.outb = nullptr;
    UartAccess uart(0x3E8, ops, sysfs.paths());
    EXPECT_EQ(uart.route(), Route::Tty);
    EXPECT_EQ(system.calls, (std::vector<std::string>{"open /fake-dev/ttyS2", "TIOCMGET 7"}));
}

// The match goes by the content of the port file, not by the tty's name. A base that no tty has
// and a sysfs folder that does not exist both give an empty name.
TEST_F(UartAccessTest, FindsTheTtyByItsSysfsPortAttribute) {
    sysfs.addTty("ttyUSB0", "0x0");
    EXPECT_EQ(brenlo::portio::ttyAtBase(sysfs.paths().sysfs, 0x3F8), "ttyS0");
    EXPECT_EQ(brenlo::portio::ttyAtBase(sysfs.paths().sysfs, 0x2E8), "ttyS3");
    EXPECT_EQ(brenlo::portio::ttyAtBase(sysfs.paths().sysfs, 0x2E0), "");
    EXPECT_EQ(brenlo::portio::ttyAtBase("/nonexistent/sysfs", 0x3F8), "");
}

} // namespace
