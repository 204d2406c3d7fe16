#pragma once

#include "Console.h"
#include "PortLock.h"
#include "PortStatus.h"
#include "Seams.h"
#include "TtyPort.h"

#include <QString>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

// The generators' serial lines on a Linux tty, driven one at a time with TIOCMBIS and TIOCMBIC. The
// port is taken as every program here takes one (serial_port: not the console, known by its name; its
// lock files, under every name serial programs give it; then opened, locked with flock and held for
// exclusive use, raw, at speed 0, with no handshaking; TtyPort.h), and no byte is ever written. RTS is
// then lowered and DTR left high or lowered as the build asks. A refused port, a busy one, one the
// user may not open and a lock folder that holds no lock each say why in one line on standard error,
// naming the holder of a busy port where the system tells it. Every operation is serialised, so the GUI
// thread and a timing thread may drive the lines at once. Failures are otherwise swallowed: an absent,
// busy or vanished port leaves every line operation without effect; state() tells which. However the
// program ends, an open port's DTR and then RTS are dropped and its lock files removed: the first open
// adds dropLinesNow() to the emergency steps (EmergencyStop.h).
class TtyLines final : public SerialLines {
public:
    // ops: the system's tty calls, or a test's stand-ins.
    TtyLines(QString device, const QString& lockDirectory, bool dtrOnOpen,
             QString activeConsoleList = QString::fromLatin1(serial::kActiveConsoleList),
             const serial::TtyOps& ops = serial::systemTtyOps());
    ~TtyLines() override;

    bool open() override;
    void close() override;
    void setSignal(bool high) override;
    void setIndicator(bool high) override;

    // Absent until the first open; safe to read from any thread.
    PortState state() const { return state_.load(); }
    // The state with the device and, for a busy port, the program that holds it where the system
    // tells it; for the window and the desktop. Read on the thread that opens the port.
    PortReport report() const;

    // DTR, then RTS, dropped on every port open in this process (TIOCMBIC on its descriptor, which
    // stays open for the kernel to close at the end), unless the orderly close has claimed it.
    // Async-signal-safe.
    static void dropLinesNow() noexcept;

private:
    // With mutex_ held.
    void setLine(int line, bool high);
    void release();
    bool refuse(PortState state);

    QString device_;
    bool dtrOnOpen_;
    QString activeConsoleList_;
    std::string lockDirectory_;
    serial::TtyOps ops_;
    std::mutex mutex_;
    // "picocom, PID 1234": who holds a busy port; empty where nobody is known. Set by open().
    QString holder_;
    // Made at each open, for the device the path leads to then.
    std::optional<DeviceLock> lock_;
    int fd_ = -1;
    // Where fd_ is kept for dropLinesNow(); -1 when none is.
    int slot_ = -1;
    std::atomic<PortState> state_{PortState::Absent};
};
