#include "PortHolder.h"
#include "RowNames.h"
#include "TtyLines.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

void toggle(TtyLines& lines, int times) {
    for (int i = 0; i < times; ++i) {
        lines.setSignal(i % 2 == 0);
        lines.setIndicator(i % 2 == 1);
    }
}

// A console list in dir; one that cannot be read for a null content.
QString writeList(const QTemporaryDir& dir, const char* content) {
    if (!content)
        return dir.filePath(QStringLiteral("missing"));
    const QString path = dir.filePath(QStringLiteral("active"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

// What open() says on standard error.
template <class Open> std::string said(Open&& open) {
    testing::internal::CaptureStderr();
    open();
    return testing::internal::GetCapturedStderr();
}

// A pseudo-terminal: a real tty for the line code to open, with no serial hardware behind it. The
// terminal side stays open here, so a test can look at the settings the lines left on the tty.
struct Pty {
    int master = -1;
    int terminal = -1;
    QString device;
    Pty() {
        char name[128] = {};
        if (openpty(&master, &terminal, name, nullptr, nullptr) == 0)
            device = QString::fromLocal8Bit(name);
    }
    ~Pty() { hangUp(); }
    void hangUp() {
        for (int* fd : {&terminal, &master})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }
};

// The lines on a pseudo-terminal, with a lock folder and a console list of the test's own.
class TtyLinesOnPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lockDir.isValid());
        ASSERT_FALSE(pty.device.isEmpty());
        consoles = writeList(listDir, "tty0\n");
    }
    QString lockFile() const {
        return lockDir.filePath(QStringLiteral("LCK..") + QFileInfo(pty.device).fileName());
    }
    void writeLock(pid_t owner) const {
        QFile f(lockFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(owner).rightJustified(10, ' ') + '\n');
    }
    QByteArray lockContent() const {
        QFile f(lockFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TtyLines lines(const QString& device) const { return TtyLines(device, lockDir.path(), true, consoles); }

    QTemporaryDir lockDir;
    QTemporaryDir listDir;
    QString consoles;
    Pty pty;
};

} // namespace

// A device that cannot be taken: it never opens, and every later operation, closing twice
// included, goes nowhere, and no lock file is left behind. Each refused open says why, and what to
// do, on standard error.
struct UnusableDevice {
    const char* name;
    const char* device;         // in a fresh folder
    const char* activeConsoles; // nullptr: the list cannot be read
    const char* notice;         // in the line each open prints
};

PRINT_ROW_BY_NAME(UnusableDevice)

class TtyLinesUnusable : public testing::TestWithParam<UnusableDevice> {};

TEST_P(TtyLinesUnusable, NeverOpensAndNoOperationTakesEffect) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QString::fromLatin1(GetParam().device));
    QFile console(dir.filePath(QStringLiteral("ttyS9")));
    ASSERT_TRUE(console.open(QIODevice::WriteOnly));
    console.close();
    TtyLines lines(device, dir.path(), true, writeList(dir, GetParam().activeConsoles));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lines.open());
    toggle(lines, 100);
    lines.close();
    lines.close();
    EXPECT_FALSE(lines.open());
    const QStringList said =
        QString::fromStdString(testing::internal::GetCapturedStderr()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
    for (const QString& line : said)
        EXPECT_TRUE(line.contains(QLatin1String(GetParam().notice))) << line.toStdString();
    EXPECT_EQ(console.size(), 0) << "nothing written to the console";
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("LCK..*")}, QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Devices, TtyLinesUnusable,
                         testing::Values(UnusableDevice{"absent", "no-such-port", "tty0\n",
                                                        "does not exist; the lines stay unused. Plug in"},
                                         UnusableDevice{"active_console", "ttyS9", "tty0 ttyS9\n",
                                                        "is the system console"},
                                         UnusableDevice{"console_list_unreadable", "ttyS9", nullptr,
                                                        "cannot be read, so it could be the system console"}),
                         RowName());

