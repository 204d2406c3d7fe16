// Every decision of libbrenlo.so, on fake system calls and a fake sysfs tree in a temporary folder.
// Nothing here reaches a real port: the fakes only record what would have been called, and the one
// real tty is a pseudo-terminal.

#include "PortHolder.h"
#include "RowNames.h"
#include "UartAccess.h"
#include "UartTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using brenlo::portio::PortOps;
using brenlo::portio::SystemPaths;
using brenlo::portio::UartAccess;
using Route = UartAccess::Route;

// What the fake system answers, and every call it received, e.g. "grant 0x2F8 8 1".
struct FakeSystem {
    // Each errno field makes the matching call fail with that value; with the defaults every call
    // succeeds, which leads to the direct route.
    int grantErrno = 0; // 0: granted
    bool capabilitiesStay = false;
    int accessErrno = 0; // 0: the user may read and write the tty
    int openErrno = 0;   // 0: opened as fd 7
    int flockErrno = 0;  // 0: fd 7 locked
    int ioctlErrno = 0;  // for TIOCMGET and TIOCMSET
    int modemLines = 0;  // what TIOCMGET reports
    std::uint8_t inbValue = 0;
    // When set, granting the ports, opening the tty and giving either back note whether this lock
    // file exists at that moment.
    fs::path watchedLock;
    // Tests compare this list whole, so an extra, missing or reordered system call fails them.
    std::vector<std::string> calls;

    // Gives nothing while no lock is watched, so tests that don't care about the lock file can
    // compare the plain call texts.
    std::string lockNote() const {
        return watchedLock.empty() ? "" : fs::exists(watchedLock) ? " (locked)" : " (unlocked)";
    }
};

// The functions in kFakeOps capture nothing and reach the current test's state through this
// pointer. The fixture sets and clears it, so kFakeOps can be called only while a fixture lives.
FakeSystem* fake = nullptr;

// Upper case without padding, as the expected texts are written: 0x2F8 and 0x1, not 0x02f8. The
// buffer has room for 13 digits after the prefix; snprintf would cut off more.
std::string hex(unsigned long v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", v);
    return text;
}

// Fails the way a system call does, through errno and -1, so the code under test finds its reason
// where it would with the real call.
int fail(int error) {
    errno = error;
    return -1;
}

// "CLOCAL HUPCL -CRTSCTS B0": the settings the meter cares about.
std::string describe(const termios& settings) {
    // Each flag is named whether it is on or off, so a setting left unchanged shows up as a
    // different text. "B0" needs both the input and the output speed at zero.
    std::string text = settings.c_cflag & CLOCAL ? "CLOCAL" : "-CLOCAL";
    text += settings.c_cflag & HUPCL ? " HUPCL" : " -HUPCL";
    text += settings.c_cflag & CRTSCTS ? " CRTSCTS" : " -CRTSCTS";
    text += cfgetospeed(&settings) == B0 && cfgetispeed(&settings) == B0 ? " B0" : " not B0";
    return text;
}

