// A tty that another program holds, on pseudo-terminals, with real processes as holders and takers.
// As root, the holders and takers that exclusive use concerns run as nobody: root opens any port.

#include "PortHolder.h"
#include "TtyPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool root() {
    return ::geteuid() == 0;
}

using Hold = PortHolder::Hold;

// How a taker fared: whether the port was busy, why, and what it asked of the port.
struct Taken {
    bool busy = false;
    std::string why;
    std::string calls;
};

// Takes the port in a child process (as nobody if asked), and lets it go.
Taken takeInChild(const std::string& path, bool asNobody) {
    int report[2];
    if (::pipe(report) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::alarm(10);
        if (asNobody)
            becomeNobody();
        const serial::OpenedTty opened = serial::openForLines(path.c_str(), recordingTtyOps());
        std::string line = opened.busy() ? "busy\n" + serial::busyWhy(path.c_str(), opened) : "taken\n";
        line += '\n';
        for (const std::string& call : recordedTtyCalls())
            line += call + ' ';
        [[maybe_unused]] const ssize_t written = ::write(report[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    const auto first = text.find('\n');
    const auto second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos)
        return {false, "no answer: " + text, ""};
    return {text.substr(0, first) == "busy", text.substr(first + 1, second - first - 1),
            text.substr(second + 1)};
}

struct HeldCase {
    const char* name;
    Hold how;
    bool holderIsNobody; // as root; otherwise everyone is this test's user
    bool takerIsNobody;
    const char* why; // "%p" for the holder's PID
    const char* calls;
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldPort : public testing::TestWithParam<HeldCase> {};

// A port another program holds is refused, its holder named where this user may see it; a port
// another program has locked is closed again at once, neither set nor asked anything.
TEST_P(HeldPort, IsBusyNamesItsHolderAndIsLeftUntouched) {
    const HeldCase& c = GetParam();
    if (c.holderIsNobody != c.takerIsNobody && !root())
        GTEST_SKIP() << "needs a holder of another user, so runs as root only";
    int master = -1;
    int terminal = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &terminal, name, nullptr, nullptr), 0);
    // Only the holder has the port open, and any user may open it.
    ::close(terminal);
    ::chmod(name, 0666);
    const PortHolder holder(name, c.how, root() && c.holderIsNobody);
    ASSERT_TRUE(holder.held());

    const Taken taken = takeInChild(name, root() && c.takerIsNobody);
    EXPECT_TRUE(taken.busy) << taken.why;
    std::string why = c.why;
    if (const auto at = why.find("%p"); at != std::string::npos)
        why.replace(at, 2, std::to_string(holder.pid()));
    EXPECT_EQ(taken.why, why);
    EXPECT_EQ(taken.calls, c.calls);
    ::close(master);
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldPort,
                         testing::Values(HeldCase{"flock", Hold::Flock, false, false,
                                                  "process %p (holder) has it locked", "open flock close "},
                                         HeldCase{"flock_of_another_user", Hold::Flock, false, true,
                                                  "process %p (holder) has it locked", "open flock close "},
                                         HeldCase{"exclusive_use", Hold::Exclusive, true, true,
                                                  "process %p (holder) holds it for exclusive use", "open "},
                                         HeldCase{"exclusive_use_by_another_user", Hold::Exclusive, false,
                                                  true, "another program holds it for exclusive use",
                                                  "open "}),
                         [](const auto& info) { return std::string(info.param.name); });

// A port taken for its lines is locked for as long as it is open: no other program's flock gets it.
TEST(TtyPort, APortTakenIsLockedUntilClosed) {
    if (!root())
        GTEST_SKIP() << "only root opens a port held for exclusive use beside its holder";
    int master = -1;
    int terminal = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &terminal, name, nullptr, nullptr), 0);
    const serial::OpenedTty opened = serial::openForLines(name, serial::systemTtyOps());
    ASSERT_GE(opened.fd, 0) << std::strerror(opened.error);
    const int other = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0) << std::strerror(errno);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(opened.fd);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    for (int fd : {other, terminal, master})
        ::close(fd);
}

} // namespace
