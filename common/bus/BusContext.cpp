/*
 * Puts an instrument on D-Bus and answers for calls in progress. Properties are collected in one
 * publisher for each interface, and serve() registers the object, claims the service name and
 * starts those publishers, so properties() has to be called for an interface before serve().
 * During a call, the refuse functions send an error in place of the reply, while delayReply()
 * hands out an object that answers later.
 */
#include "BusContext.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QGuiApplication>
#include <utility>

QString busInterfaceName(const QString& instrument) {
    return QStringLiteral("%1.%2").arg(QLatin1String(kBusPrefix), instrument);
}

// Instrument "Wave" on port 2 gives "<prefix>.Wave.COM2".
QString busServiceName(const QString& instrument, int comPort) {
    return QStringLiteral("%1.COM%2").arg(busInterfaceName(instrument)).arg(comPort);
}

QString busErrorName(const char* error) {
    return QStringLiteral("%1.Error.%2").arg(QLatin1String(kBusPrefix), QLatin1String(error));
}

void BusContext::setPortState(std::function<QString()> read) {
    portState_ = std::move(read);
    // add() reads the value at once as its baseline, so portState_ must be set first; otherwise
    // the baseline would be "open" whatever the port's state.
    properties().add(QStringLiteral("Port"), [this] { return QVariant(portState()); });
}

PropertyPublisher& BusContext::properties(const QString& interfaceName) {
    // The first use of a name inserts an empty pointer, filled below. The publisher lives on the
    // heap, so the reference returned stays good as the map grows.
    std::unique_ptr<PropertyPublisher>& publisher = properties_[interfaceName];
    if (!publisher)
        publisher = std::make_unique<PropertyPublisher>();
    return *publisher;
}

QString BusContext::portState() const {
    return portState_ ? portState_() : QStringLiteral("open");
}

bool BusContext::serve(QDBusConnection connection, const QString& instrument, int comPort) {
    if (!connection.isConnected())
        return false;
    const QString path = QString::fromLatin1(kBusObjectPath);
    // The object is registered before the name is claimed, so a client that sees the name appear
    // finds the object already there. If the name is refused, the registration is undone below.
    if (!connection.registerObject(path, this, QDBusConnection::ExportAdaptors))
        return false;
    // Never queued and never taking a name over: a second copy on the same port stays off the bus.
    const auto reply = connection.interface()->registerService(
        busServiceName(instrument, comPort), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        for (auto& [interfaceName, publisher] : properties_)
            publisher->start(connection,
                             interfaceName.isEmpty() ? busInterfaceName(instrument) : interfaceName);
        return true;
    }
    connection.unregisterObject(path);
    return false;
}

void BusContext::refuse(const QString& errorName, const QString& text) const {
    sendErrorReply(errorName, text);
}

void BusContext::refuseInvalidArgument(const QString& text) const {
    sendErrorReply(QDBusError::InvalidArgs, text);
}

void BusContext::refuseWhileRunning() const {
    sendErrorReply(busErrorName("Running"), QStringLiteral("Not while a run is on"));
}

void BusContext::refuseWhileBusy(const QString& text) const {
    sendErrorReply(busErrorName("Busy"), text);
}

bool BusContext::acceptsCall() const {
    if (QGuiApplication::modalWindow() == nullptr)
        return true;
    refuseWhileBusy(QStringLiteral("Not while a dialog of the program is open"));
    return false;
}

DelayedReply BusContext::delayReply() const {
    // Stops Qt from sending its automatic reply when the slot returns. The connection and message
    // are copied here because the call's context is only available while the call is being
    // handled.
    setDelayedReply(true);
    return {connection(), message()};
}

DelayedReply::DelayedReply(QDBusConnection connection, QDBusMessage call)
    : connection_(std::move(connection)), call_(std::move(call)) {}

void DelayedReply::succeed() const {
    connection_.send(call_.createReply());
}

void DelayedReply::refuse(const QString& errorName, const QString& text) const {
    connection_.send(call_.createErrorReply(errorName, text));
}
