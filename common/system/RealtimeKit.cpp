#include "RealtimeKit.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <optional>
#include <sys/resource.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
const QString kInterface = QStringLiteral("org.freedesktop.RealtimeKit1");

std::optional<qlonglong> property(const QDBusConnection& bus, const QString& name, int timeoutMs) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong value =
        qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

bool limitRealtimeCpu(rlim_t maxMicroseconds) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > maxMicroseconds)
        limit.rlim_max = maxMicroseconds;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > limit.rlim_max)
        limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

} // namespace

bool requestRealtime(const QDBusConnection& bus, pid_t threadId, std::chrono::milliseconds timeout) {
    if (!bus.isConnected())
        return false;
    const int timeoutMs = static_cast<int>(timeout.count());
    const auto maxPriority = property(bus, QStringLiteral("MaxRealtimePriority"), timeoutMs);
    if (!maxPriority || *maxPriority < 1)
        return false;
    const auto maxRealtimeCpu = property(bus, QStringLiteral("RTTimeUSecMax"), timeoutMs);
    if (!maxRealtimeCpu || *maxRealtimeCpu < 1 || !limitRealtimeCpu(static_cast<rlim_t>(*maxRealtimeCpu)))
        return false;
    QDBusMessage make =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("MakeThreadRealtime"));
    make << static_cast<quint64>(threadId) << static_cast<quint32>(*maxPriority);
    return bus.call(make, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}
