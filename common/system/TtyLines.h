#pragma once

#include "Console.h"
#include "PortLock.h"
#include "PortStatus.h"
#include "Seams.h"
#include "TtyPort.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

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
//
// A port that vanishes while open (a USB adapter pulled out: a line operation, or a look after its
// name went from its folder, fails with EIO, ENXIO or ENODEV) is closed at once, so that the adapter
// comes back under the same name, but its lock files are kept: the port is still this program's.
// The folder that holds the path as given (a /dev/serial/by-id link's own folder, or the nearest one
// left of it) is watched with inotify on the GUI thread; when the path is back it is taken again as
// at the first open, under the same lock, retried a few times a second for a few seconds while the
// new device refuses (udev gives it to dialout a moment after it appears). The lines then get the
// levels last asked for, so a running generator's next step drives the new port; nothing is replayed.
// The watch ends with close().
class TtyLines final : public SerialLines {
public:
    // ops: the system's tty calls, or a test's stand-ins.
    TtyLines(QString device, const QString& lockDirectory, bool dtrOnOpen,
             QString activeConsoleList = QString::fromLatin1(serial::kActiveConsoleList),
             const serial::TtyOps& ops = serial::systemTtyOps());
    ~TtyLines() override;

    // On the GUI thread, where the port's return is watched for.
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
    // A modem-control ioctl on the open port; a port found gone is let go until it returns.
    void modemCall(unsigned long request, int bits);
    void hold(int fd);
    void markGone();
    // False once the emergency steps have the port.
    bool closeDescriptor();
    void release();
    bool refuse(PortState state);
    bool reopen();

    // On the GUI thread.
    void watch();
    void unwatch();
    void rewatch();
    bool eventsAboutDevice();
    void folderChanged();
    void attemptReopen();

    QString device_;
    bool dtrOnOpen_;
    QString activeConsoleList_;
    std::string lockDirectory_;
    serial::TtyOps ops_;
    std::mutex mutex_;
    // "picocom, PID 1234": who holds a busy port; empty where nobody is known. Set by open().
    QString holder_;
    // Made at each open, for the device the path leads to then, under these names.
    std::unique_ptr<DeviceLock> lock_;
    std::vector<std::string> lockNames_;
    int fd_ = -1;
    // Where fd_ is kept for dropLinesNow(); -1 when none is.
    int slot_ = -1;
    std::atomic<PortState> state_{PortState::Absent};
    // The levels last asked for, given to a port that comes back.
    std::atomic<bool> signalWanted_{false};
    std::atomic<bool> indicatorWanted_{false};

    // The watch for the port's return: an inotify descriptor with one watch on watchedFolder_, whose
    // entry named watchedName_ leads to the device.
    int inotify_ = -1;
    int watched_ = -1;
    QString watchedFolder_;
    QByteArray watchedName_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> retry_;
    int retriesLeft_ = 0;
};