// One table serves all tests; those that need other functions change a copy of it.
const PortOps kFakeOps{
    .grantPorts =
        [](unsigned long from, unsigned long count, int on) {
            // Recorded before the answer is chosen, so a refused grant appears in the list as
            // well. The last number is 1 for granting and 0 for giving back.
            fake->calls.push_back("grant " + hex(from) + " " + std::to_string(count) + " " +
                                  std::to_string(on) + fake->lockNote());
            // Only granting can be refused; giving the ports back succeeds even while grantErrno
            // is set.
            return on && fake->grantErrno ? fail(fake->grantErrno) : 0;
        },
    .inb =
        [](std::uint16_t port) {
            fake->calls.push_back("inb " + hex(port));
            return fake->inbValue;
        },
    .outb = [](std::uint8_t value,
               std::uint16_t port) { fake->calls.push_back("outb " + hex(port) + " " + hex(value)); },
    .giveUpCapabilities =
        [] {
            // The attempt is recorded even when it is about to fail, so the rows where the
            // capabilities stay still expect this entry.
            fake->calls.push_back("give up capabilities");
            return !fake->capabilitiesStay;
        },
    .access =
        [](const char* path, int mode) {
            // Asking for anything but both reading and writing is recorded as "?", which no
            // expected list contains.
            fake->calls.push_back(std::string("access ") + path + (mode == (R_OK | W_OK) ? " rw" : " ?"));
            return fake->accessErrno ? fail(fake->accessErrno) : 0;
        },
    .tty =
        {
            .open =
                [](const char* path, int) {
                    fake->calls.push_back(std::string("open ") + path + fake->lockNote());
                    // The 7 is only a number for the other fakes to record; no descriptor is
                    // opened, and so close must not reach the real call.
                    return fake->openErrno ? fail(fake->openErrno) : 7;
                },
            .close =
                [](int fd) {
                    fake->calls.push_back("close " + std::to_string(fd) + fake->lockNote());
                    return 0;
                },
            .flock =
                [](int fd, int) {
                    // The kind of lock asked for is not recorded, so these tests say only that the
                    // lock was tried and on which descriptor.
                    fake->calls.push_back("flock " + std::to_string(fd));
                    return fake->flockErrno ? fail(fake->flockErrno) : 0;
                },
            .ioctl =
                [](int fd, unsigned long request, int* bits) {
                    // This request carries no value, so it is answered before bits is touched. It
                    // succeeds even with ioctlErrno set, which is meant for the modem line
                    // requests.
                    if (request == TIOCEXCL) {
                        fake->calls.push_back("TIOCEXCL " + std::to_string(fd));
                        return 0;
                    }
                    if (request == TIOCMGET) {
                        fake->calls.push_back("TIOCMGET " + std::to_string(fd));
                        // On failure bits is left as the caller had it, so a caller that ignored
                        // the error would work with its own old value.
                        if (fake->ioctlErrno)
                            return fail(fake->ioctlErrno);
                        *bits = fake->modemLines;
                        return 0;
                    }
                    // Two requests are expected here: TIOCMSET, which ordinary register writes
                    // use, and TIOCMBIC, which the emergency stop uses to drop single lines. Any
                    // other request would be recorded under the name TIOCMSET.
                    const char* name = request == TIOCMBIC ? "TIOCMBIC " : "TIOCMSET ";
                    fake->calls.push_back(name + std::to_string(fd) + " " +
                                          hex(static_cast<unsigned>(*bits)));
                    return fake->ioctlErrno ? fail(fake->ioctlErrno) : 0;
                },
            // A port as another program left it: a speed of its own, hardware handshaking, carrier watched.
            .getSettings =
                [](int fd, termios* settings) {
                    fake->calls.push_back("tcgetattr " + std::to_string(fd));
                    *settings = termios{};
                    // CLOCAL and HUPCL are off while CRTSCTS and a speed are set, the opposite of
                    // what is expected in all four points. A tcsetattr entry with "CLOCAL HUPCL
                    // -CRTSCTS B0" therefore proves that each of them was changed.
                    settings->c_cflag = CRTSCTS | CREAD | CS8;
                    cfsetospeed(settings, B9600);
                    cfsetispeed(settings, B9600);
                    return 0;
                },
            .setSettings =
                [](int fd, const termios* settings) {
                    // The settings are only described, not kept: a later getSettings would give
                    // the same foreign settings again.
                    fake->calls.push_back("tcsetattr " + std::to_string(fd) + " " + describe(*settings));
                    return 0;
                },
        },
};

// A sysfs tree as the kernel lays it out for three 16550A UARTs at legacy bases, a fourth legacy
// base where nothing answers (type 0), an unused port, a tty whose I/O base cannot be read, a
// memory-mapped UART (io_type 2) and a virtual console, with the active consoles given; and beside
// it a lock folder.
class FakeSysfs {
public:
    FakeSysfs() {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
        // The unique folder keeps tests that run side by side apart.
        std::string pattern = (fs::temp_directory_path() / "brenlo-sysfs-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        // Each entry gives the name, then the texts for the port, type and io_type files. They
        // stay texts so that an unreadable base such as "garbage" can be written too.
        for (auto [name, port, type, io] : {std::tuple{"ttyS0", "0x3F8", "4", "0"},
                                            {"ttyS1", "0x2F8", "4", "0"},
                                            {"ttyS2", "0x3E8", "4", "0"},
                                            {"ttyS3", "0x2E8", "0", "0"},
                                            {"ttyS4", "0x0", "0", "0"},
                                            {"ttyS5", "garbage", "4", "0"},
                                            {"ttyS6", "0x4F8", "4", "2"}})
            addTty(name, port, type, io);
        // Virtual consoles get a folder but no port, type or io_type file. The console folder must
        // exist before setConsoles can write its list into it.
        fs::create_directories(root_ / "class/tty/tty0");
        fs::create_directories(root_ / "class/tty/console");
        fs::create_directories(root_ / "lock");
    }
    ~FakeSysfs() { fs::remove_all(root_); }

    void addTty(const std::string& name, const std::string& port, const std::string& type,
                const std::string& ioType = "0") {
        // Opening the files truncates them, so a second call with the same name replaces the
        // values of the first.
        fs::create_directories(root_ / "class/tty" / name);
        std::ofstream(root_ / "class/tty" / name / "port") << port << '\n';
        std::ofstream(root_ / "class/tty" / name / "type") << type << '\n';
        std::ofstream(root_ / "class/tty" / name / "io_type") << ioType << '\n';
    }
    // The names are separated by spaces, as in "tty0 ttyS0". Until this is called the list file
    // does not exist, which is how a test gets an unreadable console list.
    void setConsoles(const std::string& names) {
        std::ofstream(root_ / "class/tty/console/active") << names << '\n';
    }
    // The lock file of a tty, naming pid.
    void lock(const std::string& tty, pid_t pid) {
        // Ten columns, a newline and the ending zero take 12 of the 16 bytes. Process 1 gives nine
        // spaces and then "1".
        char content[16];
        std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(pid));
        std::ofstream(lockFile(tty)) << content;
    }
    // Only builds the path, so tests can also ask for a file that should not be there.
    fs::path lockFile(const std::string& tty) const { return root_ / "lock" / ("LCK.." + tty); }
    // The dev folder is just a name that the fakes record; a test with a real terminal replaces
    // it.
    SystemPaths paths() const { return {root_, "/fake-dev", root_ / "lock"}; }

private:
    fs::path root_;
};

