/*
 * Polls properties on a timer and sends those that differ from the last announced state in one
 * signal. add() takes the baseline, start() sets the destination and starts the timer, and
 * publish() moves the baseline on after each change.
 */
#include "PropertyPublisher.h"

#include "BusContext.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <utility>

PropertyPublisher::PropertyPublisher(QObject* parent) : QObject(parent) {
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &PropertyPublisher::publish);
}

void PropertyPublisher::add(const QString& name, std::function<QVariant()> read) {
    // Read before `read` is moved into the entry.
    QVariant now = read();
    properties_.push_back({name, std::move(read), {}, std::move(now)});
}

void PropertyPublisher::add(const QString& name, std::function<QVariant()> read,
                            std::function<quint64()> revision) {
    // Wrapped as a QVariant so that publish() compares revisions and plain values in the same way.
    std::function<QVariant()> key = [revision = std::move(revision)] { return QVariant(revision()); };
    QVariant now = key();
    properties_.push_back({name, std::move(read), std::move(key), std::move(now)});
}

void PropertyPublisher::start(const QDBusConnection& connection, const QString& interfaceName) {
    connection_ = connection;
    interfaceName_ = interfaceName;
    timer_.start();
}

namespace {

// Only strings can be too long: 16384 characters still go out with their value, 16385 do not.
bool tooLongToAnnounce(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QString>() &&
           value.toString().size() > PropertyPublisher::kLongestAnnouncedText;
}

} // namespace

void PropertyPublisher::publish() {
    QVariantMap changed;
    QStringList invalidated;
    for (Property& property : properties_) {
        // For a keyed property only the revision is fetched at each tick; the large value is read
        // after the revision has changed.
        QVariant now = property.key ? property.key() : property.read();
        if (now == property.announced)
            continue;
        QVariant value = property.key ? property.read() : now;
        if (tooLongToAnnounce(value))
            invalidated.append(property.name);
        else
            changed.insert(property.name, std::move(value));
        // Updated for invalidated properties too, so each is named once per detected change and
        // not at every tick.
        property.announced = std::move(now);
    }
    if (changed.isEmpty() && invalidated.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kBusObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << interfaceName_ << changed << invalidated;
    connection_.send(signal);
}
