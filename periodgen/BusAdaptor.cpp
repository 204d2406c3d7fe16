#include "BusAdaptor.h"

namespace lunnick {

BusAdaptor::BusAdaptor(BusContext& context, PeriodEngine& engine)
    : QDBusAbstractAdaptor(&context), context_(context), engine_(engine) {
    PropertyPublisher& properties = context.properties();
    properties.add(QStringLiteral("Running"), [this] { return QVariant(running()); });
    properties.add(QStringLiteral("Period"), [this] { return QVariant(period()); });
    properties.add(QStringLiteral("Unit"), [this] { return QVariant(unit()); });
}

QString BusAdaptor::unit() const {
    return engine_.unit() == Unit::Seconds ? QStringLiteral("s") : QStringLiteral("min");
}

void BusAdaptor::On() {
    if (context_.acceptsCall())
        engine_.turnOn();
}

void BusAdaptor::Off() {
    if (context_.acceptsCall())
        engine_.turnOff();
}

void BusAdaptor::High() {
    if (unlockedOrRefused(engine_, context_))
        engine_.setSignalHigh();
}

void BusAdaptor::Low() {
    if (unlockedOrRefused(engine_, context_))
        engine_.setSignalLow();
}

void BusAdaptor::SetPeriod(uint value) {
    if (value > PeriodEngine::kMaxValue)
        return context_.refuseInvalidArgument(QStringLiteral("The period is 1 to 9999, or 0 for none"));
    if (!unlockedOrRefused(engine_, context_))
        return;
    typeOnKeypad(engine_, value);
}

void BusAdaptor::SetUnit(const QString& unit) {
    if (unit != u"s" && unit != u"min")
        return context_.refuseInvalidArgument(QStringLiteral("The unit is \"s\" or \"min\""));
    if (!unlockedOrRefused(engine_, context_))
        return;
    unit == u"s" ? engine_.selectSeconds() : engine_.selectMinutes();
}

} // namespace lunnick
