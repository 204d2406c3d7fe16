/*
 * Builds an instrument's display name and guide path for a COM port. The guide's presence among
 * the Qt resources is the test that this combination was built; without it both public functions
 * throw std::invalid_argument.
 */
#include "InstrumentInfo.h"

#include <QFile>
#include <stdexcept>

namespace {

// The name is lower-cased: "Wave" on port 2 gives ":/guides/wave-com2.txt".
QString guideOf(const InstrumentInfo& instrument, int comPort) {
    return QStringLiteral(":/guides/%1-com%2.txt")
        .arg(QString::fromUtf8(instrument.name).toLower())
        .arg(comPort);
}

void checkBuilt(const InstrumentInfo& instrument, int comPort) {
    if (!QFile::exists(guideOf(instrument, comPort)))
        throw std::invalid_argument(std::string(instrument.name) + " is not built for COM" +
                                    std::to_string(comPort));
}

} // namespace

QString buildName(const InstrumentInfo& instrument, int comPort) {
    checkBuilt(instrument, comPort);
    return QStringLiteral("%1 COM%2").arg(QString::fromUtf8(instrument.name)).arg(comPort);
}

QString guidePath(const InstrumentInfo& instrument, int comPort) {
    checkBuilt(instrument, comPort);
    return guideOf(instrument, comPort);
}
