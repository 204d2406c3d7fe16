#include "TtyLines.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

QString writeList(const QTemporaryDir& dir, const char* content) {
    const QString path = dir.filePath(QStringLiteral("active"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

void toggle(TtyLines& lines, int times) {
    for (int i = 0; i < times; ++i) {
        lines.setSignal(i % 2 == 0);
        lines.setIndicator(i % 2 == 1);
    }
}

// A pseudo-terminal: a real tty for the line code to open, with no serial hardware behind it.
struct Pty {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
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
    QString device() const { return QString::fromLocal8Bit(ptsname(master)); }
};

} // namespace

TEST(TtyLines, RecognisesTheActiveConsole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = writeList(dir, "tty0 ttyS0\n");
    // A link to the console's device counts as the console.
    const QString dev = dir.filePath(QStringLiteral("ttyS0"));
    QFile(dev).open(QIODevice::WriteOnly);
    const QString link = dir.filePath(QStringLiteral("com1"));
    ASSERT_TRUE(QFile::link(dev, link));

    EXPECT_TRUE(TtyLines::isActiveConsole(dev, list));
    EXPECT_TRUE(TtyLines::isActiveConsole(link, list));
    EXPECT_TRUE(TtyLines::isActiveConsole(QStringLiteral("/dev/console"), list));
    EXPECT_FALSE(TtyLines::isActiveConsole(dir.filePath(QStringLiteral("ttyS1")), list));
    EXPECT_FALSE(TtyLines::isActiveConsole(QStringLiteral("/dev/ttyUSB0"), list));
    EXPECT_FALSE(TtyLines::isActiveConsole(dev, dir.filePath(QStringLiteral("missing"))));
}

// A device that cannot be taken: it never opens, and every later operation, closing twice
// included, goes nowhere. Each refused open says why on standard error, or says nothing.
struct UnusableDevice {
    const char* name;
    const char* device; // in a fresh folder
    const char* activeConsoles;
    const char* notice; // in the line each open prints; nullptr: no line
};

void PrintTo(const UnusableDevice& d, std::ostream* os) {
    *os << d.name;
}

class TtyLinesUnusable : public testing::TestWithParam<UnusableDevice> {};

TEST_P(TtyLinesUnusable, NeverOpensAndNoOperationTakesEffect) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QString::fromLatin1(GetParam().device));
    QFile console(dir.filePath(QStringLiteral("ttyS9")));
    ASSERT_TRUE(console.open(QIODevice::WriteOnly));
    console.close();
    TtyLines lines(device, true, writeList(dir, GetParam().activeConsoles));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lines.open());
    toggle(lines, 100);
    lines.close();
    lines.close();
    EXPECT_FALSE(lines.open());
    const QStringList said =
        QString::fromStdString(testing::internal::GetCapturedStderr()).split(u'\n', Qt::SkipEmptyParts);
    const char* notice = GetParam().notice;
    EXPECT_EQ(said.size(), notice ? 2 : 0) << said.join(u'\n').toStdString();
    for (const QString& line : said)
        EXPECT_TRUE(notice && line.contains(QLatin1String(notice))) << line.toStdString();
    EXPECT_EQ(console.size(), 0) << "nothing written to the console";
}

INSTANTIATE_TEST_SUITE_P(Devices, TtyLinesUnusable,
                         testing::Values(UnusableDevice{"absent", "no-such-port", "tty0\n", nullptr},
                                         UnusableDevice{"active_console", "ttyS9", "tty0 ttyS9\n",
                                                        "is the system console"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that goes away while the generator drives it (a USB adapter pulled out, say): every
// later operation fails quietly and nothing crashes.
TEST(TtyLines, TerminalHungUpMidRunStaysQuiet) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    QTemporaryDir dir;
    TtyLines lines(QString::fromLocal8Bit(name), true, writeList(dir, "tty0\n"));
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

TEST(TtyLines, HoldsItsTtyExclusivelyUntilClosed) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    QTemporaryDir dir;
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
