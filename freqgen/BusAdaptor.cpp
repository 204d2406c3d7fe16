#include "BusAdaptor.h"

namespace pulmark {

namespace {
void selectMode(WaveEngine& engine, EntryMode mode) {
    mode == EntryMode::Period ? engine.selectPeriodEntry() : engine.selectDutyEntry();
}
} // namespace

BusAdaptor::BusAdaptor(BusContext& context, WaveEngine& engine)
    : QDBusAbstractAdaptor(&context), context_(context), engine_(engine) {
    PropertyPublisher& properties = context.properties();
    properties.add(QStringLiteral("Running"), [this] { return QVariant(running()); });
    properties.add(QStringLiteral("PeriodMs"), [this] { return QVariant(periodMs()); });
    properties.add(QStringLiteral("DutyPercent"), [this] { return QVariant(dutyPercent()); });
    properties.add(QStringLiteral("Frequency"), [this] { return QVariant(frequency()); });
}

void BusAdaptor::enter(EntryMode mode, uint value) {
    const EntryMode was = engine_.mode();
    if (was != mode)
        selectMode(engine_, mode);
    typeOnKeypad(engine_, value);
    if (was != mode)
        selectMode(engine_, was);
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

void BusAdaptor::SetPeriodMs(uint ms) {
    if (ms > WaveEngine::kMaxPeriodMs)
        return context_.refuseInvalidArgument(QStringLiteral("The period is 1 to 500 ms, or 0 for none"));
    if (unlockedOrRefused(engine_, context_))
        enter(EntryMode::Period, ms);
}

void BusAdaptor::SetDutyPercent(uint percent) {
    if (percent > WaveEngine::kMaxDutyPercent)
        return context_.refuseInvalidArgument(QStringLiteral("The duty cycle is 1 to 99 %, or 0 for none"));
    if (unlockedOrRefused(engine_, context_))
        enter(EntryMode::Duty, percent);
}

} // namespace pulmark
