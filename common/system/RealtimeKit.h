#pragma once

#include <QDBusConnection>

#include <chrono>
#include <sys/types.h>

// Asks RealtimeKit on `bus` to give one thread of this process real-time scheduling, at the highest
// priority the service allows. RealtimeKit grants it only to a process whose RLIMIT_RTTIME is within
// the service's RTTimeUSecMax, so the limit is lowered to that first. Returns true when granted; a
// bus or service that is absent or refuses makes it return false, quietly, each call waiting at most
// `timeout`.
bool requestRealtime(const QDBusConnection& bus, pid_t threadId,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(250));
