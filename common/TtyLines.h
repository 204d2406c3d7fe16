#pragma once

#include "Seams.h"

#include <QSerialPort>
#include <QString>

// The generators' serial lines on a Linux tty. The port is opened for exclusive use with no
// handshaking and no byte ever written; RTS is lowered at once (Linux raises RTS and DTR on
// open) and DTR is left high or lowered as the build asks. A tty that is the system's active
// console is never taken. Failures are swallowed: an absent, busy or vanished port leaves every
// line operation without effect.
class TtyLines final : public SerialLines {
public:
    static constexpr const char* kActiveConsoleList = "/sys/class/tty/console/active";

    TtyLines(QString device, bool dtrOnOpen,
             QString activeConsoleList = QString::fromLatin1(kActiveConsoleList));
    ~TtyLines() override;

    bool open() override;
    void close() override;
    void setSignal(bool high) override;
    void setIndicator(bool high) override;

    // True when the device (after resolving links) is one of the consoles the kernel lists as active.
    static bool isActiveConsole(const QString& device, const QString& activeConsoleList);

private:
    QString device_;
    bool dtrOnOpen_;
    QString activeConsoleList_;
    QSerialPort port_;
};