// Held against ours by its lock files, and against every other program by the device's flock.
TEST_F(TtyLinesOnPty, HoldsItsTtyExclusivelyUntilClosed) {
    TtyLines first = lines(pty.device);
    TtyLines second = lines(pty.device);
    ASSERT_TRUE(first.open());
    EXPECT_FALSE(second.open());
    EXPECT_EQ(flock(pty.terminal, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    first.setSignal(true);
    first.setIndicator(false);
    first.close();
    EXPECT_TRUE(second.open());
    second.close();
    EXPECT_EQ(flock(pty.terminal, LOCK_EX | LOCK_NB), 0);
}

// A port another program has locked with flock (picocom, tio: no lock file) is busy: closed again
// at once, neither set nor asked anything, no lock file left, and one line names the holder.
TEST_F(TtyLinesOnPty, APortAnotherProgramHasLockedIsLeftUntouched) {
    const PortHolder holder(pty.device.toStdString(), PortHolder::Hold::Flock);
    ASSERT_TRUE(holder.held());
    TtyLines port(pty.device, lockDir.path(), true, consoles, recordingTtyOps());
    recordedTtyCalls().clear();
    const std::string line = said([&] { EXPECT_FALSE(port.open()); });
    EXPECT_EQ(port.state(), PortState::Busy);
    EXPECT_EQ(recordedTtyCalls(), (std::vector<std::string>{"open", "flock", "close"}));
    EXPECT_EQ(line, pty.device.toStdString() + " is busy: process " + std::to_string(holder.pid()) +
                        " (holder) has it locked; the lines stay unused. Close the program that holds it "
                        "and start this one again\n");
    EXPECT_EQ(port.report(),
              (PortReport{PortState::Busy, pty.device, QStringLiteral("holder, PID %1").arg(holder.pid())}));
    EXPECT_EQ(QDir(lockDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// Raw, speed 0, no handshaking, the carrier line ignored, exclusive: and the speed is set before any
// line is touched, so that the next open raises neither line.
TEST_F(TtyLinesOnPty, TakesThePortRawAtSpeedZeroWithoutHandshaking) {
    TtyLines port = lines(pty.device);
    ASSERT_TRUE(port.open());
    termios settings{};
    ASSERT_EQ(tcgetattr(pty.terminal, &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), B0);
    EXPECT_EQ(cfgetispeed(&settings), B0);
    EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD | HUPCL), tcflag_t{CLOCAL | CREAD | HUPCL});
    EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    int exclusive = 0;
    ASSERT_EQ(ioctl(pty.terminal, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    port.close();
    ASSERT_EQ(ioctl(pty.terminal, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

// The lock file names this process while the port is open and is gone once it is closed.
TEST_F(TtyLinesOnPty, HoldsThePortsLockFileWhileOpen) {
    TtyLines port = lines(pty.device);
    ASSERT_TRUE(port.open());
    EXPECT_EQ(lockContent(), QByteArray::number(getpid()).rightJustified(10, ' ') + '\n');
    port.close();
    EXPECT_FALSE(QFile::exists(lockFile()));
}

// Another live program's lock keeps the port from us, its file is left alone, and one line says
// which lock and which process; the lock of a program that is gone is taken over.
TEST_F(TtyLinesOnPty, RespectsALiveOwnersLockAndTakesOverAStaleOne) {
    writeLock(getppid());
    TtyLines port = lines(pty.device);
    const std::string line = said([&] { EXPECT_FALSE(port.open()); });
    EXPECT_EQ(lockContent().trimmed(), QByteArray::number(getppid()));
    EXPECT_EQ(line, pty.device.toStdString() + " is busy: " + lockFile().toStdString() + " names process " +
                        std::to_string(getppid()) +
                        ", which is running; the lines stay unused. Close the program that holds it and "
                        "start this one again\n");
    EXPECT_EQ(port.report().holder, QString::fromStdString(serial::commandName(getppid())) +
                                        QStringLiteral(", PID %1").arg(getppid()));

    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    writeLock(gone);
    EXPECT_TRUE(port.open());
    EXPECT_EQ(lockContent().trimmed(), QByteArray::number(getpid()));
}

// A link to the port (as /dev/serial/by-id/… is) locks the same port as its target, and the name
// the link gives it as well, as programs that lock the name they are given do.
TEST_F(TtyLinesOnPty, ALinkToAHeldPortIsRefused) {
    const QString link = lockDir.filePath(QStringLiteral("com1"));
    ASSERT_TRUE(QFile::link(pty.device, link));
    TtyLines direct = lines(pty.device);
    TtyLines linked = lines(link);
    ASSERT_TRUE(direct.open());
    EXPECT_FALSE(linked.open());
    direct.close();

    const QString linkLock = lockDir.filePath(QStringLiteral("LCK..com1"));
    ASSERT_TRUE(linked.open());
    EXPECT_TRUE(QFile::exists(linkLock));
    linked.close();
    EXPECT_FALSE(QFile::exists(linkLock));
    QFile other(linkLock);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(QByteArray::number(getppid()).rightJustified(10, ' ') + '\n');
    other.close();
    EXPECT_FALSE(linked.open());
}

// A folder that cannot hold a lock file does not keep the port from being used: one line says so,
// and the port is still held for exclusive use.
TEST_F(TtyLinesOnPty, OpensWithoutALockFolder) {
    TtyLines port(pty.device, QStringLiteral("/nonexistent/lock"), true, consoles);
    const std::string line = said([&] { EXPECT_TRUE(port.open()); });
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_NE(line.find("/nonexistent/lock cannot hold a lock file"), std::string::npos) << line;
    int exclusive = 0;
    ASSERT_EQ(ioctl(pty.terminal, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
}

// A terminal that goes away while the generator drives it (a USB adapter pulled out, say): every
// later operation fails quietly and nothing crashes.
TEST(TtyLines, TerminalHungUpMidRunStaysQuiet) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    QTemporaryDir lockDir;
    TtyLines lines(QString::fromLocal8Bit(name), lockDir.path(), true, writeList(lockDir, "tty0\n"));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(lines.open());
    toggle(lines, 100);
    ::close(slave);
    ::close(master);
    QCoreApplication::processEvents();
    toggle(lines, 1000);
    QCoreApplication::processEvents();
    toggle(lines, 1000);
    lines.close();
    toggle(lines, 10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// What the lines asked of the system, for a port whose lines a pseudo-terminal cannot show: the
// descriptors opened and closed, and each line set, in order. Opens may be refused as a device
// that udev has not yet given to dialout refuses them.
struct LineCall {
    int fd;
    unsigned long request;
    int bits;
};
struct Recorded {
    std::vector<int> opened;
    std::vector<int> closed;
    std::vector<LineCall> lines;
    int refusals = 0;
};
Recorded recorded;

const serial::TtyOps& recordingLineOps() {
    static const serial::TtyOps ops{
        [](const char* path, int flags) {
            if (recorded.refusals > 0) {
                --recorded.refusals;
                errno = EACCES;
                return -1;
            }
            const int fd = ::open(path, flags);
            recorded.opened.push_back(fd);
            return fd;
        },
        [](int fd) {
            recorded.closed.push_back(fd);
            return ::close(fd);
        },
        [](int fd, int operation) { return ::flock(fd, operation); },
        [](int fd, unsigned long request, int* bits) {
            if (request == TIOCMBIS || request == TIOCMBIC)
                recorded.lines.push_back({fd, request, *bits});
            return ::ioctl(fd, request, bits);
        },
        [](int fd, termios* settings) { return tcgetattr(fd, settings); },
        [](int fd, const termios* settings) { return tcsetattr(fd, TCSANOW, settings); },
    };
    return ops;
}

// The level a line was last set to on fd; none if it never was.
std::optional<bool> lastLevel(int fd, int line) {
    for (auto call = recorded.lines.rbegin(); call != recorded.lines.rend(); ++call)
        if (call->fd == fd && call->bits == line)
            return call->request == TIOCMBIS;
    return std::nullopt;
}

template <class Done> bool within(int ms, Done&& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// A port reached through a link in a folder of its own, as /dev/serial/by-id/… is: the link and its
// folder go when the device does (udev removes an empty by-id folder) and come back with it.
class TtyLinesReturning : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(first.device.isEmpty());
        recorded = {};
        plug(first);
    }
    QString folder() const { return dir.filePath(QStringLiteral("by-id")); }
    QString link() const { return folder() + QStringLiteral("/com1"); }
    void plug(const Pty& pty) const {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("by-id")));
        ASSERT_TRUE(QFile::link(pty.device, link()));
    }
    void unplug(Pty& pty) const {
        pty.hangUp();
        ASSERT_TRUE(QFile::remove(link()));
        ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("by-id")));
    }
    QStringList lockFiles() const {
        return QDir(dir.path()).entryList({QStringLiteral("LCK..*")}, QDir::Files, QDir::Name);
    }
    // The lock files of the link and of the device it leads to (/dev/pts/3: "3" and "pts_3").
    static QStringList locksOf(const Pty& pty) {
        const QString number = QFileInfo(pty.device).fileName();
        QStringList names{QStringLiteral("LCK..com1"), QStringLiteral("LCK..") + number,
                          QStringLiteral("LCK..pts_") + number};
        names.sort();
        return names;
    }

    QTemporaryDir dir;
    QString consoles = writeList(dir, "tty0\n");
    TtyLines port{link(), dir.path(), true, consoles, recordingLineOps()};
    // Both made at once, so that the device comes back under another name, as a by-id link may
    // lead to ttyUSB1 where it led to ttyUSB0.
    Pty first;
    Pty second;
};

// A port that vanishes, found by a line operation (a generator's step) or by its name going while
// the generator is idle, is closed at once but keeps its lock files; when the path is back, even
// after the first opens were refused, it is taken again as at the first open, with the lines at the
// levels last asked for, while it was gone too.
TEST_P(TtyLinesReturning, APulledPortIsTakenAgainWhenItComesBack) {
    ASSERT_TRUE(port.open());
    const int old = recorded.opened.back();
    port.setIndicator(false);
    EXPECT_EQ(lockFiles(), locksOf(first));

    const bool byLineOperation = GetParam();
    if (byLineOperation) {
        first.hangUp();
        port.setSignal(false);
        EXPECT_EQ(port.state(), PortState::Gone);
        EXPECT_EQ(recorded.closed, std::vector<int>{old});
        unplug(first);
    } else {
        unplug(first);
        EXPECT_TRUE(within(2000, [&] { return port.state() == PortState::Gone; }));
        EXPECT_EQ(recorded.closed, std::vector<int>{old});
    }
    EXPECT_EQ(lockFiles(), locksOf(first));
    port.setSignal(true);

    recorded.refusals = 3;
    plug(second);
    ASSERT_TRUE(within(3000, [&] { return port.state() == PortState::Open; }));
    EXPECT_EQ(recorded.refusals, 0);
    EXPECT_EQ(port.report().state, PortState::Open);
    ASSERT_EQ(recorded.opened.size(), 2u);
    const int now = recorded.opened.back();
    EXPECT_EQ(lastLevel(now, TIOCM_RTS), std::optional<bool>(true));
    EXPECT_EQ(lastLevel(now, TIOCM_DTR), std::optional<bool>(false));
    EXPECT_EQ(flock(second.terminal, LOCK_EX | LOCK_NB), -1) << "the new device is locked";
    EXPECT_EQ(lockFiles(), locksOf(second));
    port.setSignal(false);
    EXPECT_EQ(lastLevel(now, TIOCM_RTS), std::optional<bool>(false));

    port.close();
    EXPECT_EQ(lockFiles(), QStringList());
    EXPECT_EQ(flock(second.terminal, LOCK_EX | LOCK_NB), 0);
}

INSTANTIATE_TEST_SUITE_P(Found, TtyLinesReturning, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "by_a_line_operation" : "by_its_name_going");
                         });

// Once closed, a gone port's lock files are removed and its return is no longer watched for.
TEST_P(TtyLinesReturning, AClosedPortIsNotTakenAgain) {
    ASSERT_TRUE(port.open());
    first.hangUp();
    port.setSignal(true);
    ASSERT_EQ(port.state(), PortState::Gone);
    unplug(first);
    port.close();
    EXPECT_EQ(lockFiles(), QStringList());
    plug(second);
    EXPECT_FALSE(within(500, [&] { return recorded.opened.size() > 1; }));
    EXPECT_NE(port.state(), PortState::Open);
    EXPECT_EQ(lockFiles(), QStringList());
}
