/*
 * Turns a port report into the user's notice, and polls a reader function for reports, emitting
 * changed() only when one differs from the last. The constructor reads once, so there is a report
 * from the start, but polling begins only with watch().
 */
#include "PortStatus.h"

#include <utility>

QString portNoticeText(const PortReport& report, PortUse use) {
    const QString port = report.device;
    const QString effect = use == PortUse::Output ? QStringLiteral("Wyjście nie działa.")
                                                  : QStringLiteral("Miernik nie mierzy.");
    switch (report.state) {
    case PortState::Open:
        return {};
    case PortState::Absent:
        return QStringLiteral("Brak portu %1. %2 Podłącz adapter lub sprawdź urządzenie, potem uruchom "
                              "program ponownie.")
            .arg(port, effect);
    case PortState::Denied:
        return QStringLiteral("Brak dostępu do portu %1. %2 Dołącz do grupy dialout (sudo usermod -aG "
                              "dialout $USER), zaloguj się ponownie i uruchom program.")
            .arg(port, effect);
    case PortState::Busy:
        // arg() with several strings fills the markers in one pass, so a "%1" inside the holder's
        // name is not replaced in turn.
        return QStringLiteral("Port %1 jest zajęty przez %2. %3 Zamknij tamten program i uruchom ten "
                              "ponownie.")
            .arg(port, report.holder.isEmpty() ? QStringLiteral("inny program") : report.holder, effect);
    case PortState::Console:
        return QStringLiteral("Port %1 jest konsolą systemu i program go nie używa. %2 Zbuduj program dla "
                              "innego portu.")
            .arg(port, effect);
    // Leaves the switch because this text, unlike the others, has different advice for each use.
    case PortState::Gone:
        break;
    }
    // A generator takes its port back by itself once it returns; the meter does not yet.
    if (use == PortUse::Output)
        return QStringLiteral("Port %1 zniknął w czasie pracy. %2 Podłącz adapter ponownie: program sam "
                              "wróci do pracy.")
            .arg(port, effect);
    return QStringLiteral("Port %1 zniknął w czasie pracy. %2 Podłącz adapter ponownie i uruchom "
                          "program ponownie.")
        .arg(port, effect);
}

// read_ is declared before report_, so it is already set when the first report is read through it.
PortStatus::PortStatus(std::function<PortReport()> read) : read_(std::move(read)), report_(read_()) {
    timer_.setInterval(kWatchIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &PortStatus::refresh);
}

void PortStatus::refresh() {
    PortReport now = read_();
    if (now == report_)
        return;
    // Stored before the signal, so a directly connected slot that calls report() sees the new
    // state.
    report_ = std::move(now);
    emit changed();
}

void PortStatus::watch() {
    // The first refresh comes one interval later, and a repeated call restarts that interval.
    timer_.start();
}
