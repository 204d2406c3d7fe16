/*
 * Finds the machine's total and available memory and formats both for display. The kernel's text
 * table is tried first, and the system call serves when that cannot be opened or parsed. If both
 * fail the figures are zero, which the formatting accepts.
 */
#include "MemoryStatus.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/sysinfo.h>

namespace {

// "  16284332 kB" -> bytes; nothing for anything else, or for a figure too large to be memory.
std::optional<std::uint64_t> kilobytes(QByteArrayView field) {
    QByteArrayView value = field.trimmed();
    if (!value.endsWith("kB"))
        return std::nullopt;
    value = value.chopped(2).trimmed();
    bool ok = false;
    const qulonglong kb = value.toULongLong(&ok);
    // The multiplication below must fit in 64 bits, so 18014398509481983 kB is the largest figure
    // accepted.
    if (!ok || kb > std::numeric_limits<std::uint64_t>::max() / 1024)
        return std::nullopt;
    return std::uint64_t{kb} * 1024;
}

} // namespace

std::optional<MemoryStatus> parseMeminfo(const QByteArray& text) {
    std::optional<std::uint64_t> total, available, free;
    // The views point into the split list, which lives until the loop ends; only numbers are kept
    // beyond it.
    for (QByteArrayView line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArrayView key = line.first(colon);
        const QByteArrayView field = line.sliced(colon + 1);
        if (key == "MemTotal")
            total = kilobytes(field);
        else if (key == "MemAvailable")
            available = kilobytes(field);
        else if (key == "MemFree")
            free = kilobytes(field);
    }
    // A figure that kilobytes() refused counts as absent, so an unreadable MemAvailable still
    // falls back to MemFree.
    if (!total || !(available || free))
        return std::nullopt;
    return MemoryStatus{*total, available ? *available : *free};
}

MemoryStatus readMemoryStatus() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        if (const auto status = parseMeminfo(meminfo.readAll()))
            return *status;
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return {};
    // The system call counts in blocks of mem_unit bytes; a unit of 0 is taken as single bytes, or
    // both figures would come out as 0.
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    return {std::uint64_t{info.totalram} * unit, std::uint64_t{info.freeram} * unit};
}

QString memoryFigure(std::uint64_t totalBytes, const QLocale& locale) {
    // Rounding by the remainder avoids adding 512 to the total, which could overflow near the top
    // of the range: 1536 bytes give 1 + 1 = 2.
    const std::uint64_t kb = totalBytes / 1024 + (totalBytes % 1024 >= 512 ? 1 : 0);
    const QString digits = QString::number(kb);
    // Grouped by hand: QLocale leaves four-digit numbers ungrouped in some locales and, in Qt 6.4,
    // misgroups seven-digit numbers in Polish ("1234 567").
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: in "524288" at i = 3,
        // in "1024" at i = 1. The test on i keeps one from leading a figure such as "512".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += locale.groupSeparator();
        grouped += digits[i];
    }
    return grouped + QStringLiteral(" KB");
}

QString freeFigure(const MemoryStatus& status) {
    // An unknown total would otherwise be a division by zero.
    if (status.totalBytes == 0)
        return QStringLiteral("0 %");
    // Capped so that the share never exceeds 100 %.
    const std::uint64_t available = std::min(status.availableBytes, status.totalBytes);
    // Halves round up: 3 of 8 bytes is 37.5 and shows as 38.
    const auto percent = static_cast<int>(
        std::lround(100.0 * static_cast<double>(available) / static_cast<double>(status.totalBytes)));
    return QString::asprintf("%d %%", percent);
}
