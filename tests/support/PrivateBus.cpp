/*
 * Starts a dbus-daemon for a test and gives it a client that calls an instrument and records its
 * signals. PrivateBus reads the daemon's address from its output, and connect() uses that address
 * for each named connection. A BusClient subscribes when it is constructed, so it has to exist
 * before the signals a test wants to see are sent. Signals reach its vectors only while events are
 * processed, which happens in waitFor() and during blocking calls.
 */
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <utility>

namespace {
constexpr const char* kObjectPath = "/Instrument";
} // namespace

PrivateBus::PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // --nofork keeps the daemon as the direct child of this QProcess, so that terminate() reaches
    // it; --print-address=1 writes the address to stdout, where it is read below.
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    // Its complaints about limits a test cannot raise are no news.
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    daemon_.start();
    // Output can arrive in pieces, so this waits for a whole line. If the daemon cannot start,
    // exits or stays silent for 10 seconds, the wait returns false, the address is empty and the
    // check below fails.
    while (daemon_.waitForReadyRead(10000) && !daemon_.canReadLine()) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    EXPECT_FALSE(address_.isEmpty()) << "dbus-daemon gave no address";
}

PrivateBus::~PrivateBus() {
    // Qt keeps named connections in a process-wide table, so names left there would go on
    // referring to a bus that has ended.
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    daemon_.waitForFinished(10000);
}

QDBusConnection PrivateBus::connect(const QString& name) {
    connections_.push_back(name);
    QDBusConnection connection = QDBusConnection::connectToBus(address_, name);
    EXPECT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
    return connection;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0, and one met by the last batch of events still counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

BusClient::BusClient(QDBusConnection connection, QString service, QString interfaceName)
    : connection_(std::move(connection)), service_(std::move(service)), interface_(std::move(interfaceName)) {
    const QString path = QString::fromLatin1(kObjectPath);
    // PropertiesChanged belongs to the standard Properties interface, not the instrument's own, so
    // it needs a subscription of its own.
    EXPECT_TRUE(connection_.connect(service_, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("PropertiesChanged"), this,
                                    SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    // Only the signals listed here reach `emitted`; a new instrument signal has to be added to be
    // recorded.
    for (const char* name : {"Reading", "RunEnded"})
        connection_.connect(service_, path, interface_, QString::fromLatin1(name), this,
                            SLOT(instrumentSignal(QDBusMessage)));
}

QDBusMessage BusClient::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(service_, QString::fromLatin1(kObjectPath), interface_, method);
    message.setArguments(arguments);
    // Signals can be delivered during the wait, so `emitted` and `changes` may grow before this
    // returns.
    return connection_.call(message, QDBus::BlockWithGui);
}

QString BusClient::callError(const QString& method, const QVariantList& arguments) {
    const QDBusMessage reply = call(method, arguments);
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
}

QVariant BusClient::property(const QString& name) {
    QDBusMessage message = QDBusMessage::createMethodCall(service_, QString::fromLatin1(kObjectPath),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
    message.setArguments({interface_, name});
    const QDBusMessage reply = connection_.call(message, QDBus::BlockWithGui);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.arguments().isEmpty())
        return {};
    // Get returns its value inside a D-Bus variant, so it is unwrapped first from the argument and
    // then from the QDBusVariant.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QVariant BusClient::lastAnnounced(const QString& name) const {
    // Searched from the newest entry back: after a property was announced as 1 and then 2, this
    // gives 2.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (it->first == name)
            return it->second;
    return {};
}

void BusClient::propertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                  const QStringList& invalidatedNames) {
    // One object sends PropertiesChanged for all its interfaces, and the first argument tells
    // which one changed.
    if (interfaceName != interface_)
        return;
    invalidated.append(invalidatedNames);
    // Properties announced together are stored in key order, since a QVariantMap is sorted; only
    // separate signals keep their order of arrival.
    for (auto it = changed.begin(); it != changed.end(); ++it)
        changes.emplace_back(it.key(), it.value());
}

void BusClient::instrumentSignal(const QDBusMessage& message) {
    emitted.push_back(message);
}