// Keeps the fakes alive around each test. A UartAccess made in a test body is destroyed before the
// fixture, and its release calls still need the fake pointer.
class UartAccessTest : public testing::Test {
protected:
    // Only the address of system is taken here, which is allowed although that member is
    // constructed before this body runs and filled in by the test later.
    UartAccessTest() { fake = &system; }
    ~UartAccessTest() override { fake = nullptr; }

    FakeSystem system;
    FakeSysfs sysfs;
};

// The defaults describe a machine where ttyS0 is the console and every call succeeds, so a row
// names only what differs from that. A row that names no route expects the UART to be refused.
struct DecisionCase {
    const char* name;
    std::uint32_t base;
    const char* consoles = "ttyS0"; // nullptr: the console list cannot be read
    int grantErrno = 0;
    int accessErrno = 0;
    int openErrno = 0;
    int flockErrno = 0;
    int ioctlErrno = 0;
    bool capabilitiesStay = false;
    bool portLocked = false; // the tty's lock file names a running process (init)
    Route route = Route::None;
    // The complete list in order, up to the end of the UartAccess constructor; what its destructor
    // calls is not part of it.
    std::vector<std::string> calls;
    bool busy = false;           // the way counts as busy
    const char* diagnostic = ""; // part of the line printed for None
};

PRINT_ROW_BY_NAME(DecisionCase)

