/*
 * Publishes the period and unit as bus properties and turns bus calls into the engine calls that
 * the keypad and unit buttons make. Each setter checks its argument first and the lock second, so
 * a bad value is refused as invalid even during a run.
 */
#include "BusAdaptor.h"

namespace lunnick {

BusAdaptor::BusAdaptor(BusContext& context, PeriodModel& model)
    : GeneratorAdaptor(context, model.engine, QString(), {}), engine_(model.engine) {
    PropertyPublisher& properties = context.properties();
    properties.add(QStringLiteral("Period"), [this] { return QVariant(period()); });
    properties.add(QStringLiteral("Unit"), [this] { return QVariant(unit()); });
}

QString BusAdaptor::unit() const {
    return engine_.unit() == Unit::Seconds ? QStringLiteral("s") : QStringLiteral("min");
}

void BusAdaptor::SetPeriod(uint value) {
    // The value is unsigned, so one upper bound is enough: 9999 passes, 10000 is refused, and 0
    // passes because it clears the entry.
    if (value > PeriodEngine::kMaxValue)
        return context().refuseInvalidArgument(
            QStringLiteral("The period is 1 to %1, or 0 for none").arg(PeriodEngine::kMaxValue));
    if (unlockedOrRefused())
        typeOnKeypad(engine_, value);
}

void BusAdaptor::SetUnit(const QString& unit) {
    if (unit != u"s" && unit != u"min")
        return context().refuseInvalidArgument(QStringLiteral("The unit is \"s\" or \"min\""));
    if (unlockedOrRefused())
        unit == u"s" ? engine_.selectSeconds() : engine_.selectMinutes();
}

} // namespace lunnick
