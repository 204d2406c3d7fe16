#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <vector>

// Sends org.freedesktop.DBus.Properties.PropertiesChanged for an adaptor's read-only properties.
// The values are read from the instrument every 50 ms on the GUI thread and only the ones that
// changed are announced, in one signal: so a property is announced at most 20 times a second however
// fast it changes (a step of 1 ms), and its last value always within 50 ms. A text too long to
// send whole at every change (a sequence of megabytes) is named among the invalidated properties
// instead, as the D-Bus standard allows: a listener that wants it reads it with Get.
class PropertyPublisher : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 50;
    // The longest text announced with its value: 16 Ki characters, at most 48 KiB in a signal.
    static constexpr qsizetype kLongestAnnouncedText = 16 * 1024;

    explicit PropertyPublisher(QObject* parent = nullptr);

    // A property and how to read it; its value now is the one the first change is measured from.
    void add(const QString& name, std::function<QVariant()> read);
    // A property too large to keep a copy of (a copy shares the instrument's data, which its next
    // change would then have to copy whole): `revision` tells when it changed, and only then is it read.
    void add(const QString& name, std::function<QVariant()> read, std::function<quint64()> revision);
    // Starts announcing the properties of `interfaceName` on kBusObjectPath of `connection`.
    void start(const QDBusConnection& connection, const QString& interfaceName);

private:
    void publish();

    struct Property {
        QString name;
        std::function<QVariant()> read;
        // What is compared: the value itself, or its revision for a large one.
        std::function<QVariant()> key;
        QVariant announced;
    };

    QString interfaceName_;
    std::vector<Property> properties_;
    QDBusConnection connection_{QString()};
    QTimer timer_;
};
