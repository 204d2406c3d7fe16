#pragma once

#include "LinePlayer.h"
#include "Seams.h"
#include "ShownField.h"
#include "WaveEngine.h"

namespace pulmark {

// The square-wave generator itself, as main builds it: the engine and what each cell of its display's
// three fields shows. The main window and the bus adaptor are two views of it, built beside each other;
// the engine knows neither. The fields start as the layout's pictures: period 0, frequency 0, duty 50.
struct WaveModel {
    WaveModel(SerialLines& lines, const Clock& clock, TimerFactory& timers, LinePlayer& player)
        : engine(lines, clock, timers, player, periodField, frequencyField, dutyField) {}

    // The display's strip has a comma glyph, which only the frequency writes.
    ShownField periodField{3, true, u"0"};
    ShownField frequencyField{8, true, u"0"};
    ShownField dutyField{2, true, u"50"};
    WaveEngine engine;
};

} // namespace pulmark
