/*
 * Supplies what differs between the instruments' About and Help windows: texts, icon and guide
 * paths, and sizes. The functions that take a port check it first, so an unsupported one throws
 * before any text or path is built. One lower-case name per instrument serves the resource paths
 * and the error message.
 */
#include "InstrumentWindows.h"

#include <stdexcept>

namespace {

const char* slug(Instrument instrument) {
    switch (instrument) {
    case Instrument::Vorlen:
        return "vorlen";
    case Instrument::Pulmark:
        return "pulmark";
    case Instrument::Lunnick:
        return "lunnick";
    case Instrument::Brenlo:
        break;
    }
    // Brenlo leaves the switch to return here, so the function also ends in a value after the last
    // case.
    return "brenlo";
}

void checkPort(Instrument instrument, int port) {
    // Lunnick with port 2 throws "lunnick is not built for COM2"; the others accept 1 and 2.
    const int ports = instrument == Instrument::Lunnick ? 1 : 2;
    if (port < 1 || port > ports)
        throw std::invalid_argument(std::string(slug(instrument)) + " is not built for COM" +
                                    std::to_string(port));
}

} // namespace

AboutTexts aboutTexts(Instrument instrument, int port) {
    checkPort(instrument, port);
    const QString com = QStringLiteral(" COM%1").arg(port);
    AboutTexts t;
    // Shared defaults; they must come before the switch, whose cases overwrite some of them, as
    // Vorlen does with the form name and Pulmark with the version line.
    t.formName = QStringLiteral("Form3");
    t.caption = QStringLiteral("O Programie...");
    t.versionLine = QStringLiteral("v 2.1.27.02.05.qz");
    t.notice = QStringLiteral("Wszelkie prawa zastrzeżone.");
    t.freeCaption = QStringLiteral("Wolne:");
    t.iconPath = QStringLiteral(":/icons/%1/app.png").arg(QLatin1String(slug(instrument)));
    switch (instrument) {
    case Instrument::Vorlen:
        t.formName = QStringLiteral("Form2");
        t.caption = QStringLiteral("O Programie ...");
        t.nameLine = QStringLiteral("Vorlen") + com;
        t.freeCaption = QStringLiteral("Wolne");
        t.clientSize = {351, 191};
        t.bevelLeft = 16;
        t.bevelRight = 337;
        break;
    case Instrument::Pulmark:
        t.nameLine = QStringLiteral("Pulmark") + com;
        t.versionLine = QStringLiteral("v 2.2.27.02.05.qz");
        t.clientSize = {349, 190};
        break;
    case Instrument::Lunnick:
        t.nameLine = QStringLiteral("Lunnick") + com;
        t.clientSize = {349, 192};
        break;
    case Instrument::Brenlo:
        t.nameLine = QStringLiteral("Brenlo") + com;
        t.clientSize = {349, 190};
        break;
    }
    return t;
}

QString guidePath(Instrument instrument, int port) {
    checkPort(instrument, port);
    // Vorlen on port 2 gives ":/guides/vorlen-com2.txt".
    return QStringLiteral(":/guides/%1-com%2.txt").arg(QLatin1String(slug(instrument))).arg(port);
}

QSize helpClientSize(Instrument instrument) {
    switch (instrument) {
    case Instrument::Lunnick:
        return {388, 285};
    case Instrument::Brenlo:
        return {392, 249};
    case Instrument::Vorlen:
    case Instrument::Pulmark:
        break;
    }
    // Vorlen and Pulmark share this size.
    return {392, 305};
}
