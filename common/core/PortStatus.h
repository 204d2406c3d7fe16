#pragma once

#include "Seams.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

// What became of an instrument's port, with what the user needs to put it right: the device, and
// the program that holds it when one is known ("minicom, PID 1234").
struct PortReport {
    PortState state = PortState::Open;
    QString device;
    QString holder;
    bool operator==(const PortReport&) const = default;
};

// What the instrument does with its port, for the words that tell the user about it.
enum class PortUse { Output, Input };

// What the instrument says while its port cannot be used: what is wrong, what it means for the
// instrument and what to do, in the user's language. Empty while the port is usable.
QString portNoticeText(const PortReport& report, PortUse use);

// The port's state as the model's views show it (the window's notice, the bus's Port property, a
// desktop notification). The backend may change it on any thread (a timing thread finds the port
// gone); it is read on the GUI thread, at every refresh(), and changed() tells the views.
class PortStatus : public QObject {
    Q_OBJECT
public:
    static constexpr int kWatchIntervalMs = 250;

    explicit PortStatus(std::function<PortReport()> read);

    const PortReport& report() const { return report_; }
    bool usable() const { return report_.state == PortState::Open; }

    // Reads the backend again; changed() when its report differs.
    void refresh();
    // Refreshes every kWatchIntervalMs from now on.
    void watch();

signals:
    void changed();

private:
    std::function<PortReport()> read_;
    PortReport report_;
    QTimer timer_;
};
