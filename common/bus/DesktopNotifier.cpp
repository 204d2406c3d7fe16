/*
 * Turns changes of a port's status into desktop notifications. changed() decides when to tell, at
 * once or through the single-shot timer, and tell() decides what to say by comparing the new text
 * with the last one told. The service's answer arrives asynchronously and leaves its id for the
 * next notification to replace.
 */
#include "DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(const PortStatus& status, PortUse use, QString title,
                                 QDBusConnection connection, int quietMs)
    : status_(status), use_(use), title_(std::move(title)), connection_(std::move(connection)),
      quietMs_(quietMs) {
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, &DesktopNotifier::tell);
    connect(&status_, &PortStatus::changed, this, &DesktopNotifier::changed);
    if (!status_.usable())
        tell();
}

void DesktopNotifier::changed() {
    if (pending_.isActive())
        return; // told once the quiet time has passed, as it is then
    // With a quiet time of 5000 ms and the last notice 1200 ms ago, the timer runs for 3800 ms. An
    // invalid sinceTold_ means nothing was told yet, so there is no wait.
    const qint64 quietLeft = sinceTold_.isValid() ? quietMs_ - sinceTold_.elapsed() : 0;
    if (quietLeft > 0)
        pending_.start(int(quietLeft));
    else
        tell();
}

void DesktopNotifier::tell() {
    const bool unusable = !status_.usable();
    QString body;
    if (unusable)
        body = portNoticeText(status_.report(), use_);
    else if (!toldBody_.isEmpty())
        body = QStringLiteral("Port %1 znów działa.").arg(status_.report().device);
    // Nothing new to tell: the state told last, or a usable port that nothing was said of.
    if (body == toldBody_)
        return;
    // Cleared once the port works again, so that a later loss with the same wording counts as new.
    // The text and the time are recorded even when the bus is down.
    toldBody_ = unusable ? body : QString();
    sinceTold_.start();
    if (!connection_.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    // The urgency hint has to travel as a D-Bus byte, hence uchar: 1 is normal, 0 is low.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(unusable ? 1 : 0)));
    // The order and types are fixed by the Notify call; the final -1 leaves the display time to
    // the service.
    call << title_ << shownId_ << QString() << title_ << body << QStringList() << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        // A failed call keeps the earlier id.
        if (reply.isValid())
            shownId_ = reply.value();
        done->deleteLater();
    });
}
