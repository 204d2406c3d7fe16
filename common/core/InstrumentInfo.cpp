#include "InstrumentInfo.h"

#include <stdexcept>

namespace {

void checkBuilt(const InstrumentInfo& instrument, int comPort) {
    if (!instrument.builtFor(comPort))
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
    return QString::fromUtf8(instrument.guides[comPort - 1]);
}
