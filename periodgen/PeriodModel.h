#pragma once

#include "LinePlayer.h"
#include "PeriodEngine.h"
#include "Seams.h"
#include "ShownField.h"

namespace lunnick {

// The long-period generator itself, as main builds it: the engine and what each of its four display
// cells shows. The main window and the bus adaptor are two views of it, built beside each other; the
// engine knows neither.
struct PeriodModel {
    PeriodModel(SerialLines& lines, const Clock& clock, TimerFactory& timers, LinePlayer& player)
        : engine(lines, clock, timers, player, display) {}

    ShownField display{4};
    PeriodEngine engine;
};

} // namespace lunnick
