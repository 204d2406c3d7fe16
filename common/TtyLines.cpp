/*
 * Moves two modem-control lines of a serial port: setSignal drives RTS and setIndicator drives
 * DTR. open() asks isActiveConsole before it touches the device, and whether the port is open then
 * gates the setters and close(), so these may be called at any time.
 */
#include "TtyLines.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

TtyLines::TtyLines(QString device, bool dtrOnOpen, QString activeConsoleList)
    : device_(std::move(device)), dtrOnOpen_(dtrOnOpen), activeConsoleList_(std::move(activeConsoleList)) {}

TtyLines::~TtyLines() {
    close();
}

bool TtyLines::isActiveConsole(const QString& device, const QString& activeConsoleList) {
    QFile list(activeConsoleList);
    if (!list.open(QIODevice::ReadOnly))
        return false;
    // canonicalFilePath() is empty for a path that does not exist; the name is then taken from the
    // path as given.
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(canonical.isEmpty() ? device : canonical).fileName();
    if (name == u"console")
        return true;
    const auto consoles = QString::fromLocal8Bit(list.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The list ends in a newline that stays on its last name: "tty0 ttyS0\n" splits into "tty0"
    // and "ttyS0\n", hence the trimming.
    for (const QString& console : consoles)
        if (console.trimmed() == name)
            return true;
    return false;
}

bool TtyLines::open() {
    if (port_.isOpen())
        return true;
    if (isActiveConsole(device_, activeConsoleList_)) {
        std::fprintf(stderr, "%s is the system console; it is left alone and the lines stay unused\n",
                     qPrintable(device_));
        return false;
    }
    port_.setPortName(device_);
    // Nothing ever reads: a noisy receive line would otherwise fill memory for as long as a run lasts.
    port_.setReadBufferSize(1);
    if (!port_.open(QIODevice::ReadWrite))
        return false;
    // Comes before RTS is set, because QSerialPort refuses to set RTS by hand under hardware flow
    // control.
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setRequestToSend(false);
    port_.setDataTerminalReady(dtrOnOpen_);
    return true;
}

void TtyLines::close() {
    if (port_.isOpen())
        port_.close();
}

void TtyLines::setSignal(bool high) {
    if (port_.isOpen())
        port_.setRequestToSend(high);
}

void TtyLines::setIndicator(bool high) {
    if (port_.isOpen())
        port_.setDataTerminalReady(high);
}
