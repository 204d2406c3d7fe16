/*
 * Puts the frequency meter on the session bus. Start and Stop go straight to the engine, property
 * reads are answered from the model at the moment of asking, and the engine's tick is passed on as
 * a signal.
 */
#include "BusAdaptor.h"

#include <algorithm>
#include <limits>

namespace brenlo {

BusAdaptor::BusAdaptor(BusContext& context, MeterModel& model)
    : QDBusAbstractAdaptor(&context), context_(context), model_(model) {
    connect(&model.engine, &MeterEngine::secondTicked, this, &BusAdaptor::secondTicked);
    PropertyPublisher& properties = context.properties();
    properties.add(QStringLiteral("Running"), [this] { return QVariant(running()); });
    properties.add(QStringLiteral("Hz"), [this] { return QVariant(hz()); });
    properties.add(QStringLiteral("Ms"), [this] { return QVariant(ms()); });
    properties.add(QStringLiteral("Certain"), [this] { return QVariant(certain()); });
}

void BusAdaptor::Start() {
    model_.engine.startMeasuring();
}

void BusAdaptor::Stop() {
    model_.engine.stopMeasuring();
}

void BusAdaptor::secondTicked() {
    const std::uint64_t count = model_.engine.secondCount();
    // The 64-bit count is capped at the signal's unsigned range, so a huge one cannot wrap to a
    // small number.
    const auto edges = static_cast<uint>(std::min<std::uint64_t>(count, std::numeric_limits<uint>::max()));
    emit Reading(edges, hz(), ms());
}

} // namespace brenlo