std::vector<DecisionCase> decisionCases() {
    const std::string giveUp = "give up capabilities";
    const std::string rights = "access /fake-dev/ttyS1 rw";
    // The whole successful opening of ttyS1. The lock is tried before the settings are read or
    // changed, so a port in use elsewhere keeps its settings.
    const std::vector<std::string> ttyS1 = {"open /fake-dev/ttyS1",
                                            "flock 7",
                                            "TIOCEXCL 7",
                                            "tcgetattr 7",
                                            "tcsetattr 7 CLOCAL HUPCL -CRTSCTS B0",
                                            "TIOCMGET 7"};
    // Takes the first list by value, so appending to it leaves the caller's list as it was.
    const auto then = [](std::vector<std::string> calls, std::initializer_list<std::string> more) {
        calls.insert(calls.end(), more);
        return calls;
    };
    // Where the list holds only giveUp, the refusal came before any access check, grant or open.
    // The base 0x3FC is refused because its eight ports, 0x3FC to 0x403, overlap the console's
    // 0x3F8 to 0x3FF. EPERM on the grant leads on to the tty; EACCES on the access check skips the
    // grant but still tries to open the tty. With capabilitiesStay, what was obtained is given
    // back after the failed attempt: "grant 0x2F8 8 0" on the direct way, "close 7" on the tty
    // way.
    return {
        {.name = "console's UART, though direct access would be granted",
         .base = 0x3F8,
         .consoles = "tty0 ttyS0",
         .calls = {giveUp},
         .diagnostic = "no access to the UART at 0x3F8: it is ttyS0, the system console"},
        {.name = "console list unreadable",
         .base = 0x2F8,
         .consoles = nullptr,
         .calls = {giveUp},
         .diagnostic = "cannot tell whether it is the system console"},
        {.name = "console on COM2",
         .base = 0x2F8,
         .consoles = "ttyS1",
         .calls = {giveUp},
         .diagnostic = "ttyS1, the system console"},
        {.name = "a range that reaches into the console's UART",
         .base = 0x3FC,
         .consoles = "tty0 ttyS0",
         .calls = {giveUp},
         .diagnostic = "it is ttyS0, the system console"},
        {.name = "a console whose I/O base cannot be read could be any UART",
         .base = 0x2F8,
         .consoles = "tty0 ttyS5",
         .calls = {giveUp},
         .diagnostic = "the I/O base of ttyS5 cannot be read"},
        {.name = "a console unknown to sysfs could be any UART",
         .base = 0x2F8,
         .consoles = "ttyS9",
         .calls = {giveUp},
         .diagnostic = "the I/O base of ttyS9 cannot be read"},
        {.name = "direct where the user may use the tty and the ports are granted",
         .base = 0x2F8,
         .consoles = "tty0 ttyS0",
         .route = Route::Direct,
         .calls = {rights, "grant 0x2F8 8 1", giveUp}},
        {.name = "a virtual console leaves COM1 free",
         .base = 0x3F8,
         .consoles = "tty0",
         .route = Route::Direct,
         .calls = {"access /fake-dev/ttyS0 rw", "grant 0x3F8 8 1", giveUp}},
        {.name = "no right to the tty: no ports granted, whatever the privilege",
         .base = 0x2F8,
         .accessErrno = EACCES,
         .openErrno = EACCES,
         .calls = {rights, "open /fake-dev/ttyS1", giveUp},
         .diagnostic = "direct port access needs the right to use /fake-dev/ttyS1 (Permission denied); "
                       "/fake-dev/ttyS1: Permission denied"},
        {.name = "the tty, held and set once, when direct access is denied",
         .base = 0x2F8,
         .grantErrno = EPERM,
         .route = Route::Tty,
         .calls = then({rights, "grant 0x2F8 8 1"},
                       {ttyS1[0], ttyS1[1], ttyS1[2], ttyS1[3], ttyS1[4], ttyS1[5], giveUp})},
        {.name = "a tty another program has locked is closed at once, untouched",
         .base = 0x2F8,
         .grantErrno = EPERM,
         .flockErrno = EWOULDBLOCK,
         .calls = {rights, "grant 0x2F8 8 1", "open /fake-dev/ttyS1", "flock 7", "close 7", giveUp},
         .busy = true,
         .diagnostic = "/fake-dev/ttyS1 is busy: another program has it locked"},
        {.name = "a tty another program holds for exclusive use is busy",
         .base = 0x2F8,
         .grantErrno = EPERM,
         .openErrno = EBUSY,
         .calls = {rights, "grant 0x2F8 8 1", "open /fake-dev/ttyS1", giveUp},
         .busy = true,
         .diagnostic = "/fake-dev/ttyS1 is busy: another program holds it for exclusive use"},
        {.name = "a port whose lock names a running process is not touched",
         .base = 0x2F8,
         .portLocked = true,
         .calls = {giveUp},
         .busy = true,
         .diagnostic = "/lock/LCK..ttyS1 names process 1, which is running"},
        {.name = "no serial port at that base",
         .base = 0x2E0,
         .calls = {giveUp},
         .diagnostic = "the kernel knows no serial port there"},
        {.name = "a legacy base where no UART answers is never granted",
         .base = 0x2E8,
         .calls = {giveUp},
         .diagnostic = "no UART answers there (ttyS3 is of unknown type)"},
        {.name = "base 0 is no UART's",
         .base = 0,
         .calls = {giveUp},
         .diagnostic = "no UART has its registers at port 0"},
        {.name = "a memory-mapped UART is never granted",
         .base = 0x4F8,
         .calls = {giveUp},
         .diagnostic = "ttyS6 is not reached through I/O ports (io_type 2)"},
        {.name = "tty not openable",
         .base = 0x2F8,
         .grantErrno = EPERM,
         .openErrno = EACCES,
         .calls = {rights, "grant 0x2F8 8 1", "open /fake-dev/ttyS1", giveUp},
         .diagnostic = "direct port access: Operation not permitted; /fake-dev/ttyS1: Permission denied"},
        {.name = "tty without modem lines",
         .base = 0x3E8,
         .grantErrno = EPERM,
         .ioctlErrno = EINVAL,
         .calls = {"access /fake-dev/ttyS2 rw", "grant 0x3E8 8 1", "open /fake-dev/ttyS2", "flock 7",
                   "TIOCEXCL 7", "tcgetattr 7", "tcsetattr 7 CLOCAL HUPCL -CRTSCTS B0", "TIOCMGET 7",
                   "close 7", giveUp},
         .diagnostic = "/fake-dev/ttyS2 has no modem lines"},
        {.name = "no such port range",
         .base = 0xFFFF8,
         .calls = {giveUp},
         .diagnostic = "no such I/O port range"},
        {.name = "granted, but the capabilities stay: the ports are given back",
         .base = 0x2F8,
         .capabilitiesStay = true,
         .calls = {rights, "grant 0x2F8 8 1", giveUp, "grant 0x2F8 8 0"},
         .diagnostic = "the capabilities of the process cannot be given up"},
        {.name = "tty open, but the capabilities stay: it is closed",
         .base = 0x2F8,
         .grantErrno = EPERM,
         .capabilitiesStay = true,
         .calls = then({rights, "grant 0x2F8 8 1"},
                       {ttyS1[0], ttyS1[1], ttyS1[2], ttyS1[3], ttyS1[4], ttyS1[5], giveUp, "close 7"}),
         .diagnostic = "the capabilities of the process cannot be given up"},
        {.name = "refused, and the capabilities stay",
         .base = 0x3F8,
         .capabilitiesStay = true,
         .calls = {giveUp},
         .diagnostic = "the capabilities of the process cannot be given up"},
    };
}

