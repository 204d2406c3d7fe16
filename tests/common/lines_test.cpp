/*
 * Checks the recorder that other tests use in place of a port, then the real tty code without
 * serial hardware. Plain files in a temporary directory play the device and the list of active
 * consoles, and a pseudo-terminal serves where a port must really open. Where open() is refused,
 * the later line calls have no result to check: the test passes if they return.
 */
#include "TtyLines.h"
#include "sim/RecordingLines.h"
#include "sim/VirtualTime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

TEST(RecordingLines, RecordsOnlyWhatReachesAnOpenPort) {
    VirtualTime time;
    RecordingLines lines(time);
    lines.setSignal(true); // not open yet
    lines.open();
    lines.setSignal(false);
    lines.setIndicator(true);
    lines.vanish();
    lines.setSignal(true);
    lines.close();
    EXPECT_EQ(lines.trace(), "open S0 I1");
    // The three ignored calls are setSignal() before open(), setSignal() after vanish() and the
    // close() of a port already gone, which is why the trace has no close.
    EXPECT_EQ(lines.ignored(), 3);
}

TEST(RecordingLines, BusyPortNeverOpens) {
    VirtualTime time;
    RecordingLines lines(time);
    lines.failOpen();
    EXPECT_FALSE(lines.open());
    lines.setIndicator(true);
    // A failed open leaves no entry of its own, nor does the call made after it.
    EXPECT_EQ(lines.trace(), "");
}

namespace {
// EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The file is
// flushed and closed as f goes out of scope, so the caller can read it at once.
QString writeList(const QTemporaryDir& dir, const char* content) {
    const QString path = dir.filePath(QStringLiteral("active"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}
} // namespace

TEST(TtyLines, RecognisesTheActiveConsole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = writeList(dir, "tty0 ttyS0\n");
    // A link to the console's device counts as the console.
    const QString dev = dir.filePath(QStringLiteral("ttyS0"));
    // The temporary QFile creates an empty file and closes it again at the end of the statement.
    QFile(dev).open(QIODevice::WriteOnly);
    const QString link = dir.filePath(QStringLiteral("com1"));
    ASSERT_TRUE(QFile::link(dev, link));

    EXPECT_TRUE(TtyLines::isActiveConsole(dev, list));
    EXPECT_TRUE(TtyLines::isActiveConsole(link, list));
    EXPECT_TRUE(TtyLines::isActiveConsole(QStringLiteral("/dev/console"), list));
    EXPECT_FALSE(TtyLines::isActiveConsole(dir.filePath(QStringLiteral("ttyS1")), list));
    EXPECT_FALSE(TtyLines::isActiveConsole(QStringLiteral("/dev/ttyUSB0"), list));
    // A list that cannot be read names no console, so the port is not taken for one.
    EXPECT_FALSE(TtyLines::isActiveConsole(dev, dir.filePath(QStringLiteral("missing"))));
}

TEST(TtyLines, ConsoleIsNeverOpened) {
    QTemporaryDir dir;
    const QString dev = dir.filePath(QStringLiteral("ttyS9"));
    QFile(dev).open(QIODevice::WriteOnly);
    TtyLines lines(dev, true, writeList(dir, "ttyS9\n"));
    EXPECT_FALSE(lines.open());
    lines.setSignal(true);
    lines.setIndicator(false);
    lines.close();
}

// Neither the port nor the console list exists here, and close() is called twice to show that it
// may be repeated.
TEST(TtyLines, AbsentPortLeavesEveryOperationWithoutEffect) {
    QTemporaryDir dir;
    TtyLines lines(dir.filePath(QStringLiteral("no-such-port")), true,
                   dir.filePath(QStringLiteral("active")));
    EXPECT_FALSE(lines.open());
    lines.setSignal(true);
    lines.setIndicator(true);
    lines.close();
    lines.close();
}

namespace {
// A pseudo-terminal: a real tty for the line code to open, with no serial hardware behind it.
struct Pty {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The other side can be opened only after both grantpt() and unlockpt() have succeeded. On
    // failure master becomes -1, which the test checks for and which keeps the destructor from
    // closing the descriptor twice.
    Pty() {
        if (master >= 0 && (grantpt(master) != 0 || unlockpt(master) != 0)) {
            ::close(master);
            master = -1;
        }
    }
    ~Pty() {
        if (master >= 0)
            ::close(master);
    }
    // Needs a valid master. ptsname() returns a static buffer that the next call may overwrite, so
    // the name is copied at once.
    QString device() const { return QString::fromLocal8Bit(ptsname(master)); }
};
} // namespace

TEST(TtyLines, HoldsItsTtyExclusivelyUntilClosed) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    QTemporaryDir dir;
    // The list names another terminal, so neither open() is refused on account of the console.
    const QString noConsole = writeList(dir, "tty0\n");
    TtyLines first(pty.device(), true, noConsole);
    TtyLines second(pty.device(), true, noConsole);
    ASSERT_TRUE(first.open());
    EXPECT_FALSE(second.open());
    first.setSignal(true);
    first.setIndicator(false);
    first.close();
    EXPECT_TRUE(second.open());
}
