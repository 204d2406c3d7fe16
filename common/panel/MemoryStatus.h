#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

// The machine's physical memory, read once when an About window is created.
struct MemoryStatus {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
};

// MemTotal and MemAvailable from the text of /proc/meminfo (MemFree where the kernel has no
// MemAvailable). Nothing when MemTotal is missing or a figure is not a plain number of kB.
std::optional<MemoryStatus> parseMeminfo(const QByteArray& text);

// The memory of this machine now: /proc/meminfo, or sysinfo(2) where /proc cannot be read.
MemoryStatus readMemoryStatus();

// Total memory in KB (bytes / 1024, rounded), its digits grouped by three with the locale's group
// separator, then " KB": "524 288 KB" with a Polish locale. Four-digit figures are grouped too.
QString memoryFigure(std::uint64_t totalBytes, const QLocale& locale = QLocale());

// The share of memory that is free, in whole percent, as "%d %%": "37 %".
QString freeFigure(const MemoryStatus& status);