// Combines the fixture that installs the fakes with the rows of decisionCases.
class UartAccessDecision : public UartAccessTest, public testing::WithParamInterface<DecisionCase> {};

// Every way ends with the capabilities given up; where they stay, nothing stays granted or open.
// Where no way is taken, no lock file is left either, and another program's lock stays as it was.
TEST_P(UartAccessDecision, ChoosesTheWayInThenGivesUpEveryCapability) {
    const DecisionCase& c = GetParam();
    // The rows use this tree and not the fixture's, and write a console list into it only if they
    // name one.
    FakeSysfs tree;
    if (c.consoles)
        tree.setConsoles(c.consoles);
    // Process 1 is always running, so this lock can't be taken for one left behind by a program
    // that has ended.
    if (c.portLocked)
        tree.lock("ttyS1", 1);
    // Assigning to the member keeps its address, so the fake pointer stays valid and the row
    // starts with an empty call list.
    system = FakeSystem{};
    system.grantErrno = c.grantErrno;
    system.accessErrno = c.accessErrno;
    system.openErrno = c.openErrno;
    system.flockErrno = c.flockErrno;
    system.ioctlErrno = c.ioctlErrno;
    system.capabilitiesStay = c.capabilitiesStay;
    {
        // Lives in a block of its own, so that its destructor has run before the checks that
        // follow the block.
        UartAccess uart(c.base, kFakeOps, tree.paths());
        EXPECT_EQ(uart.route(), c.route);
        // Comparing the two truth values also catches a row that counts as busy when it should
        // not.
        EXPECT_EQ(uart.state() == UartAccess::State::Busy, c.busy);
        EXPECT_EQ(uart.unprivileged(), !c.capabilitiesStay);
        EXPECT_EQ(system.calls, c.calls);
        // The lock folder of the tree is usable, so no row has a reason to warn about it.
        EXPECT_EQ(uart.warning(), "");
        if (c.route == Route::None) {
            // Looks for a part only, so the rows need not repeat the whole line; the full text is
            // printed when the part is missing.
            EXPECT_NE(uart.diagnostic().find(c.diagnostic), std::string::npos) << uart.diagnostic();
            EXPECT_EQ(uart.diagnostic().find('\n'), std::string::npos);
            // Among the refused rows only ttyS1 and ttyS2 are ever opened or granted, so these are
            // the two lock files that could be left. With portLocked, the file the row wrote
            // itself must remain.
            const bool lockLeft = fs::exists(tree.lockFile("ttyS1")) || fs::exists(tree.lockFile("ttyS2"));
            EXPECT_EQ(lockLeft, c.portLocked);
            // Without a way in, reads give 0 and writes do nothing, even when the object goes.
            system.calls.clear();
            // Offset 4 is the modem control register and offset 6 the modem status register, the
            // two the meter drives and samples.
            uart.write(c.base + 4, 1);
            EXPECT_EQ(uart.read(c.base + 6), 0);
        }
    }
    // The list was cleared before the write and the read above, so being empty here covers those
    // two and the destructor as well.
    if (c.route == Route::None) {
        EXPECT_TRUE(system.calls.empty());
    }
    if (c.portLocked) {
        // Existing is not enough: the content must still name process 1, not the test's own
        // process.
        std::ifstream lock(tree.lockFile("ttyS1"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lock), {}), "         1\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, UartAccessDecision, testing::ValuesIn(decisionCases()), RowName());

// The port's lock file names this process for as long as the way is ours, and goes only once the
// ports are given back.
TEST_F(UartAccessTest, DirectRouteServesEveryThreadStartedAfterTheGrant) {
    sysfs.setConsoles("ttyS0");
    system.inbValue = 0x5A;
    // From here on grant entries carry a note on the lock file, which is what lets the lists below
    // prove the order.
    system.watchedLock = sysfs.lockFile("ttyS1");
    {
        UartAccess uart(0x2F8, kFakeOps, sysfs.paths());
        ASSERT_EQ(uart.route(), Route::Direct);
        // "(locked)" shows that the lock file was already there when the ports were granted.
        EXPECT_EQ(system.calls,
                  (std::vector<std::string>{"access /fake-dev/ttyS1 rw", "grant 0x2F8 8 1 (locked)",
                                            "give up capabilities"}));
        std::ifstream lock(system.watchedLock);
        // The process number is right-aligned in ten columns: 4321 would be preceded by six
        // spaces.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lock), {}),
                  std::string(10 - std::to_string(getpid()).size(), ' ') + std::to_string(getpid()) + "\n");
        system.calls.clear();
        // On the direct way each register access becomes exactly one port instruction, with port
        // and value unchanged.
        EXPECT_EQ(uart.read(0x2FE), 0x5A);
        uart.write(0x2FC, 0x01);
        uart.write(0x2FB, 0x00);
        EXPECT_EQ(system.calls, (std::vector<std::string>{"inb 0x2FE", "outb 0x2FC 0x1", "outb 0x2FB 0x0"}));

        // Ports beyond the eight granted would fault: they are left alone.
        system.calls.clear();
        // The grant covers 0x2F8 to 0x2FF. 0x2F7 and 0x300 are the ports just outside it, and
        // 0x3FC belongs to another UART.
        EXPECT_EQ(uart.read(0x2F7), 0);
        EXPECT_EQ(uart.read(0x300), 0);
        uart.write(0x3FC, 0);
        EXPECT_TRUE(system.calls.empty());

        // A thread started after the grant inherits it: the sampling thread reads the registers.
        system.calls.clear();
        std::uint8_t otherThreadRead = 0;
        // Joining before the checks keeps two threads from using the call list at the same time.
        std::thread([&] { otherThreadRead = uart.read(0x2FE); }).join();
        EXPECT_EQ(otherThreadRead, 0x5A);
        EXPECT_EQ(system.calls, (std::vector<std::string>{"inb 0x2FE"}));
        // Emptied last in the block, so the list checked after it holds only what the destructor
        // called.
        system.calls.clear();
    }
    // The ports are given back while the lock file still exists, and only then does it go. The
    // other order would let another program take the port while this one could still reach it.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"grant 0x2F8 8 0 (locked)"}));
    EXPECT_FALSE(fs::exists(system.watchedLock));
}

TEST_F(UartAccessTest, TtyRouteMapsTheModemLinesOntoTheRegisters) {
    sysfs.setConsoles("tty0 ttyS0");
    // Refusing the grant sends the access on to the tty.
    system.grantErrno = EPERM;
    system.watchedLock = sysfs.lockFile("ttyS1");
    {
        UartAccess uart(0x2F8, kFakeOps, sysfs.paths());
        ASSERT_EQ(uart.route(), Route::Tty);
        EXPECT_EQ(uart.tty(), "ttyS1");
        // Entries 0 and 1 are the access check and the refused grant, so the open comes third,
        // already under the lock file.
        EXPECT_EQ(system.calls[2], "open /fake-dev/ttyS1 (locked)");

        // The four input lines fill the upper half of the status byte. DTR and RTS are outputs and
        // leave it unchanged: all six lines together read 0xF0, and the two outputs alone read
        // 0x00.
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
        // 0xFD has bit 0 set and bit 1 clear, so DTR goes on, RTS goes off, and the remaining bits
        // are dropped.
        uart.write(0x2FC, 0xFD); // DTR, OUT1, OUT2, loopback: only DTR and RTS reach the line
        uart.write(0x2FC, 0x00);
        uart.write(0x2FB, 0x00); // line control: nothing to do through the driver
        EXPECT_EQ(uart.read(0x2FD), 0);
        // Four control writes give four requests, each with the full state of both lines. The
        // write to 0x2FB and the read of 0x2FD give none.
        EXPECT_EQ(system.calls,
                  (std::vector<std::string>{"TIOCMSET 7 " + hex(TIOCM_DTR), "TIOCMSET 7 " + hex(TIOCM_RTS),
                                            "TIOCMSET 7 " + hex(TIOCM_DTR), "TIOCMSET 7 0x0"}));

        system.ioctlErrno = EIO;
        // Ring is set so that a successful read would give 0x40; the 0 can then come only from the
        // failed request.
        system.modemLines = TIOCM_RNG;
        EXPECT_EQ(uart.read(0x2FE), 0) << "a failed TIOCMGET reads as 0";
        system.calls.clear();
    }
    // The grant was refused, so there are no ports to give back and closing is the only release.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"close 7 (locked)"}));
    EXPECT_FALSE(fs::exists(system.watchedLock));
}

// However the program ends: LCR = 0, then MCR = 0 on the direct way, DTR then RTS dropped on the tty
// way, then the lock file removed; once, and the orderly release that may follow leaves the port
// alone (its descriptor open, its ports granted) for the kernel to let go.
TEST_F(UartAccessTest, TheEmergencyStopShutsTheUartDownOnce) {
    sysfs.setConsoles("ttyS0");
    // Both ways run through the same steps, which also shows that a UART can be taken again after
    // an earlier emergency stop in the same process.
    for (const bool direct : {true, false}) {
        system.grantErrno = direct ? 0 : EPERM;
        system.watchedLock = sysfs.lockFile("ttyS1");
        {
            UartAccess uart(0x2F8, kFakeOps, sysfs.paths());
            ASSERT_EQ(uart.route(), direct ? Route::Direct : Route::Tty);
            system.calls.clear();
            // Both calls are static and get no object, so they have to find the open UART and its
            // lock file by themselves. The lines are dropped first, and the lock file goes after
            // that.
            UartAccess::shutDownNow();
            PortLock::releaseAllNow();
            // For base 0x2F8, LCR is port 0x2FB and MCR is port 0x2FC.
            const std::vector<std::string> shutDown =
                direct ? std::vector<std::string>{"outb 0x2FB 0x0", "outb 0x2FC 0x0"}
                       : std::vector<std::string>{"TIOCMBIC 7 " + hex(TIOCM_DTR),
                                                  "TIOCMBIC 7 " + hex(TIOCM_RTS)};
            EXPECT_EQ(system.calls, shutDown);
            EXPECT_FALSE(fs::exists(system.watchedLock));
            system.calls.clear();
            // The list is empty again by now, so whatever this second stop did would show in the
            // check after the block.
            UartAccess::shutDownNow();
        }
        // Covers the second stop and the destructor together: neither "close 7" nor "grant 0x2F8 8
        // 0" may appear.
        EXPECT_TRUE(system.calls.empty()) << testing::PrintToString(system.calls);
    }
    // After the meter's own shut-down there is nothing to undo.
    system.grantErrno = 0;
    UartAccess uart(0x2F8, kFakeOps, sysfs.paths());
    ASSERT_EQ(uart.route(), Route::Direct);
    // DTR is raised first so that there is something to shut down; then LCR and MCR go to 0 in the
    // order the emergency stop itself uses.
    uart.write(0x2FC, 0x01);
    uart.write(0x2FB, 0x00);
    uart.write(0x2FC, 0x00);
    // Clears the three writes above, so that only what the stop adds would be seen.
    system.calls.clear();
    UartAccess::shutDownNow();
    EXPECT_TRUE(system.calls.empty()) << testing::PrintToString(system.calls);
}

// A real tty (a pseudo-terminal as the fake /dev's ttyS1) whose flock another program holds, as
// picocom does: the way through it is busy, names that program, and asks the tty nothing.
TEST_F(UartAccessTest, ATtyAnotherProgramHasLockedIsLeftAloneAndItsHolderNamed) {
    sysfs.setConsoles("ttyS0");
    // Without the refusal the direct way would be taken and the tty never opened.
    system.grantErrno = EPERM;
    int master = -1;
    int terminal = -1;
    char name[128] = {};
    // openpty fills name with the path of the terminal side. Both descriptors stay open until the
    // end of the test, so the terminal does not vanish under the holder.
    ASSERT_EQ(openpty(&master, &terminal, name, nullptr, nullptr), 0);
    SystemPaths paths = sysfs.paths();
    // Placed inside the temporary tree, so the folder and its link are removed along with it.
    paths.dev = paths.sysfs / "dev";
    fs::create_directories(paths.dev);
    fs::create_symlink(name, paths.dev / "ttyS1");
    // The holder locks the terminal by its own path while UartAccess comes through the link. Both
    // lead to the same file, so the two locks collide.
    const PortHolder holder(name, PortHolder::Hold::Flock);
    // If the holder had no lock the port would simply be free and the checks below would mean
    // nothing.
    ASSERT_TRUE(holder.held());

    PortOps ops = kFakeOps;
    // Only the tty calls are exchanged; the access check, the grant and the giving up remain
    // fakes, so no real port or capability is touched.
    ops.tty = recordingTtyOps();
    {
        UartAccess uart(0x2F8, ops, paths);
        EXPECT_EQ(uart.route(), Route::None);
        EXPECT_EQ(uart.state(), UartAccess::State::Busy);
        const std::string node = (paths.dev / "ttyS1").string();
        // The tty calls go to the other recorder, so no open shows up in this list.
        EXPECT_EQ(system.calls, (std::vector<std::string>{"access " + node + " rw", "grant 0x2F8 8 1",
                                                          "give up capabilities"}));
        // No settings are read or changed between the failed lock and the close, so the holder's
        // terminal stays as it was.
        EXPECT_EQ(recordedTtyCalls(), (std::vector<std::string>{"open", "flock", "close"}));
        // The message gives the holder's process number and, in brackets, its process name.
        EXPECT_NE(uart.diagnostic().find(node + " is busy: process " + std::to_string(holder.pid()) +
                                         " (holder) has it locked"),
                  std::string::npos)
            << uart.diagnostic();
    }
    // The lock file made for the attempt must be gone once the port turned out to be busy.
    EXPECT_FALSE(fs::exists(sysfs.lockFile("ttyS1")));
    ::close(terminal);
    ::close(master);
}

TEST_F(UartAccessTest, WithoutPortInstructionsTheTtyIsTheWayIn) {
    sysfs.setConsoles("ttyS0");
    PortOps ops = kFakeOps;
    // Null functions tell UartAccess that there are no port instructions to use.
    ops.grantPorts = nullptr;
    ops.inb = nullptr;
    ops.outb = nullptr;
    UartAccess uart(0x3E8, ops, sysfs.paths());
    EXPECT_EQ(uart.route(), Route::Tty);
    // The access check is missing as well: it decides only about the direct way, while on the tty
    // way the open itself shows whether the user has the right.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"open /fake-dev/ttyS2", "flock 7", "TIOCEXCL 7",
                                                      "tcgetattr 7", "tcsetattr 7 CLOCAL HUPCL -CRTSCTS B0",
                                                      "TIOCMGET 7", "give up capabilities"}));
}

