#pragma once

#include "PropertyPublisher.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

// The bus names of the instruments: one prefix, the build's BUS_PREFIX, for the bus names
// (<prefix>.<Instrument>.COM<n>), the interfaces (<prefix>.<Instrument>) and the errors
// (<prefix>.Error.<Name>).
inline constexpr const char* kBusPrefix = BUS_PREFIX;
// The object every instrument serves.
inline constexpr const char* kBusObjectPath = "/Instrument";

QString busInterfaceName(const QString& instrument);
QString busServiceName(const QString& instrument, int comPort);
QString busErrorName(const char* error);

// The answer to a call that ends later (a file still loading): sent once, as a reply or an error.
class DelayedReply {
public:
    DelayedReply(QDBusConnection connection, QDBusMessage call);
    void succeed() const;
    void refuse(const QString& errorName, const QString& text) const;

private:
    QDBusConnection connection_;
    QDBusMessage call_;
};

// The object an instrument's adaptor hangs from. Qt finds a call's context on an adaptor's parent,
// so the adaptor refuses a call through this one: the error goes back in place of the reply.
class BusContext : public QObject, public QDBusContext {
    Q_OBJECT
public:
    using QObject::QObject;

    // Serves this object and its adaptors as /Instrument under <prefix>.<instrument>.COM<comPort>
    // with the interface <prefix>.<instrument> and any others its adaptors name, and starts announcing
    // their properties. False, and
    // nothing served, where the connection is down or the name is already owned (another copy on
    // the same port): the instrument then runs without the bus, silently.
    bool serve(QDBusConnection connection, const QString& instrument, int comPort);

    // Where an adaptor lists its properties: those of the instrument's own interface, or of the
    // interface `interfaceName`.
    PropertyPublisher& properties(const QString& interfaceName = {});

    // Every instrument's read-only Port property: what became of its port ("open", "absent",
    // "denied", "busy", "console", "gone"), so that a script can tell that a run moves no line.
    // Announced like the adaptor's own; set before serve(). "open" until it is set.
    void setPortState(std::function<QString()> read);
    QString portState() const;

    // The call in progress fails with `errorName` and `text`.
    void refuse(const QString& errorName, const QString& text) const;
    // A value the keypad would turn into "0".
    void refuseInvalidArgument(const QString& text) const;
    // The window locks this while a run is on.
    void refuseWhileRunning() const;
    // The program is busy with something this call would disturb (a file still loading).
    void refuseWhileBusy(const QString& text) const;
    // False, and the call in progress refused as busy, while one of the program's own modal dialogs
    // is open: the dialog's event loop delivers the call, and the user is in the middle of a choice
    // (a file dialog, an error box) that the call must not change under them.
    bool acceptsCall() const;
    // The call in progress is answered later, through the reply returned.
    DelayedReply delayReply() const;

private:
    // By interface name; the instrument's own under the empty name until serve() names it.
    std::map<QString, std::unique_ptr<PropertyPublisher>> properties_;
    std::function<QString()> portState_;
};

// What the window locks while a run is on: true while the engine's controls are enabled (and no modal
// dialog is open); otherwise the call in progress is refused as the window would refuse the click.
template <class Engine> bool unlockedOrRefused(const Engine& engine, const BusContext& context) {
    if (!context.acceptsCall())
        return false;
    if (engine.controlsEnabled())
        return true;
    context.refuseWhileRunning();
    return false;
}

// Types `value` on the engine's keypad as a user would: "Del", then its digits; 0 is "Del" alone.
template <class Engine> void typeOnKeypad(Engine& engine, unsigned long long value) {
    engine.clearEntry();
    if (value > 0)
        for (const QChar digit : QString::number(value))
            engine.appendDigit(digit.toLatin1());
}
