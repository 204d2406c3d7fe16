#include "BusAdaptor.h"

#include "SecondRows.h"

#include <algorithm>
#include <limits>

namespace brenlo {

namespace {
constexpr int kRowCells = 4;
} // namespace

BusAdaptor::BusAdaptor(BusContext& context, MeterEngine& engine)
    : QDBusAbstractAdaptor(&context), context_(context), engine_(engine) {
    engine_.onSecondTick = [this] { secondTick(); };
    PropertyPublisher& properties = context.properties();
    properties.add(QStringLiteral("Running"), [this] { return QVariant(running()); });
    properties.add(QStringLiteral("Hz"), [this] { return QVariant(hz()); });
    properties.add(QStringLiteral("Ms"), [this] { return QVariant(ms()); });
}

BusAdaptor::~BusAdaptor() {
    engine_.onSecondTick = nullptr;
}

void BusAdaptor::Start() {
    engine_.startMeasuring();
}

void BusAdaptor::Stop() {
    engine_.stopMeasuring();
}

void BusAdaptor::secondTick() {
    const std::uint64_t count = engine_.secondCount();
    const SecondRows rows = secondRows(count);
    hz_ = rows.frequency.right(kRowCells);
    ms_ = rows.period.right(kRowCells);
    const auto edges = static_cast<uint>(std::min<std::uint64_t>(count, std::numeric_limits<uint>::max()));
    emit Reading(edges, hz_, ms_);
}

} // namespace brenlo
