#pragma once

#include "PortStatus.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells the desktop, through its notification service (org.freedesktop.Notifications) where one
// runs, when the port is found unusable at start, lost while the program runs, or usable again. A
// user who started the program from a menu has no terminal to read. One notification at most every
// kQuietMs: what changes meanwhile is told once that time has passed, as its latest state, in place
// of the notification before.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 5000;

    DesktopNotifier(const PortStatus& status, PortUse use, QString title, QDBusConnection connection,
                    int quietMs = kQuietMs);

private:
    void changed();
    void tell();

    const PortStatus& status_;
    PortUse use_;
    QString title_;
    QDBusConnection connection_;
    int quietMs_;
    // What was told of an unusable port; empty before, and once it was told usable again.
    QString toldBody_;
    // The notification to replace; 0 before the service has given one.
    uint shownId_ = 0;
    QElapsedTimer sinceTold_;
    QTimer pending_;
};