// A lock folder that can hold no lock file leaves the way open, and says so once.
TEST_F(UartAccessTest, WithoutALockFolderTheWayIsTakenAndSaidSo) {
    sysfs.setConsoles("ttyS0");
    SystemPaths paths = sysfs.paths();
    // The parent folder does not exist either, so no lock file can be created there, whoever runs
    // the test.
    paths.lockDirectory = "/nonexistent/lock";
    std::vector<std::string> told;
    // The table hands its messages to this function, so the test can count the lines and not just
    // read them.
    brenlo::portio::UartTable table(kFakeOps, paths, [&](const std::string& line) { told.push_back(line); });
    EXPECT_TRUE(table.prepare(0x2F8));
    table.write(0x2FC, 1);
    // The same calls as with a lock file: its absence changes only the message, not the way in.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"access /fake-dev/ttyS1 rw", "grant 0x2F8 8 1",
                                                      "give up capabilities", "outb 0x2FC 0x1"}));
    // Preparing and then writing use the same UART, yet the line is told once.
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0],
              "brenlo: /nonexistent/lock cannot hold a lock file (No such file or directory); ttyS1 is "
              "used without one");
}

TEST_F(UartAccessTest, TableMakesOneWayPerUartAndTellsEachBadPortOnce) {
    sysfs.setConsoles("ttyS0");
    std::vector<std::string> told;
    brenlo::portio::UartTable table(kFakeOps, sysfs.paths(),
                                    [&](const std::string& line) { told.push_back(line); });

    EXPECT_TRUE(table.prepare(0x2F8));
    // Preparing already does all the opening work, so the later write finds the way ready.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"access /fake-dev/ttyS1 rw", "grant 0x2F8 8 1",
                                                      "give up capabilities"}));
    system.calls.clear();
    table.write(0x2FC, 1);
    EXPECT_EQ(system.calls, (std::vector<std::string>{"outb 0x2FC 0x1"})) << "the prepared way is used";

    // Beyond 0xFFFF: no UART, no system call, one line however many such ports are named.
    system.calls.clear();
    // These are 64 bases from 0x10000 to 0x101F8, eight apart, so that each would be a UART of its
    // own. Telling each one would give 64 lines.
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
    // The port named is the one that was written, 0x110 + 4.
    EXPECT_NE(told[4].find("0x114 belongs to one UART more than a PC has"), std::string::npos) << told[4];

    // A failed giving up, with no way of its own made, is still reported.
    system.capabilitiesStay = true;
    // The table is full by now, so this base gets no entry.
    EXPECT_FALSE(table.prepare(0x200));
}

