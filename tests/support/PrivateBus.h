#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

// The errors a script sees when a call is refused.
inline const QString kRunning = QStringLiteral("org.benchinstruments.Error.Running");
inline const QString kBusy = QStringLiteral("org.benchinstruments.Error.Busy");
inline const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// A session bus of the test's own: a dbus-daemon started for it and ended with it.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // A new connection to the bus under this process-wide connection name; closed with the bus.
    QDBusConnection connect(const QString& name);

private:
    QProcess daemon_;
    QString address_;
    std::vector<QString> connections_;
};

// Runs the event loop until `done` holds, at most `timeoutMs`; true when it held.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// A script's side of one instrument on the bus: its calls, property reads, and every signal the
// instrument's object sent. Calls wait for their reply with the event loop running, so an instrument
// served by the same thread answers them.
class BusClient : public QObject {
    Q_OBJECT
public:
    BusClient(QDBusConnection connection, QString service, QString interfaceName);

    QDBusMessage call(const QString& method, const QVariantList& arguments = {});
    // The call's error name; empty when it succeeded.
    QString callError(const QString& method, const QVariantList& arguments = {});
    QVariant property(const QString& name);

    // The signals of the instrument's interface (Reading, RunEnded …), in order.
    std::vector<QDBusMessage> emitted;
    // Every property announced by PropertiesChanged, in order, with its value.
    std::vector<std::pair<QString, QVariant>> changes;
    // The properties named as changed without their value, in order.
    QStringList invalidated;
    // The value last announced for `name`, or an invalid QVariant.
    QVariant lastAnnounced(const QString& name) const;

private slots:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                           const QStringList& invalidatedNames);
    void instrumentSignal(const QDBusMessage& message);

private:
    QDBusConnection connection_;
    QString service_;
    QString interface_;
};
