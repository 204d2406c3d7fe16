/*
 * Asks RealtimeKit over D-Bus for real-time scheduling of one thread, as a chain of asynchronous
 * calls. Each reply starts the next step: the highest priority allowed, then the processor time
 * limit, then the grant itself. A failure at any step ends the chain through finish(), which hands
 * the answer to the caller. Each call has its own timeout, so with 5000 ms the three may take up
 * to 15 s together.
 */
#include "RealtimeKit.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace {

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
const QString kInterface = QStringLiteral("org.freedesktop.RealtimeKit1");

} // namespace

RealtimeKitRequest::RealtimeKitRequest(const QDBusConnection& bus, pid_t threadId, int priority,
                                       std::function<bool(qlonglong)> limitRealtimeCpu,
                                       std::function<void(bool)> done, int timeoutMs)
    : bus_(bus), threadId_(threadId), priority_(priority), timeoutMs_(timeoutMs),
      limitRealtimeCpu_(std::move(limitRealtimeCpu)), done_(std::move(done)) {
    if (!bus_.isConnected()) {
        // Said after the constructor has returned, as every other answer.
        QTimer::singleShot(0, this, [this] { finish(false); });
        return;
    }
    askProperty(QStringLiteral("MaxRealtimePriority"), [this](qlonglong maxPriority) {
        if (maxPriority < 1) {
            finish(false);
            return;
        }
        askProperty(QStringLiteral("RTTimeUSecMax"), [this, maxPriority](qlonglong maxCpu) {
            // The limit is lowered only for a positive maximum, since || stops at the first true
            // operand.
            if (maxCpu < 1 || !limitRealtimeCpu_(maxCpu)) {
                finish(false);
                return;
            }
            QDBusMessage make = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                               QStringLiteral("MakeThreadRealtime"));
            // The casts fix the D-Bus argument types, uint64 and uint32, which must match the
            // method's signature. A priority of 10 under a maximum of 5 is sent as 5.
            make << static_cast<quint64>(threadId_)
                 << static_cast<quint32>(std::min<qlonglong>(priority_, maxPriority));
            auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(make, timeoutMs_), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                finish(!w->isError());
            });
        });
    });
}

void RealtimeKitRequest::askProperty(const QString& name, std::function<void(qlonglong)> next) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << name;
    // As a child of the request, the watcher goes with it, so no reply reaches a destroyed
    // request.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get, timeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, next = std::move(next)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *w;
                bool ok = false;
                // On an error reply `ok` stays false, so the 0 is never passed on as a value.
                const qlonglong value = reply.isError() ? 0 : reply.value().variant().toLongLong(&ok);
                if (ok)
                    next(value);
                else
                    finish(false);
            });
}

void RealtimeKitRequest::finish(bool granted) {
    // Emptied before the call, so a further finish() finds nothing to call.
    if (const auto done = std::exchange(done_, nullptr))
        done(granted);
}