TEST_F(UartAccessTest, FindsTheTtyByItsSysfsPortAttribute) {
    // Adds a tty with port 0 and type 0, as for a device without I/O ports, to show that the
    // lookups pass over it.
    sysfs.addTty("ttyUSB0", "0x0", "0");
    EXPECT_EQ(brenlo::portio::uartType(sysfs.paths().sysfs, "ttyS1"), 4);
    EXPECT_EQ(brenlo::portio::uartType(sysfs.paths().sysfs, "ttyS3"), 0);
    // An unknown tty answers 0, the same as one where no UART was found, so a caller can treat
    // both alike.
    EXPECT_EQ(brenlo::portio::uartType(sysfs.paths().sysfs, "ttyS9"), 0);
    EXPECT_EQ(brenlo::portio::ttyAtBase(sysfs.paths().sysfs, 0x3F8), "ttyS0");
    // ttyS3 is found by its base although its type is 0; telling that nothing answers there is
    // left to uartType.
    EXPECT_EQ(brenlo::portio::ttyAtBase(sysfs.paths().sysfs, 0x2E8), "ttyS3");
    // No match and an unreadable tree both give an empty name. The tree also holds ttyS5 with its
    // unreadable base, which does not disturb the search.
    EXPECT_EQ(brenlo::portio::ttyAtBase(sysfs.paths().sysfs, 0x2E0), "");
    EXPECT_EQ(brenlo::portio::ttyAtBase("/nonexistent/sysfs", 0x3F8), "");
}

} // namespace
