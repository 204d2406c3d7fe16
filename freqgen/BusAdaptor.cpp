/*
 * Lets a bus caller set the period or the duty cycle by driving the engine's own keypad entry, so
 * a value takes the same path as typed digits. Each setter checks the range first, then the lock,
 * and only then touches the entry mode.
 */
#include "BusAdaptor.h"

namespace pulmark {

namespace {
void selectMode(WaveEngine& engine, EntryMode mode) {
    mode == EntryMode::Period ? engine.selectPeriodEntry() : engine.selectDutyEntry();
}
} // namespace

BusAdaptor::BusAdaptor(BusContext& context, WaveModel& model)
    : GeneratorAdaptor(context, model.engine, QString(), {}), engine_(model.engine) {
    PropertyPublisher& properties = context.properties();
    properties.add(QStringLiteral("PeriodMs"), [this] { return QVariant(periodMs()); });
    properties.add(QStringLiteral("DutyPercent"), [this] { return QVariant(dutyPercent()); });
    properties.add(QStringLiteral("Frequency"), [this] { return QVariant(frequency()); });
}

// The mode is switched only if it differs, and switched back once the digits are in: with duty
// entry selected, SetPeriodMs(20) selects period entry, types 20 and selects duty entry again.
void BusAdaptor::enter(EntryMode mode, uint value) {
    const EntryMode was = engine_.mode();
    if (was != mode)
        selectMode(engine_, mode);
    typeOnKeypad(engine_, value);
    if (was != mode)
        selectMode(engine_, was);
}

void BusAdaptor::SetPeriodMs(uint ms) {
    if (ms > WaveEngine::kMaxPeriodMs)
        return context().refuseInvalidArgument(
            QStringLiteral("The period is 1 to %1 ms, or 0 for none").arg(WaveEngine::kMaxPeriodMs));
    if (unlockedOrRefused())
        enter(EntryMode::Period, ms);
}

void BusAdaptor::SetDutyPercent(uint percent) {
    if (percent > WaveEngine::kMaxDutyPercent)
        return context().refuseInvalidArgument(
            QStringLiteral("The duty cycle is 1 to %1 %, or 0 for none").arg(WaveEngine::kMaxDutyPercent));
    if (unlockedOrRefused())
        enter(EntryMode::Duty, percent);
}

} // namespace pulmark
