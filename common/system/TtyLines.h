#pragma once

#include "PortLock.h"
#include "Seams.h"

#include <QString>
#include <mutex>

// The generators' serial lines on a Linux tty, driven with termios and modem-control ioctls. The
// port is taken for exclusive use (its lock file and TIOCEXCL), raw, with no handshaking, and no
// byte is ever written. Its speed is set to 0 before either line is touched and left there: the
// serial driver raises RTS and DTR on open while the kept speed is not 0, so from the second start
// on the port opens without a pulse. RTS is then lowered and DTR left high or lowered as the build
// asks. A tty that is the system's active console is never taken. Every operation is serialised, so
// the GUI thread and a timing thread may drive the lines at once. Failures are swallowed: an
// absent, busy or vanished port leaves every line operation without effect.
class TtyLines final : public SerialLines {
public:
    static constexpr const char* kActiveConsoleList = "/sys/class/tty/console/active";

    TtyLines(QString device, bool dtrOnOpen,
             QString activeConsoleList = QString::fromLatin1(kActiveConsoleList),
             const QString& lockDirectory = QString::fromLatin1(PortLock::kLockDirectory));
    ~TtyLines() override;

    bool open() override;
    void close() override;
    void setSignal(bool high) override;
    void setIndicator(bool high) override;

    // True when the device (after resolving links) is one of the consoles the kernel lists as active.
    static bool isActiveConsole(const QString& device, const QString& activeConsoleList);

private:
    // With mutex_ held.
    void setLine(int line, bool high);
    void release();

    QString device_;
    bool dtrOnOpen_;
    QString activeConsoleList_;
    std::mutex mutex_;
    PortLock lock_;
    int fd_ = -1;
};
