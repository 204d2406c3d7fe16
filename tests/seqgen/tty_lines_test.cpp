/*
 * Drives a TtyLines through open, level changes and close, once on a path that does not exist and
 * once on a pseudo-terminal that is torn down mid-run. Both tests start capturing stderr before
 * open() and compare it with the empty string after their last call, so a message printed by any
 * step in between fails them.
 */
#include "TtyLines.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

namespace {

const QString kNoConsoleList = QStringLiteral("/nonexistent/console-active");

// Even passes set the signal high and the indicator low, odd passes the reverse, so each pass
// changes both levels set by the one before.
void toggle(TtyLines& lines, int times) {
    for (int i = 0; i < times; ++i) {
        lines.setSignal(i % 2 == 0);
        lines.setIndicator(i % 2 == 1);
    }
}

} // namespace

TEST(TtyLines, AbsentDeviceStaysQuiet) {
    TtyLines lines(QStringLiteral("/nonexistent/com1"), true, kNoConsoleList);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lines.open());
    toggle(lines, 100);
    lines.close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A terminal that goes away while the generator drives it (a USB adapter pulled out, say): every
// later operation fails quietly and nothing crashes.
TEST(TtyLines, TerminalHungUpMidRunStaysQuiet) {
    int master = -1;
    // Closing the master end is what hangs the terminal up; this slave descriptor belongs to the
    // test.
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    TtyLines lines(QString::fromLocal8Bit(name), true, kNoConsoleList);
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
